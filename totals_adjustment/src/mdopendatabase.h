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

// Opens the sales database on `connection` (closing it first). Only a file that is missing,
// empty, not a database, or holds none of the sales tables is replaced by the backup (when
// there is a usable one): it is moved aside as Sales.mdb.damaged (.2, .3, ...) with its
// journal, the backup's copy takes its place, the user is told once and the log
// TallyfixLog.txt beside it records the restore. Any other failure (a link, no permission, a
// lock, a table missing) leaves the file as it is. True when the connection is open
// afterwards; otherwise the connection is empty and `error` (when given) holds the reason.
bool OpenSalesDatabase(vx::ConnectionPtr &connection, const QString &folder, QString *error = nullptr);

// Removes what a restore stopped by a kill left beside the sales database: temporaries of the
// backup's copy whose writer is gone, and the copy not yet put in place. At start, while the
// program lock is held. The number of files removed.
int RemoveRestoreLeftovers(const QString &folder);

} // namespace tally
