/*
 * Opens the store's master database. The path comes from the store name in the COMMS settings and
 * must stay inside the Stores folder. A failed open shows one of two messages and leaves the
 * caller's connection closed.
 */
#include "mdopendatabase.h"

#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/settings.h>

namespace quotes {

QString MasterDatabasePath()
{
    // The store name goes into the path unchecked here; Opencn refuses any resolved path that lies
    // outside the Stores folder.
    const QString store = vx::GetSetting(QStringLiteral("VELTRIX"), QStringLiteral("comms"),
                                         QStringLiteral("storename"));
    return vx::paths::resolve(QStringLiteral("\\Stores\\") + store + QStringLiteral("\\Master.mdb"));
}

QString DatabaseBusyMessage()
{
    return QStringLiteral("The store's database is in use by another program, so the document was not saved. "
                          "Try again in a moment.");
}

bool Opencn(vx::ConnectionPtr &connection, bool *busy)
{
    // The old connection is closed first, so on any failure below the caller is left with no
    // connection rather than the previous one.
    vx::CloseConnection(connection);
    const QString path = MasterDatabasePath();
    // The new connection is built aside and moved into the caller's pointer only after open
    // succeeds.
    auto c = std::make_unique<vx::db::Connection>();
    try {
        // A store name never leads out of the Stores folder.
        if (!vx::paths::isInside(vx::paths::resolve(QStringLiteral("\\Stores")), path))
            throw vx::db::Error(QStringLiteral("Could not find file '%1'.").arg(path));
        c->open(vx::JetConnectionText(path));
    } catch (const vx::db::Error &e) {
        if (e.isBusy()) {
            // The busy flag is set only when the caller passed one, so callers that do not care
            // may leave it null.
            if (busy)
                *busy = true;
            vx::MessageService::msgBox(DatabaseBusyMessage() + QStringLiteral("\r\n\r\nDatabase: ") + path,
                                       vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
            return false;
        }
        // The general failure code that a missing or unreadable database file gives.
        vx::MessageService::msgBox(
            QStringLiteral("There was a problem locating the database. Ensure the path to the "
                           "database is correct\r\n\r\nSelected path: ")
                + path + QStringLiteral("\r\n\r\nError: -2147467259.") + e.description(),
            vx::MsgButtons::Ok, vx::MsgIcon::Critical, QStringLiteral("Database Location Error"));
        return false;
    }
    connection = std::move(c);
    return true;
}

} // namespace quotes
