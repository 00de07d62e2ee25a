/*
 * Shows a fixed-size frameless "Loading..." window, centred once, at construction, on the primary
 * screen's available area.
 */
#include "frmsplash.h"

#include <QGuiApplication>
#include <QScreen>
#include <vx/twips.h>

namespace kds {

frmSplash::frmSplash(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(vx::twips(6255), vx::twips(2790));
    Label1 = new QLabel(QStringLiteral("Loading..."), this);
    Label1->setFont(QFont(QStringLiteral("Arial"), 12));
    Label1->setGeometry(vx::twipsRect(630, 810, 4785, 420));
    // Without a primary screen the window keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
}

} // namespace kds
