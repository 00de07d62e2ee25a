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

void OpenPawnDatabase(PawnState &state, const QString &name)
{
    const QString file = PawnDatabaseFolder(state) + QStringLiteral("\\") + name + QStringLiteral(".mdb");
    if (state.PawnConnection)
        vx::CloseConnection(state.PawnConnection);
    state.PawnOpenError.clear();
    auto connection = std::make_unique<vx::db::Connection>();
    try {
        connection->open(vx::JetConnectionText(file));
        state.PawnConnection = std::move(connection);
    } catch (const vx::db::Error &e) {
        state.PawnOpenError = e.description();
    }
}

bool PawnDatabaseOpen(const PawnState &state)
{
    return state.PawnConnection && state.PawnConnection->isOpen();
}

} // namespace pawn
