#pragma once
// The SQL schemas of the databases the suite uses (schema/<Name>.sql, built into the
// library). Databases with the same tables share one script: Dashboard and SalesBak are
// made from Sales.sql.
#include <QString>
#include <QStringList>

namespace vx::schema {

QStringList names();                 // "KDS", "PAWNDATA", ...
QString sql(const QString &name);    // the script; empty when unknown (case-insensitive)
// Creates a new database file from the named schema; throws vx::db::Error on failure
// (unknown name, existing file, bad script).
void createDatabase(const QString &path, const QString &name);

} // namespace vx::schema
