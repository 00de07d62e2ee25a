#pragma once
// The store's master database.
#include <QString>
#include <vx/dbconnect.h>

namespace quotes {

// Program folder + "\Stores\" + COMMS\STORENAME + "\Master.mdb" (resolved).
QString MasterDatabasePath();

// Closes any open connection and opens the master database anew; on failure shows the
// location message (or, when another program holds the database past the wait, the "in use"
// message and *busy set) and leaves the connection empty.
bool Opencn(vx::ConnectionPtr &connection, bool *busy = nullptr);

// Said when another program holds the master database past the wait.
QString DatabaseBusyMessage();

} // namespace quotes
