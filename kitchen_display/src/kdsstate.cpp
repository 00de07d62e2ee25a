#include "kdsstate.h"

#include <vx/paths.h>

namespace kds {

KdsState::KdsState() : AppDir(vx::paths::appDir()) {}

KdsState::~KdsState()
{
    for (QPointer<QWidget> *w : {&frmSplash, &frmDisplay, &frmDispatch, &frmPrint, &frmOldOrders,
                                 &frmLargeScreen, &frmSetup})
        delete w->data();
}

QString KdsState::iniFile() const { return vx::paths::join(AppDir, QStringLiteral("\\KDS.INI")); }
QString KdsState::posconfigFile() const
{
    return vx::paths::join(AppDir, QStringLiteral("\\Posdata\\Posconfig.ini"));
}
QString KdsState::ordersFolder() const { return vx::paths::join(KdsPath, QStringLiteral("\\KDSOrders")); }
QString KdsState::resultFolder() const { return vx::paths::join(KdsPath, QStringLiteral("\\KDSResult")); }
QString KdsState::databaseFile() const
{
    return vx::paths::join(KdsPath, QStringLiteral("\\Posdata\\KDS.mdb"));
}

} // namespace kds
