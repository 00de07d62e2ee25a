#pragma once
// Waiting for a database lock that another program (the POS, another station) holds, without
// blocking the windows: a connection waits for a lock only briefly inside the engine
// (TryBusyMs), and the step is tried again every 50 ms, for up to the database layer's busy
// wait, while window events other than user input run.
#include <QString>
#include <functional>
#include <vx/database.h>

namespace pawn {

// How long one try waits inside the engine for a lock held elsewhere; set on a connection
// before it opens, so that no open, attach, read or write blocks the windows for longer.
constexpr int TryBusyMs = 20;

// Runs step until it no longer fails on a lock held elsewhere; then, or on any other error,
// the error is thrown. Clicks and keys wait meanwhile: nothing changes under the step's caller.
void WhileBusy(const std::function<void()> &step);

} // namespace pawn
