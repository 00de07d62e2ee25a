/*
 * Sets the program folder on construction and closes the pawn connection on destruction.
 */
#include "pawnstate.h"

#include <vx/paths.h>

namespace pawn {

PawnState::PawnState() : AppDir(vx::paths::appDir()) {}

PawnState::~PawnState()
{
    vx::CloseConnection(PawnConnection);
}

} // namespace pawn
