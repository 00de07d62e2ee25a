#include <vx/schema.h>

#include <vx/database.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace vx::schema {

namespace {

const QString ResourceDir = QStringLiteral(":/vx/schema");

// Databases made from another database's script: the same tables under another name.
struct SameTables {
    QLatin1StringView name, script;
};
constexpr SameTables SharedScripts[] = {
    {QLatin1StringView("Dashboard"), QLatin1StringView("Sales")},   // a copy of the template Sales.mdb
    {QLatin1StringView("SalesBak"), QLatin1StringView("Sales")},    // the backup of a station's Sales.mdb
};

// The name of the script that makes the named database.
QString scriptName(const QString &name)
{
    for (const SameTables &shared : SharedScripts) {
        if (name.compare(shared.name, Qt::CaseInsensitive) == 0)
            return shared.script;
    }
    return name;
}

// Resource path of the named script, matched without regard to case; empty when unknown.
QString resourcePath(const QString &name)
{
    const QStringList files = QDir(ResourceDir).entryList({QStringLiteral("*.sql")}, QDir::Files);
    for (const QString &file : files) {
        if (QFileInfo(file).completeBaseName().compare(name, Qt::CaseInsensitive) == 0)
            return ResourceDir + QLatin1Char('/') + file;
    }
    return {};
}

} // namespace

QStringList names()
{
    QStringList result;
    const QStringList files = QDir(ResourceDir).entryList({QStringLiteral("*.sql")}, QDir::Files);
    for (const QString &file : files)
        result << QFileInfo(file).completeBaseName();
    for (const SameTables &shared : SharedScripts)
        result << QString(shared.name);
    result.sort(Qt::CaseInsensitive);
    return result;
}

QString sql(const QString &name)
{
    const QString path = resourcePath(scriptName(name));
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QStringList tableSql(const QString &name, const QString &table)
{
    // "CREATE TABLE <name> (" and "CREATE [UNIQUE] INDEX <index> ON <name> (", names optionally quoted.
    static const QRegularExpression createTable(
        QStringLiteral("^CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?[\"\\[`]?(\\w+)[\"\\]`]?\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression createIndex(
        QStringLiteral("^CREATE\\s+(?:UNIQUE\\s+)?INDEX\\s+.*?\\s+ON\\s+[\"\\[`]?(\\w+)[\"\\]`]?\\s*\\("),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QStringList result;
    bool found = false;
    for (const QString &statement : vx::db::splitScript(sql(name))) {
        if (const auto m = createTable.match(statement); m.hasMatch()) {
            if (m.captured(1).compare(table, Qt::CaseInsensitive) == 0) {
                result.prepend(statement);
                found = true;
            }
        } else if (const auto i = createIndex.match(statement); i.hasMatch()) {
            if (i.captured(1).compare(table, Qt::CaseInsensitive) == 0)
                result.append(statement);
        }
    }
    return found ? result : QStringList();
}

void createDatabase(const QString &path, const QString &name)
{
    const QString script = sql(name);
    if (script.isEmpty())
        throw vx::db::Error(QStringLiteral("No database schema named \"%1\".").arg(name));
    vx::db::createDatabase(path, script);
}

} // namespace vx::schema
