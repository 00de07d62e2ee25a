#pragma once
// The store's master database.
#include <QString>
#include <vx/dbconnect.h>

namespace quotes {

// Program folder + "\Stores\" + COMMS\STORENAME + "\Master.mdb" (resolved).
QString MasterDatabasePath();

// Closes any open connection and opens the master database anew; on failure shows the
// location message and leaves the connection empty.
bool Opencn(vx::ConnectionPtr &connection);

} // namespace quotes
