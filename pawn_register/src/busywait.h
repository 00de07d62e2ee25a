#pragma once
// Waiting for a database lock that another program (the POS, another station) holds, without
// blocking the windows: the connection's own busy wait is switched off and the step is tried
// again every 50 ms, for up to the database layer's busy wait, while window events other than
// user input and timers run.
#include <QString>
#include <functional>
#include <vx/database.h>

namespace pawn {

// Switches the connection's busy wait off: a lock held elsewhere fails at once, for WhileBusy.
void NoEngineWait(vx::db::Connection &db);

// Runs step until it no longer fails on a lock held elsewhere; then, or on any other error,
// the error is thrown.
void WhileBusy(const std::function<void()> &step);

} // namespace pawn
