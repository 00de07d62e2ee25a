/*
 * Opens a database on the program's single connection, closing the old one first. The new
 * connection is stored only once it has opened; a failure stores nothing and leaves its reason in
 * OpenError.
 */
#include "mdopendatabase.h"

#include "dashstate.h"

#include <vx/dbconnect.h>

namespace dash {

bool OpenDatabaseFile(DashState &state, const QString &path)
{
    if (state.Connection)
        vx::CloseConnection(state.Connection);
    state.OpenError.clear();
    auto connection = std::make_unique<vx::db::Connection>();
    try {
        connection->open(vx::JetConnectionText(path));
    } catch (const vx::db::Error &e) {
        state.OpenError = e.description();
        return false;
    }
    state.Connection = std::move(connection);
    return true;
}

} // namespace dash
