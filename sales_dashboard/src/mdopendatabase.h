#pragma once
// Opening a database file on the program's one connection.
#include <QString>

namespace dash {

struct DashState;

// Opens the database file `path` on state.Connection, closing an open connection first.
// True when the connection is open; false when anything failed (the connection is then
// empty and state.OpenError holds the reason). Shows no message.
bool OpenDatabaseFile(DashState &state, const QString &path);

} // namespace dash
