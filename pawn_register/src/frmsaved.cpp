/*
 * A short confirmation notice that dismisses itself. The constructor lays out a white inner frame
 * with an icon and a caption, centres the modal dialog on the primary screen and starts the timer.
 * The countdown therefore runs from construction, not from when the dialog is shown, and the
 * timer's handler ends the dialog with accept().
 */
#include "frmsaved.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <vx/colour.h>
#include <vx/formkit.h>
#include <vx/twips.h>

namespace pawn {

frmSaved::frmSaved(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSaved"));
    setWindowTitle(QStringLiteral("Saved"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool);
    setModal(true);
    setFixedSize(vx::twips(5775), vx::twips(1995));
    vx::setBackColour(this, 0x0000C000);

    Frame1 = new QWidget(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(vx::twipsRect(120, 120, 5535, 1755));
    vx::setBackColour(Frame1, vx::colours::White);

    Image1 = new QLabel(Frame1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(vx::twipsRect(360, 360, 1035, 1035));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(vx::twips(1035)));

    lblSaved = new QLabel(QStringLiteral("Saved"), Frame1);
    lblSaved->setObjectName(QStringLiteral("lblSaved"));
    lblSaved->setGeometry(vx::twipsRect(1680, 360, 3600, 1035));
    lblSaved->setFont(vx::pointFont(QStringLiteral("Arial"), 21.75));
    vx::setTextColour(lblSaved, 0x404040);

    // Centred on the full screen geometry; without a primary screen the window keeps its default
    // position.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }

    Timer.setInterval(NoticeMs);
    connect(&Timer, &QTimer::timeout, this, &frmSaved::Timer_Timer);
    Timer.start();
}

void frmSaved::Timer_Timer()
{
    // Stopped first so a later tick cannot accept again.
    Timer.stop();
    accept();
}

} // namespace pawn
