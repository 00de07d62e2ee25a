#include "mdmain.h"

#include "dashstate.h"
#include "frmmain.h"
#include "stationfiles.h"

#include <QFile>
#include <QTimer>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/programexit.h>
#include <vx/safefile.h>
#include <vx/settings.h>

namespace dash {

QString DashboardIniFile(const DashState &state)
{
    return vx::paths::join(state.AppDir, QStringLiteral("\\DASHBOARD_CONFIG.INI"));
}

bool CreateDashboardDatabase(const DashState &state)
{
    const QString target = vx::paths::join(state.AppDir, QStringLiteral("\\Posdata\\Dashboard.mdb"));
    if (vx::paths::fileExists(target))
        return true;
    const QString source = vx::paths::join(state.AppDir, QStringLiteral("\\Master\\Database\\Sales.mdb"));
    if (!vx::paths::fileExists(source))
        return false;
    // The template is the technician's and may be a link: its target is copied.
    const QByteArray resolved = vx::files::linkTarget(QFile::encodeName(source));
    return !resolved.isEmpty() && vx::files::copyFile(resolved, QFile::encodeName(target), SalesDatabaseLimit);
}

void Main(DashState &state)
{
    vx::MessageService::setAppTitle(AppTitle);
    state.RegisteredStore = vx::GetSetting(QStringLiteral("VELTRIX"), QStringLiteral("COMMS"), QStringLiteral("storename"));

    if (!vx::paths::fileExists(DashboardIniFile(state))) {
        vx::MessageService::msgBox(QStringLiteral("The DASHBOARD_CONFIG.INI file is missing. "), vx::MsgButtons::Ok,
                                   vx::MsgIcon::Information, AppTitle);
        vx::ProgramExit::endProgram(vx::ExitFatal);
    }

    CreateDashboardDatabase(state);
    // Copies and exports a killed run left behind; those of a running copy are locked.
    RemoveLeftovers(state.AppDir);

    auto *window = new frmMain(state);
    window->setDeleteWhenClosed(true);
    state.MainWindow = window;
    // The window shows first; its load (station list and first refresh) runs in the event
    // loop, so Exit works throughout.
    window->show();
    QTimer::singleShot(0, window, &frmMain::Form_Load);
}

} // namespace dash
