/*
 * Fills the program folder and its Posconfig.ini path at construction; destruction closes the
 * shared connection.
 */
#include "dashstate.h"

#include <vx/paths.h>

namespace dash {

DashState::DashState()
    : AppDir(vx::paths::appDir()),
      PosConfigPath(vx::paths::join(AppDir, QStringLiteral("\\Posdata\\Posconfig.ini")))
{
}

DashState::~DashState() { vx::CloseConnection(Connection); }

} // namespace dash
