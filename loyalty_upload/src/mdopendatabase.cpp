/*
 * Opens the program's databases into the two connections of LoyalState. Each opener builds a path
 * under the program folder and hands it to openInto. openInto closes what the connection held,
 * opens the new database, and on failure shows a message naming the path. OpenCn and OpenAccCn
 * share Cn, and OpenStoreCn and OpenTransCn share Cn2, so opening one closes whatever database
 * that slot held before.
 */
#include "mdopendatabase.h"

#include "loyalstate.h"
#include "mdmain.h"

#include <vx/messages.h>
#include <vx/paths.h>

namespace loyal {

namespace {

const QString CheckText = QStringLiteral(
    "Check that the folder name was not changed. If the main database is on a network then check all the network settings.");

// Opens `path` into `connection`; on failure shows the location message made by `message`.
// A database held by another program past the wait is said to be in use, or, when `busy` is
// given, only marked there for the caller to say.
bool openInto(vx::ConnectionPtr &connection, const QString &connectionText, const QString &path,
              const QString &lead, const QString &afterPath, const QString &title, bool *busy = nullptr)
{
    // Closing first means a failed open leaves the connection closed rather than still on its
    // earlier database.
    if (connection)
        vx::CloseConnection(connection);
    auto c = std::make_unique<vx::db::Connection>();
    try {
        c->open(connectionText);
    } catch (const vx::db::Error &e) {
        if (e.isBusy()) {
            // Held by another program past the wait: the path is right.
            if (busy) {
                *busy = true;
                return false;
            }
            vx::MessageService::msgBox(QStringLiteral("The database is in use by another program: ") + path
                                           + QStringLiteral("\r\n\r\nNothing was changed. Try again in a moment."),
                                       vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, AppTitle);
            return false;
        }
        vx::MessageService::msgBox(lead + path + afterPath + QStringLiteral("\r\n\r\n") + CheckText
                                       + QStringLiteral("\r\n\r\n") + e.description(),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, title);
        return false;
    }
    // The slot takes the new connection only after it opened.
    connection = std::move(c);
    return true;
}

} // namespace

bool OpenCn(LoyalState &state, const QString &storeName)
{
    state.StoreName = storeName;
    // MasterPath keeps the name as given and is what the message shows; resolved is what is
    // actually opened.
    state.MasterPath = vx::paths::join(state.AppDir, QStringLiteral("\\Stores\\") + storeName + QStringLiteral("\\MASTER.MDB"));
    // A store name is a folder name: one that leaves \Stores\ opens nothing.
    const QString stores = vx::paths::join(state.AppDir, QStringLiteral("\\Stores"));
    QString resolved = vx::paths::join(stores, storeName + QStringLiteral("\\MASTER.MDB"));
    // A name that is blank, holds a slash or backslash, or resolves outside Stores is replaced by
    // a path through a "?" folder, a character Windows refuses in names. The open then fails with
    // the usual location message.
    if (storeName.trimmed().isEmpty() || storeName.contains(QLatin1Char('/')) || storeName.contains(QLatin1Char('\\'))
        || !vx::paths::isInside(stores, resolved))
        resolved = vx::paths::join(stores, QStringLiteral("\\?\\MASTER.MDB"));
    return openInto(state.Cn, vx::JetConnectionText(resolved), state.MasterPath,
                    QStringLiteral("The system can't connect to the main database path: "), QStringLiteral("."),
                    QStringLiteral("Database Location Error"));
}

bool OpenStoreCn(LoyalState &state)
{
    const QString path = vx::paths::join(state.AppDir, QStringLiteral("\\store.mdb"));
    return openInto(state.Cn2,
                    QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source= ") + path
                        + QStringLiteral(";Persist Security Info=False"),
                    path, QStringLiteral("The system can't connect to the store list: "), QString(),
                    QStringLiteral("Database Location Error"));
}

// OpenAccCn and OpenTransCn pass busy through, so their callers can report a database in use
// themselves.
bool OpenAccCn(LoyalState &state, const QString &name, bool *busy)
{
    const QString path = vx::paths::join(state.AppDir, QStringLiteral("\\Posdata\\") + name);
    return openInto(state.Cn, vx::JetConnectionText(path), path,
                    QStringLiteral("The system can't connect to the main database path: "), QString(),
                    QStringLiteral("Master Account Database Error"), busy);
}

bool OpenTransCn(LoyalState &state, const QString &name, bool *busy)
{
    const QString path = vx::paths::join(state.AppDir, QStringLiteral("\\Posdata\\") + name);
    return openInto(state.Cn2, vx::JetConnectionText(path), path,
                    QStringLiteral("The system can't connect to the AccountTrans database path: "), QString(),
                    QStringLiteral("Master Account Database Error"), busy);
}

} // namespace loyal
