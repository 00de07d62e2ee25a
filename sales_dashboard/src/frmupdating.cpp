#include "frmupdating.h"

#include "dashstate.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <vx/colour.h>
#include <vx/twips.h>

namespace dash {

frmUpdating::frmUpdating(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmUpdating"));
    setWindowTitle(QStringLiteral("Updating"));
    setFixedSize(vx::twips(5610), vx::twips(2400));
    vx::setBackColour(this, 0xE3E3E8);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9);

    lblCaption = new QLabel(QStringLiteral("Collecting data....please wait"), this);
    lblCaption->setFont(font);
    lblCaption->setGeometry(vx::twipsRect(810, 720, 4500, 330));
    lblTill = new QLabel(this);
    lblTill->setObjectName(QStringLiteral("lblTill"));
    lblTill->setFont(font);
    lblTill->setGeometry(vx::twipsRect(810, 1170, 5190, 330));
    lblTask = new QLabel(this);
    lblTask->setObjectName(QStringLiteral("lblTask"));
    lblTask->setFont(font);
    lblTask->setGeometry(vx::twipsRect(810, 1665, 5190, 330));

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

frmUpdating &ShowUpdating(DashState &state)
{
    auto *window = UpdatingWindow(state);
    if (!window) {
        window = new frmUpdating();
        window->setAttribute(Qt::WA_DeleteOnClose);
        state.Updating = window;
    }
    window->show();
    window->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return *window;
}

frmUpdating *UpdatingWindow(DashState &state)
{
    return qobject_cast<frmUpdating *>(state.Updating.data());
}

void UnloadUpdating(DashState &state)
{
    if (QWidget *window = state.Updating.data()) {
        state.Updating = nullptr;
        // Closed, not only hidden: when the main window went during a refresh, this is the
        // last window, and its closing ends the program.
        window->close();
        delete window;
    }
}

} // namespace dash
