/*
 * Keeps per-table records of imported items in SQLite, described by three fixed Table values:
 * schema, table, key column, columns that must also match, time column and time format.
 * ensureTable creates a missing table from the schema and must run before isRecorded, write or
 * prune touch it. write inserts or replaces a row stamped with Clock::now(). isRecorded counts
 * rows agreeing on the key and the given match values. prune deletes rows whose time text sorts
 * before the cutoff. Names enter SQL text only through quoted; values always go as bound
 * parameters.
 */
#include "vx/importrecord.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <vx/clock.h>
#include <vx/database.h>
#include <vx/schema.h>

namespace vx {

const ImportRecord::Table ImportRecord::ImportedFile{
    QStringLiteral("KDS"), QStringLiteral("tblImportedFile"), QStringLiteral("ClaimName"),
    {QStringLiteral("FileSize"), QStringLiteral("FileHash")}, QStringLiteral("ImportedAt"), TimeFormat::Local};

const ImportRecord::Table ImportRecord::ImportedDocument{
    QStringLiteral("Master"), QStringLiteral("tblImportedDocument"), QStringLiteral("FileName"),
    {QStringLiteral("FileHash")}, QStringLiteral("ImportedAt"), TimeFormat::Utc};

const ImportRecord::Table ImportRecord::LoyaltyBatch{
    QStringLiteral("AccountTrans"), QStringLiteral("tblLoyaltyBatch"), QStringLiteral("BatchName"),
    {}, QStringLiteral("UploadedAt"), TimeFormat::Local};

namespace {

// A column or table name quoted for SQL; names come from code, never from data.
QString quoted(const QString &name)
{
    // A double quote inside a name would end the quoted identifier early, so such names are
    // refused.
    if (name.isEmpty() || name.contains(QLatin1Char('"')))
        throw db::Error(QStringLiteral("The name \"%1\" cannot be used in a record table.").arg(name));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

ImportRecord::ImportRecord(Table table) : m_table(std::move(table))
{
}

void ImportRecord::ensureTable(db::Connection &c) const
{
    const db::Recordset present = c.query(
        QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
        {m_table.name});
    // The lookup uses NOCASE, so a table already present under other letter case is not created a
    // second time.
    if (present.value(0).toInt() > 0)
        return;
    const QStringList statements = schema::tableSql(m_table.database, m_table.name);
    if (statements.isEmpty())
        throw db::Error(QStringLiteral("The schema %1 has no table %2.").arg(m_table.database, m_table.name));
    // Another program may make it at the same moment.
    static const QRegularExpression create(QStringLiteral("^CREATE\\s+(UNIQUE\\s+)?(TABLE|INDEX)\\s+(?!IF\\s)"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (QString statement : statements) {
        // The lookahead skips statements that already say IF. "CREATE UNIQUE INDEX ix ON t"
        // becomes "CREATE UNIQUE INDEX IF NOT EXISTS ix ON t"; any other statement runs unchanged.
        const auto m = create.match(statement);
        if (m.hasMatch())
            statement.insert(m.capturedEnd(), QStringLiteral("IF NOT EXISTS "));
        c.execute(statement);
    }
}

bool ImportRecord::isRecorded(db::Connection &c, const QVariant &key, const QVariantList &match) const
{
    // Values pair with the leading match columns in order, so fewer may be given. With none, only
    // the key is compared, as the tests' "key only" row shows.
    if (match.size() > m_table.match.size())
        throw db::Error(QStringLiteral("Too many values to match in %1.").arg(m_table.name));
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(quoted(m_table.name), quoted(m_table.key));
    QVariantList params{key};
    for (qsizetype i = 0; i < match.size(); ++i) {
        sql += QStringLiteral(" AND %1 = ?").arg(quoted(m_table.match.at(i)));
        params.append(match.at(i));
    }
    return c.query(sql, params).value(0).toLongLong() > 0;
}

void ImportRecord::write(db::Connection &c, const QVariant &key,
                         const std::vector<std::pair<QString, QVariant>> &columns) const
{
    QStringList names{quoted(m_table.key)};
    QVariantList params{key};
    for (const auto &[column, value] : columns) {
        names.append(quoted(column));
        params.append(value);
    }
    names.append(quoted(m_table.time));
    // Every write stamps the current clock, so the time column is never taken from the caller.
    params.append(timeText(Clock::now()));
    QStringList marks;
    for (qsizetype i = 0; i < names.size(); ++i)
        marks.append(QStringLiteral("?"));
    // With INSERT OR REPLACE, a row clashing with a unique constraint replaces the old row; the
    // tests expect one row after two writes under the same key.
    c.execute(QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                  .arg(quoted(m_table.name), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
              params);
}

int ImportRecord::prune(db::Connection &c, int days) const
{
    // The comparison is on text: both formats put the year first at fixed width, so text order
    // follows time order. With prune(c, 7), a row stamped eight days ago goes and one stamped six
    // days ago stays. Returns what execute reports; the tests expect the rows deleted.
    return c.execute(QStringLiteral("DELETE FROM %1 WHERE %2 < ?").arg(quoted(m_table.name), quoted(m_table.time)),
                     {timeText(Clock::now().addDays(-days))});
}

QString ImportRecord::timeText(const QDateTime &when) const
{
    if (m_table.timeFormat == TimeFormat::Utc)
        return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString ImportRecord::sha256(const QByteArray &bytes)
{
    // toHex yields lowercase hex: 64 characters for the 32-byte digest.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace vx
