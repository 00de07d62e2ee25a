/*
 * Starts the program: sets the message title and reads the registered store name. With no name it
 * ends the program. Otherwise it makes the main window, which deletes itself on close, then loads
 * and shows it.
 */
#include "mdmain.h"

#include "frmmain.h"
#include "loyalstate.h"

#include <vx/messages.h>
#include <vx/programexit.h>
#include <vx/settings.h>

namespace loyal {

void Main(LoyalState &state)
{
    vx::MessageService::setAppTitle(AppTitle);
    state.StoreName = vx::GetSetting(QStringLiteral("VELTRIX"), QStringLiteral("COMMS"), QStringLiteral("STORENAME"));
    if (state.StoreName.isEmpty()) {
        vx::MessageService::msgBox(
            QStringLiteral("VELTRIX backoffice needs to be opened first and a store selected. This will register a store.\r\n"
                           "No store has been registered."),
            vx::MsgButtons::Ok, vx::MsgIcon::Information, QStringLiteral("No Store Selected"));
        vx::ProgramExit::endProgram(vx::ExitFatal);
    }

    auto *window = new frmMain(state);
    window->setAttribute(Qt::WA_DeleteOnClose);
    state.MainWindow = window;
    // state.MainWindow is set before Form_Load, so a progress window made during loading is
    // parented to and centred on the main window.
    window->Form_Load();
    window->show();
}

} // namespace loyal
