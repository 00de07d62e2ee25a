#include "vx/database.h"

#include "vx/paths.h"

#include <QAtomicInteger>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <QUrl>

namespace vx::db {

namespace {

const QString kNoCurrentRecord = QStringLiteral(
    "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
    "requires a current record.");
const QString kNoSuchItem = QStringLiteral(
    "Item cannot be found in the collection corresponding to the requested name or ordinal.");
const QString kClosed = QStringLiteral("Operation is not allowed when the object is closed.");

QString newConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("vx_db_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

// The engine's own message when there is one, else the driver's.
QString describe(const QSqlError &e)
{
    const QString engine = e.databaseText().trimmed();
    return engine.isEmpty() ? e.driverText().trimmed() : engine;
}

// SQLite URI that opens an existing file read-write and never creates one.
QString existingFileUri(const QString &path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw");
}

void runOrThrow(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw Error(describe(q.lastError()));
}

// The statements of a script: "--" comments outside quoted text are dropped, and a
// statement ends with a line whose last non-blank character is ";".
QStringList splitScript(const QString &script)
{
    QStringList statements;
    QString current;
    for (const QString &rawLine : script.split(QLatin1Char('\n'))) {
        QString line = rawLine;
        QChar quote;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
            } else if (c == QLatin1Char('-') && i + 1 < line.size()
                       && line[i + 1] == QLatin1Char('-')) {
                line.truncate(i);
                break;
            }
        }
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const bool ends = line.endsWith(QLatin1Char(';'));
        if (ends)
            line.chop(1);
        if (!current.isEmpty())
            current += QLatin1Char('\n');
        current += line;
        if (ends) {
            if (!current.trimmed().isEmpty())
                statements.append(current.trimmed());
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        statements.append(current.trimmed());
    return statements;
}

} // namespace

// --- Error --------------------------------------------------------------------------------

Error::Error(const QString &description)
    : std::runtime_error(description.toStdString()), m_description(description)
{
}

// --- ConnectionText -----------------------------------------------------------------------

ConnectionText ConnectionText::parse(const QString &text)
{
    ConnectionText result;
    if (!text.contains(QLatin1Char('='))) {
        result.dataSource = text.trimmed();   // a bare path
        return result;
    }
    for (const QString &part : text.split(QLatin1Char(';'))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = part.left(eq).simplified();
        const QString value = part.mid(eq + 1).trimmed();
        if (key.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0)
            result.dataSource = value;
        else if (key.compare(QLatin1String("Jet OLEDB:Database Password"), Qt::CaseInsensitive)
                     == 0
                 || key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0)
            result.password = value;
    }
    return result;
}

// --- Recordset ----------------------------------------------------------------------------

Recordset::Recordset(QStringList columns, std::vector<QVariantList> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows)), m_pos(0), m_open(true)
{
}

void Recordset::close()
{
    m_open = false;
    m_rows.clear();
    m_columns.clear();
    m_pos = 0;
}

int Recordset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Recordset::value(int index) const
{
    if (!m_open)
        throw Error(kClosed);
    if (index < 0 || index >= m_columns.size())
        throw Error(kNoSuchItem);
    if (m_pos < 0 || m_pos >= int(m_rows.size()))
        throw Error(kNoCurrentRecord);
    return m_rows[size_t(m_pos)].value(index);
}

QVariant Recordset::value(const QString &name) const
{
    const int index = fieldIndex(name);
    if (m_open && index < 0)
        throw Error(kNoSuchItem);
    return value(index);
}

bool Recordset::isNull(const QString &name) const
{
    return value(name).isNull();
}

QString Recordset::text(const QString &name) const
{
    const QVariant v = value(name);
    return v.isNull() ? QString() : v.toString();
}

qint64 Recordset::integer(const QString &name) const
{
    const QVariant v = value(name);
    return v.isNull() ? 0 : v.toLongLong();
}

double Recordset::number(const QString &name) const
{
    const QVariant v = value(name);
    return v.isNull() ? 0.0 : v.toDouble();
}

bool Recordset::yesNo(const QString &name) const
{
    const QVariant v = value(name);
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || s.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const double d = s.toDouble(&ok);
        return ok && d != 0.0;
    }
    return v.toDouble() != 0.0;
}

// --- Connection ---------------------------------------------------------------------------

Connection::Connection() : m_name(newConnectionName()) {}

Connection::~Connection()
{
    close();
}

void Connection::open(const QString &connectionText)
{
    openFile(ConnectionText::parse(connectionText).dataSource);
}

void Connection::openFile(const QString &path)
{
    close();
    const QString resolved = paths::resolve(path);
    if (path.trimmed().isEmpty() || !QFileInfo(resolved).isFile())
        throw Error(QStringLiteral("Could not find file '%1'.").arg(path));

    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(existingFileUri(resolved));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1")
                                 .arg(BusyTimeoutMs));
        if (!db.open()) {
            failure = describe(db.lastError());
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA schema_version")) || !q.next())
                failure = describe(q.lastError());
            else if (!q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(BusyTimeoutMs)))
                failure = describe(q.lastError());
        }
        if (!failure.isEmpty())
            db.close();
    }
    if (!failure.isEmpty()) {
        QSqlDatabase::removeDatabase(m_name);
        throw Error(failure);
    }
    m_path = resolved;
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

