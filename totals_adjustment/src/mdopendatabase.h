#pragma once
// Opening the station's sales database, with the restore from the POS's backup.
#include <QString>
#include <vx/dbconnect.h>

namespace tally {

// folder + "\PosData\sales.mdb".
QString SalesDatabasePath(const QString &folder);
// Key path of BACKUP_PATH in folder's \Posdata\POSCONFIG.INI, default folder + "\posdata",
// followed by "\SalesBak.mdb".
QString SalesBackupPath(const QString &folder);

// Opens the sales database on `connection` (closing it first). When the file is missing or
// is not a readable database, the backup replaces it and is opened; a database that is only
// busy (locked by the POS) is never replaced. True when the connection is open afterwards;
// otherwise the connection is empty and `error` (when given) holds the reason.
bool OpenSalesDatabase(vx::ConnectionPtr &connection, const QString &folder, QString *error = nullptr);

} // namespace tally
