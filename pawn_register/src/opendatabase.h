#pragma once
// The pawn database PAWNDATA.mdb: its folder comes from key DBSOURCE of section SETUP of
// \Posdata\pawnfees.ini, the program folder's \Posdata when the key is missing.
#include "pawnstate.h"

#include <QString>

namespace pawn {

// The folder that holds the pawn database.
QString PawnDatabaseFolder(const PawnState &state);

// A connection on <DBSOURCE folder>\<name>.mdb whose engine waits busyTimeoutMs for a lock
// held elsewhere; throws vx::db::Error.
vx::ConnectionPtr ConnectPawnDatabase(const PawnState &state, const QString &name,
                                      int busyTimeoutMs = vx::db::Connection::BusyTimeoutMs);

// Opens state.PawnConnection on <DBSOURCE folder>\<name>.mdb, closing it first when open.
// A failure shows nothing: the connection stays closed (empty), the reason is kept in
// state.PawnOpenError, and the caller's next use of the connection reports it.
void OpenPawnDatabase(PawnState &state, const QString &name);

// True when the pawn connection is open.
bool PawnDatabaseOpen(const PawnState &state);

} // namespace pawn
