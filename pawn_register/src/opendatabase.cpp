/*
 * Locates, opens and checks the pawn database connection held in the shared state.
 * OpenPawnDatabase replaces that connection through ConnectPawnDatabase and keeps the text of a
 * failure rather than raising it.
 */
#include "opendatabase.h"

#include <vx/ini.h>
#include <vx/paths.h>

namespace pawn {

QString PawnDatabaseFolder(const PawnState &state)
{
    const QString posdata = state.AppDir + QStringLiteral("\\Posdata");
    return vx::ReadINI(state.AppDir + QStringLiteral("\\Posdata\\pawnfees.ini"), QStringLiteral("SETUP"),
                       QStringLiteral("DBSOURCE"), posdata);
}

vx::ConnectionPtr ConnectPawnDatabase(const PawnState &state, const QString &name, int busyTimeoutMs)
{
    const QString file = PawnDatabaseFolder(state) + QStringLiteral("\\") + name + QStringLiteral(".mdb");
    auto connection = std::make_unique<vx::db::Connection>();
    // The busy timeout is set before opening, so it applies from the first statement.
    connection->setBusyTimeout(busyTimeoutMs);
    connection->open(vx::JetConnectionText(file));
    return connection;
}

void OpenPawnDatabase(PawnState &state, const QString &name)
{
    if (state.PawnConnection)
        vx::CloseConnection(state.PawnConnection);
    // Cleared first so an earlier failure is not reported after a successful open.
    state.PawnOpenError.clear();
    try {
        state.PawnConnection = ConnectPawnDatabase(state, name);
    } catch (const vx::db::Error &e) {
        state.PawnOpenError = e.description();
    }
}

bool PawnDatabaseOpen(const PawnState &state)
{
    return state.PawnConnection && state.PawnConnection->isOpen();
}

} // namespace pawn
