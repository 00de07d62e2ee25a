/*
 * Builds the progress window and keeps one instance of it in state.Updating. ShowUpdating makes it
 * on first use, parented to and centred on the main window, and lets it paint without taking user
 * input. SetUpdatingInfo changes its labels. UnloadUpdating clears the pointer and deletes the
 * window, so the next ShowUpdating makes a fresh one.
 */
#include "frmupdating.h"

#include "loyalstate.h"

#include <QApplication>
#include <QFont>
#include <vx/formkit.h>
#include <vx/twips.h>

namespace loyal {

// Customising the hints and asking only for a title bar leaves the dialog with no close button,
// and its size is fixed.
frmUpdating::frmUpdating(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmUpdating"));
    // Sizes are given in twips and converted by vx::twips, as are the label rectangles below.
    setFixedSize(vx::twips(4935), vx::twips(1845));
    const QFont font = vx::pointFont(QStringLiteral("Arial"), 9.75);
    lblInfo = new QLabel(QStringLiteral("Reading the data from the POS"), this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setFont(font);
    lblInfo->setGeometry(vx::twipsRect(360, 420, 4300, 330));
    lblTill = new QLabel(QStringLiteral("till"), this);
    lblTill->setObjectName(QStringLiteral("lblTill"));
    lblTill->setFont(font);
    lblTill->setGeometry(vx::twipsRect(360, 960, 4300, 330));
}

frmUpdating &ShowUpdating(LoyalState &state)
{
    // The cast gives null both when nothing was stored and when the QPointer was cleared by the
    // window's deletion, so either case makes a new window.
    auto *window = qobject_cast<frmUpdating *>(state.Updating.data());
    if (!window) {
        window = new frmUpdating(state.MainWindow.data());
        state.Updating = window;
        if (QWidget *owner = state.MainWindow.data())
            window->move(owner->geometry().center() - window->rect().center());
    }
    window->show();
    window->repaint();
    // Excluding user input lets the window paint during a long step, without clicks reaching the
    // main window mid-step.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return *window;
}

void SetUpdatingInfo(LoyalState &state, const QString &info, const QString &till)
{
    frmUpdating &window = ShowUpdating(state);
    window.lblInfo->setText(info);
    // A null till leaves the station label as it was, while an empty non-null string clears it.
    if (!till.isNull())
        window.lblTill->setText(till);
    window.repaint();
}

void UnloadUpdating(LoyalState &state)
{
    if (QWidget *window = state.Updating.data()) {
        state.Updating = nullptr;
        window->hide();
        delete window;
    }
}

} // namespace loyal
