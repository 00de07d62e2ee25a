#include "dashstate.h"

#include <vx/paths.h>

namespace dash {

DashState::DashState()
    : AppDir(vx::paths::appDir()),
      PosConfigPath(vx::paths::join(AppDir, QStringLiteral("\\Posdata\\Posconfig.ini")))
{
}

DashState::~DashState() { vx::CloseConnection(Connection); }

bool DashState::collectionReadRunning(const QString &share)
{
    const auto it = CollectionReads.constFind(share);
    if (it == CollectionReads.constEnd())
        return false;
    if (it.value()->load())
        return true;
    CollectionReads.erase(it);
    return false;
}

} // namespace dash