void Connection::close()
{
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (m_inTransaction && db.isOpen()) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("ROLLBACK"));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    m_inTransaction = false;
    m_path.clear();
}

QString Connection::filePath() const
{
    return m_path;
}

QVariant Connection::bindable(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return QVariant(qlonglong(v.toBool() ? -1 : 0));
    case QMetaType::QDate:
        return v.toDate().isValid() ? QVariant(v.toDate().toString(QStringLiteral("yyyy-MM-dd")))
                                    : QVariant();
    case QMetaType::QTime:
        return v.toTime().isValid() ? QVariant(v.toTime().toString(QStringLiteral("HH:mm:ss")))
                                    : QVariant();
    case QMetaType::QDateTime:
        return v.toDateTime().isValid()
            ? QVariant(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
            : QVariant();
    case QMetaType::QString:
        // The driver binds a null QString as NULL; text is never Null, so bind "".
        if (v.toString().isNull())
            return QVariant(QString::fromLatin1("", 0));
        return v;
    default:
        return v;
    }
}

namespace {

QSqlDatabase openDatabase(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        throw Error(kClosed);
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isOpen())
        throw Error(kClosed);
    return db;
}

} // namespace

Recordset Connection::query(const QString &sql, const QVariantList &params)
{
    QStringList columns;
    std::vector<QVariantList> rows;
    {
        QSqlDatabase db = openDatabase(m_name);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw Error(describe(q.lastError()));
        for (const QVariant &p : params)
            q.addBindValue(bindable(p));
        if (!q.exec())
            throw Error(describe(q.lastError()));
        const QSqlRecord record = q.record();
        for (int i = 0; i < record.count(); ++i)
            columns.append(record.fieldName(i));
        while (q.next()) {
            QVariantList row;
            row.reserve(columns.size());
            for (int i = 0; i < columns.size(); ++i)
                row.append(q.value(i));
            rows.push_back(std::move(row));
        }
        if (q.lastError().isValid())
            throw Error(describe(q.lastError()));
        q.finish();
    }
    return Recordset(std::move(columns), std::move(rows));
}

int Connection::execute(const QString &sql, const QVariantList &params)
{
    QSqlDatabase db = openDatabase(m_name);
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw Error(describe(q.lastError()));
    for (const QVariant &p : params)
        q.addBindValue(bindable(p));
    if (!q.exec())
        throw Error(describe(q.lastError()));
    const int affected = q.numRowsAffected();
    q.finish();
    return affected;
}

qint64 Connection::lastInsertId() const
{
    QSqlDatabase db = openDatabase(m_name);
    QSqlQuery q(db);
    runOrThrow(q, QStringLiteral("SELECT last_insert_rowid()"));
    return q.next() ? q.value(0).toLongLong() : 0;
}

void Connection::beginTrans()
{
    if (m_inTransaction)
        throw Error(QStringLiteral("A transaction is already in progress."));
    QSqlDatabase db = openDatabase(m_name);
    QSqlQuery q(db);
    // IMMEDIATE takes the write lock now (waiting up to the busy timeout), so two stations
    // never both hold a read lock that each needs to upgrade.
    runOrThrow(q, QStringLiteral("BEGIN IMMEDIATE"));
    m_inTransaction = true;
}

void Connection::commitTrans()
{
    if (!m_inTransaction)
        throw Error(QStringLiteral("No transaction is active."));
    QSqlDatabase db = openDatabase(m_name);
    QSqlQuery q(db);
    runOrThrow(q, QStringLiteral("COMMIT"));
    m_inTransaction = false;
}

void Connection::rollbackTrans()
{
    if (!m_inTransaction)
        throw Error(QStringLiteral("No transaction is active."));
    m_inTransaction = false;
    QSqlDatabase db = openDatabase(m_name);
    QSqlQuery q(db);
    runOrThrow(q, QStringLiteral("ROLLBACK"));
}

// --- createDatabase -----------------------------------------------------------------------

void createDatabase(const QString &path, const QString &sqlScript)
{
    const QString resolved = paths::resolve(path);
    if (QFileInfo::exists(resolved))
        throw Error(QStringLiteral("Database '%1' already exists.").arg(path));
    if (!QFileInfo(QFileInfo(resolved).absolutePath()).isDir())
        throw Error(QStringLiteral("The folder of '%1' does not exist.").arg(path));

    const QStringList statements = splitScript(sqlScript);
    const QString name = newConnectionName();
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(resolved);
        if (!db.open()) {
            failure = describe(db.lastError());
        } else {
            QSqlQuery q(db);
            for (const QString &statement : statements) {
                if (!q.exec(statement)) {
                    failure = describe(q.lastError()) + QStringLiteral(" (in: ")
                        + statement.section(QLatin1Char('\n'), 0, 0).left(80)
                        + QLatin1Char(')');
                    break;
                }
            }
            q.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!failure.isEmpty()) {
        QFile::remove(resolved);
        QFile::remove(resolved + QStringLiteral("-journal"));
        throw Error(failure);
    }
}

} // namespace vx::db
