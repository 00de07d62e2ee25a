#pragma once
// The SQL schemas of the databases the suite uses (schema/<Name>.sql, built into the
// library). Databases with the same tables share one script: Dashboard and SalesBak are
// made from Sales.sql.
#include <QString>
#include <QStringList>

namespace vx::schema {

QStringList names();                 // "KDS", "PAWNDATA", ...
QString sql(const QString &name);    // the script; empty when unknown (case-insensitive)
// The statements of the named script that make one table: its CREATE TABLE and the CREATE
// INDEX statements on it (names compared without regard to case); empty when the script or
// the table is unknown. For making a table of the suite's own in a database that lacks it.
QStringList tableSql(const QString &name, const QString &table);
// Creates a new database file from the named schema; throws vx::db::Error on failure
// (unknown name, existing file, bad script).
void createDatabase(const QString &path, const QString &name);

} // namespace vx::schema
