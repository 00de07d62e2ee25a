/*
 * Closes both database connections and deletes any progress window when the state ends.
 */
#include "loyalstate.h"

#include <vx/paths.h>

namespace loyal {

LoyalState::LoyalState() : AppDir(vx::paths::appDir()) {}

LoyalState::~LoyalState()
{
    vx::CloseConnection(Cn);
    vx::CloseConnection(Cn2);
    delete Updating.data();
}

} // namespace loyal
