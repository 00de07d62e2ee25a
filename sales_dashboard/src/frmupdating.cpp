/*
 * A fixed-size progress dialog with three labels, laid out in twips and centred on the primary
 * screen. ShowUpdating reuses the window held in state.Updating or makes a new one, then shows it
 * and lets it paint. UpdatingWindow returns the window only while it is not closed. UnloadUpdating
 * closes it and clears state.Updating.
 */
#include "frmupdating.h"

#include "dashstate.h"

#include <QApplication>
#include <QCloseEvent>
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

    // The centre comes from rect(), so the fixed size must be set before this step. Without a
    // primary screen the window stays where it was placed.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmUpdating::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Only an accepted close marks the window as closed; a refused close leaves it usable.
    if (event->isAccepted())
        life.closed();
}

frmUpdating &ShowUpdating(DashState &state)
{
    auto *window = UpdatingWindow(state);
    if (!window) {
        window = new frmUpdating();
        state.Updating = window;
    }
    const vx::WindowLife::Handler painting(window->life);   // not deleted while events are served
    window->show();
    window->repaint();
    // User input is held back, so a click cannot start a handler while the progress shows; paint
    // events are still served.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return *window;
}

frmUpdating *UpdatingWindow(DashState &state)
{
    auto *window = qobject_cast<frmUpdating *>(state.Updating.data());
    return window && !window->isClosed() ? window : nullptr;
}

void UnloadUpdating(DashState &state)
{
    if (frmUpdating *window = UpdatingWindow(state)) {
        state.Updating = nullptr;
        // Closed, not only hidden: when the main window went during a refresh, this is the
        // last window, and its closing ends the program.
        window->close();
    }
    // This is also cleared when the window was already closed, so state.Updating does not keep
    // pointing at it.
    state.Updating = nullptr;
}

} // namespace dash
