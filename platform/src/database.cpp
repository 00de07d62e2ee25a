/*
 * Opens existing SQLite files through QtSql, each Connection under its own connection name, and
 * runs queries, statements and one explicit transaction at a time. Query parameters are converted
 * by bindable, then the query runs straight on SQLite's C functions through the driver's handle
 * when that handle is reachable, otherwise through QSqlQuery. Either way the rows are read once
 * into a Recordset by RecordsetBuilder, which packs every value into a Rows arena held by a shared
 * pointer. Savepoint layers undo points over execute, and createDatabase builds a new file from a
 * script cut up by splitScript, deleting the file if any statement fails.
 */
#include "vx/database.h"

#include "vx/paths.h"

#include <QAtomicInteger>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <optional>

#include <sqlite3.h>

namespace vx::db {

namespace {

// Texts of the errors Recordset throws for no current row, a bad column name or index, and a
// closed recordset.
const QString kNoCurrentRecord = QStringLiteral(
    "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
    "requires a current record.");
const QString kNoSuchItem = QStringLiteral(
    "Item cannot be found in the collection corresponding to the requested name or ordinal.");
const QString kClosed = QStringLiteral("Operation is not allowed when the object is closed.");

// Each Connection and each createDatabase call needs its own QtSql connection name; the atomic
// counter keeps names unique across threads. The first name is vx_db_1, because fetchAndAddRelaxed
// returns the old value 0.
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

// The engine's primary result code of an error from the driver; 0 when it gives none.
int engineCode(const QSqlError &e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    // Masking reduces an extended code to its primary one, e.g. 2067 & 0xff = 19
    // (SQLITE_CONSTRAINT); text that is not a positive number gives 0.
    return ok && code > 0 ? code & 0xff : 0;
}

Error failed(const QSqlError &e)
{
    return Error(describe(e), engineCode(e));
}

// SQLite URI that opens an existing file read-write and never creates one.
QString existingFileUri(const QString &path)
{
    // mode=rw makes the open fail instead of creating an empty file; it only takes effect because
    // openFile also sets QSQLITE_OPEN_URI.
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw");
}

// Throws the query's own error, so callers get the engine's message and primary code.
void runOrThrow(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw failed(q.lastError());
}

} // namespace

// Cuts a script into statements at trailing semicolons. Each line loses a -- comment outside
// quotes and its trailing spaces, blank lines are skipped, and lines are joined with newlines
// until one ends in ';'. A semicolon inside a line does not split, and quote state starts fresh on
// each line. Example: "CREATE TABLE t(a); -- x" gives "CREATE TABLE t(a)".
QStringList splitScript(const QString &script)
{
    QStringList statements;
    QString current;
    for (const QString &rawLine : script.split(QLatin1Char('\n'))) {
        QString line = rawLine;
        QChar quote;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            // Inside a quote only the matching closing quote matters, so the dashes in 'a--b' are
            // kept.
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
        // Only a semicolon at the very end of the stripped line ends a statement; it is dropped
        // from the text.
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
    // A final statement without a semicolon is still returned.
    if (!current.trimmed().isEmpty())
        statements.append(current.trimmed());
    return statements;
}

// --- Error --------------------------------------------------------------------------------

Error::Error(const QString &description, int code)
    : std::runtime_error(description.toStdString()), m_description(description), m_code(code & 0xff)
{
}

// Primary codes for data that broke a constraint, had the wrong type, was too big or used a bad
// bind index.
bool Error::isDataError() const
{
    switch (m_code) {
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
        return true;
    default:
        return false;
    }
}

// Codes that come from the surroundings (permissions, locks, memory, disk, the file itself) rather
// than from the statement or its data.
bool Error::isCondition() const
{
    switch (m_code) {
    case SQLITE_PERM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
        return true;
    default:
        return false;
    }
}

bool Error::isBusy() const
{
    // SQLITE_BUSY (another connection holds the file) and SQLITE_LOCKED (a conflict within the
    // same connection) both count as busy.
    return m_code == SQLITE_BUSY || m_code == SQLITE_LOCKED;
}

// --- ConnectionText -----------------------------------------------------------------------

ConnectionText ConnectionText::parse(const QString &text)
{
    ConnectionText result;
    // A text without '=' is taken whole as a path. Otherwise it is read as ';'-separated key=value
    // pairs, unknown keys are skipped and a later duplicate key overrides an earlier one. Example:
    // "Data Source = a.db;Password=x" gives dataSource "a.db" and password "x".
    if (!text.contains(QLatin1Char('='))) {
        result.dataSource = text.trimmed();   // a bare path
        return result;
    }
    for (const QString &part : text.split(QLatin1Char(';'))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // simplified collapses inner runs of spaces, so "Data   Source" still matches.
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

// The values of a result, read once. Numbers are kept in place, texts (UTF-8) and blobs as
// their bytes; other values (recordsets made from rows in memory) as they were given. Values
// sit in blocks of a fixed size and bytes in blocks that never move, so a long result is read
// without copying what was read before, and a short one takes little room.
struct Recordset::Rows {
    // One value; kind says which union member is live, and size is only set for Text and Blob.
    struct Cell {
        enum Kind : quint8 { Null, Integer, Real, Text, Blob, Other };
        Kind kind;
        quint32 size;   // bytes of a text or blob
        union {
            qint64 integer;
            double real;
            const char *bytes;
            std::size_t other;   // index in `others`
        };
    };
    static constexpr std::size_t CellBlock = 4096;           // cells a block (the first grows to it)
    static constexpr std::size_t LargestByteBlock = 64 * 1024;

    // Cells of all rows in row-major order, CellBlock to an inner vector.
    std::vector<std::vector<Cell>> cellBlocks;
    // Owns every copied byte; the pointers in Text and Blob cells point into these blocks.
    std::vector<std::unique_ptr<char[]>> byteBlocks;
    std::vector<QVariant> others;
    char *byteCursor = nullptr;   // the free room of the current byte block
    std::size_t bytesFree = 0;
    std::size_t nextByteBlock = 1024;   // byte blocks double up to the largest

    // Cell i of the flat sequence: with CellBlock 4096, i = 5000 is block 1, slot 904.
    const Cell &cell(std::size_t i) const { return cellBlocks[i / CellBlock][i % CellBlock]; }

    Cell &newCell(Cell::Kind kind)
    {
        // A new block starts when there is none or the last is full. Only blocks after the first
        // reserve all CellBlock cells at once, so a short result does not pay for 4096 cells.
        if (cellBlocks.empty() || cellBlocks.back().size() == CellBlock) {
            cellBlocks.emplace_back();
            if (cellBlocks.size() > 1)
                cellBlocks.back().reserve(CellBlock);
        }
        Cell &c = cellBlocks.back().emplace_back();
        c.kind = kind;
        return c;
    }

    // A copy of the bytes that stays where it is for the life of the rows.
    const char *keep(const char *data, std::size_t size)
    {
        // An empty value points at a static empty literal and takes no block; its size 0 keeps
        // readers from reading it.
        if (size == 0)
            return "";
        if (size > LargestByteBlock) {   // a long value: a block of its own
            byteBlocks.push_back(std::make_unique_for_overwrite<char[]>(size));
            std::memcpy(byteBlocks.back().get(), data, size);
            return byteBlocks.back().get();
        }
        // When the current block cannot hold the value, a block of at least nextByteBlock bytes is
        // started and what was left of the old one goes unused. Example: a 3000-byte value with
        // nextByteBlock 1024 gets a 3000-byte block, and the next block will be 2048.
        if (size > bytesFree) {
            const std::size_t block = std::max(size, nextByteBlock);
            nextByteBlock = std::min(nextByteBlock * 2, LargestByteBlock);
            byteBlocks.push_back(std::make_unique_for_overwrite<char[]>(block));
            byteCursor = byteBlocks.back().get();
            bytesFree = block;
        }
        // The value takes the next size bytes of the current block, with no gap between values.
        char *at = byteCursor;
        std::memcpy(at, data, size);
        byteCursor += size;
        bytesFree -= size;
        return at;
    }
};

// Fills a recordset row after row.
class RecordsetBuilder {
    using Cell = Recordset::Rows::Cell;

public:
    // Callers add exactly one cell per column, in column order, before each endRow; the builder
    // does not check the count, and Recordset::value finds a cell at row * width + column.
    explicit RecordsetBuilder(QStringList columns) : m_rows(std::make_shared<Recordset::Rows>())
    {
        m_rs.m_columns = std::move(columns);
        m_rs.m_open = true;
    }
    void null() { m_rows->newCell(Cell::Null); }
    void integer(qint64 v) { m_rows->newCell(Cell::Integer).integer = v; }
    void real(double v) { m_rows->newCell(Cell::Real).real = v; }
    void text(const char *utf8, qsizetype size) { bytes(Cell::Text, utf8, size); }
    void blob(const char *data, qsizetype size) { bytes(Cell::Blob, data, size); }
    void value(const QVariant &v)
    {
        // A null variant of any type goes to the default case. Only LongLong, Double and QString
        // are unpacked into cells, so an Int, a QDate or a null value is kept in others and comes
        // back unchanged.
        switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
        case QMetaType::LongLong:
            integer(v.toLongLong());
            return;
        case QMetaType::Double:
            real(v.toDouble());
            return;
        case QMetaType::QString: {
            const QByteArray utf8 = v.toString().toUtf8();
            text(utf8.constData(), utf8.size());
            return;
        }
        default:
            // The cell records the index the variant is about to get in others.
            m_rows->newCell(Cell::Other).other = m_rows->others.size();
            m_rows->others.push_back(v);
            return;
        }
    }
    // Only counts the row; its cells are already appended.
    void endRow() { ++m_rs.m_rowCount; }
    // Moves the rows into the recordset and hands it out; the builder holds no rows afterwards and
    // must not be filled again.
    Recordset take()
    {
        m_rs.m_rows = std::move(m_rows);
        return std::move(m_rs);
    }

private:
    void bytes(Cell::Kind kind, const char *data, qsizetype size)
    {
        Cell &c = m_rows->newCell(kind);
        c.size = quint32(size);
        c.bytes = m_rows->keep(data, std::size_t(size));
    }

    Recordset m_rs;
    std::shared_ptr<Recordset::Rows> m_rows;
};

// Builds an in-memory recordset. Each row is cut or padded to the column count: past its end
// QVariantList::value gives an invalid variant, which is kept as Other and returned as it is.
Recordset::Recordset(QStringList columns, std::vector<QVariantList> rows)
{
    const qsizetype width = columns.size();
    RecordsetBuilder b(std::move(columns));
    for (const QVariantList &row : rows) {
        for (qsizetype i = 0; i < width; ++i)
            b.value(row.value(i));
        b.endRow();
    }
    *this = b.take();
}

// Drops this recordset's reference to the rows and empties it; afterwards value() throws the
// closed error.
void Recordset::close()
{
    m_open = false;
    m_rows.reset();
    m_columns.clear();
    m_rowCount = 0;
    m_pos = 0;
}

// Case-insensitive and linear; with duplicate names the first column wins, and -1 means none
// matched.
int Recordset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Checks run in the order closed, bad index, no current row, so a closed recordset always reports
// closed. Rows are stored row-major: row 2, column 1 of a 3-column result is cell 2 * 3 + 1 = 7.
QVariant Recordset::value(int index) const
{
    if (!m_open)
        throw Error(kClosed);
    if (index < 0 || index >= m_columns.size())
        throw Error(kNoSuchItem);
    if (m_pos < 0 || m_pos >= m_rowCount)
        throw Error(kNoCurrentRecord);
    using Cell = Rows::Cell;
    const Cell &cell = m_rows->cell(std::size_t(m_pos) * std::size_t(m_columns.size()) + std::size_t(index));
    switch (cell.kind) {
    case Cell::Integer:
        return QVariant(qlonglong(cell.integer));
    case Cell::Real:
        return QVariant(cell.real);
    case Cell::Text:
        return QVariant(QString::fromUtf8(cell.bytes, qsizetype(cell.size)));
    case Cell::Blob:
        return QVariant(QByteArray(cell.bytes, qsizetype(cell.size)));
    case Cell::Other:
        return m_rows->others[cell.other];
    case Cell::Null:
        break;
    }
    return QVariant(QMetaType::fromType<QString>());   // Null, as QtSql reads it
}

QVariant Recordset::value(const QString &name) const
{
    const int index = fieldIndex(name);
    // The name check is skipped when closed, so value(-1) then reports the closed error rather
    // than a missing item.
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

QString Recordset::text(int index) const
{
    // Text cells are decoded straight from their bytes without a QVariant; every other case, each
    // error included, goes through value(index).
    if (m_open && index >= 0 && index < m_columns.size() && m_pos >= 0 && m_pos < m_rowCount) {
        const Rows::Cell &cell = m_rows->cell(std::size_t(m_pos) * std::size_t(m_columns.size()) + std::size_t(index));
        if (cell.kind == Rows::Cell::Text)   // straight from its bytes
            return QString::fromUtf8(cell.bytes, qsizetype(cell.size));
    }
    const QVariant v = value(index);
    return v.isNull() ? QString() : v.toString();
}

qint64 Recordset::integer(const QString &name) const
{
    const QVariant v = value(name);
    // Null reads as 0; other values convert as QVariant converts them.
    return v.isNull() ? 0 : v.toLongLong();
}

double Recordset::number(const QString &name) const
{
    const QVariant v = value(name);
    return v.isNull() ? 0.0 : v.toDouble();
}

bool Recordset::yesNo(const QString &name) const
{
    const int index = fieldIndex(name);
    // As in value(name), a closed recordset reports closed rather than a missing item.
    if (m_open && index < 0)
        throw Error(kNoSuchItem);
    return yesNo(index);
}

// Null is false. Text is true for "true" or "yes" in any case, or for any nonzero number such as
// "-1" or "2.5", and false otherwise. Other values are true when nonzero as a double, so the -1
// that bindable stores for true reads back as true.
bool Recordset::yesNo(int index) const
{
    const QVariant v = value(index);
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
    // Closing rolls back an open transaction and removes the QtSql connection name.
    close();
}

void Connection::open(const QString &connectionText)
{
    // Accepts a bare path or a key=value connection text; only its Data Source reaches openFile.
    openFile(ConnectionText::parse(connectionText).dataSource);
}

void Connection::openFile(const QString &path)
{
    // Closing first releases any previous file and rolls back a transaction still open on it.
    close();
    const QString resolved = paths::resolve(path);
    // Only an existing regular file is opened; the error names the path as given, not the resolved
    // one.
    if (path.trimmed().isEmpty() || !QFileInfo(resolved).isFile())
        throw Error(QStringLiteral("Could not find file '%1'.").arg(path));

    // The QSqlDatabase must be out of scope before removeDatabase, hence the inner block and the
    // throw after it; QtSql warns when a name is removed while a handle to it still exists.
    std::optional<Error> failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(existingFileUri(resolved));
        // The busy timeout makes a locked file wait that many milliseconds before failing with
        // SQLITE_BUSY.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1")
                                 .arg(m_busyTimeoutMs));
        if (!db.open()) {
            failure = failed(db.lastError());
        } else {
            QSqlQuery q(db);
            // SQLite opens files lazily; reading schema_version makes it read the file, so a file
            // that is not a database fails here rather than on the first query.
            if (!q.exec(QStringLiteral("PRAGMA schema_version")) || !q.next())
                failure = failed(q.lastError());
            else if (!q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(m_busyTimeoutMs)))
                failure = failed(q.lastError());
        }
        if (failure)
            db.close();
    }
    if (failure) {
        QSqlDatabase::removeDatabase(m_name);
        throw *failure;
    }
    // m_path is only set once the open fully succeeds, so filePath() stays empty after a failed
    // open.
    m_path = resolved;
}

void Connection::setBusyTimeout(int ms)
{
    // Negative values are clamped to 0, which turns waiting off. An open connection gets the new
    // value at once, a closed one at its next open.
    m_busyTimeoutMs = std::max(ms, 0);
    if (isOpen())
        query(QStringLiteral("PRAGMA busy_timeout = %1").arg(m_busyTimeoutMs));
}

bool Connection::isOpen() const
{
    // contains is checked first so no connection is fetched under a name that was never added;
    // passing false means this never tries to open it.
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

void Connection::close()
{
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            // An open transaction is rolled back before closing. The ROLLBACK result is ignored
            // because close runs from the destructor and must not throw.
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

// Converts values to what is stored: true becomes -1 and false 0; dates and times become text in
// yyyy-MM-dd, HH:mm:ss or yyyy-MM-dd HH:mm:ss form; an invalid date or time becomes an invalid
// variant, bound as NULL. Other types pass unchanged.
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
    // A name that was never added, or was removed, and a closed connection raise the same closed
    // error.
    if (!QSqlDatabase::contains(name))
        throw Error(kClosed);
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isOpen())
        throw Error(kClosed);
    return db;
}

// SQLite's C functions. Qt's driver runs on the same shared library (the system's
// libsqlite3), so they work on the connection's own handle. Query results are read with them
// straight into the recordset, without QtSql's row cache.
struct SqliteApi {
    decltype(&sqlite3_prepare16_v2) prepare = &sqlite3_prepare16_v2;
    decltype(&sqlite3_finalize) finalize = &sqlite3_finalize;
    decltype(&sqlite3_bind_parameter_count) bindParameterCount = &sqlite3_bind_parameter_count;
    decltype(&sqlite3_bind_null) bindNull = &sqlite3_bind_null;
    decltype(&sqlite3_bind_int64) bindInt64 = &sqlite3_bind_int64;
    decltype(&sqlite3_bind_double) bindDouble = &sqlite3_bind_double;
    decltype(&sqlite3_bind_text16) bindText16 = &sqlite3_bind_text16;
    decltype(&sqlite3_bind_blob) bindBlob = &sqlite3_bind_blob;
    decltype(&sqlite3_step) step = &sqlite3_step;
    decltype(&sqlite3_column_count) columnCount = &sqlite3_column_count;
    decltype(&sqlite3_column_name16) columnName16 = &sqlite3_column_name16;
    decltype(&sqlite3_column_type) columnType = &sqlite3_column_type;
    decltype(&sqlite3_column_int64) columnInt64 = &sqlite3_column_int64;
    decltype(&sqlite3_column_double) columnDouble = &sqlite3_column_double;
    decltype(&sqlite3_column_text) columnText = &sqlite3_column_text;
    decltype(&sqlite3_column_blob) columnBlob = &sqlite3_column_blob;
    decltype(&sqlite3_column_bytes) columnBytes = &sqlite3_column_bytes;
    decltype(&sqlite3_errmsg16) errmsg16 = &sqlite3_errmsg16;
    decltype(&sqlite3_errcode) errcode = &sqlite3_errcode;
};

const SqliteApi *sqliteApi(const QSqlDriver *)
{
    // The driver argument is not used; one static table serves every connection, so this never
    // returns null and query falls back to QtSql only when sqliteHandle gives null.
    static const SqliteApi api;
    return &api;
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The type name is checked before the cast, so a handle of another type gives nullptr instead
    // of being read as a sqlite3 pointer.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

Error engineError(const SqliteApi &api, sqlite3 *handle)
{
    // errmsg16 gives a NUL-terminated UTF-16 message, read up to its terminator; Error masks
    // errcode to the primary code.
    return Error(QString(static_cast<const QChar *>(api.errmsg16(handle))).trimmed(), api.errcode(handle));
}

// Finalizes a statement on every way out.
struct Statement {
    // Held by reference, so the SqliteApi must outlive the statement; the static table in
    // sqliteApi does.
    const SqliteApi &api;
    sqlite3_stmt *stmt = nullptr;
    ~Statement() { if (stmt) api.finalize(stmt); }
};

// A column's name as QtSql gives it: without quotes and without a table prefix.
QString columnName(const SqliteApi &api, sqlite3_stmt *stmt, int i)
{
    // A column reported as "t"."name" loses its quotes and everything up to the last dot, giving
    // name.
    QString name = QString(static_cast<const QChar *>(api.columnName16(stmt, i))).remove(QLatin1Char('"'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.mid(dot + 1);
}

// Binds one (already bindable) value as QtSql's driver binds it: Null, blob, integer, real,
// anything else as its text. SQLITE_TRANSIENT makes SQLite keep its own copy.
int bindValue(const SqliteApi &api, sqlite3_stmt *stmt, int n, const QVariant &v)
{
    // Invalid or null variants of any type bind as NULL.
    if (!v.isValid() || v.isNull())
        return api.bindNull(stmt, n);
    switch (v.typeId()) {
    case QMetaType::QString:
        if (v.toString().isNull())
            return api.bindNull(stmt, n);
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        if (bytes.isNull())
            return api.bindNull(stmt, n);
        return api.bindBlob(stmt, n, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    // Bool is handled for values that did not pass through bindable, binding true as 1; bindable
    // itself has already made true -1.
    case QMetaType::Bool:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return api.bindInt64(stmt, n, v.toLongLong());
    case QMetaType::Double:
        return api.bindDouble(stmt, n, v.toDouble());
    default:
        break;
    }
    // Other types, QString included, bind as UTF-16 text with the length in bytes: 3 characters
    // give 6.
    const QString text = v.toString();
    return api.bindText16(stmt, n, text.utf16(), int(text.size() * qsizetype(sizeof(QChar))), SQLITE_TRANSIENT);
}

// Runs `sql` on the handle and reads every row forward, each value once, into the
// recordset (the values as QtSql's driver gives them: integers as qint64, reals as double,
// text as QString, blobs as QByteArray, Null as a null QString variant).
Recordset readRows(const SqliteApi &api, sqlite3 *handle, const QString &sql, const QVariantList &params)
{
    Statement s{api};
    const void *tail = nullptr;
    // The length is in bytes and includes the terminator: "SELECT 1" (8 characters) gives (8 + 1)
    // * 2 = 18.
    if (api.prepare(handle, sql.utf16(), int((sql.size() + 1) * qsizetype(sizeof(QChar))), &s.stmt, &tail)
        != SQLITE_OK)
        throw engineError(api, handle);
    // tail points past the first statement; anything but whitespace after it is refused, so each
    // query runs one statement.
    if (tail && !QString(static_cast<const QChar *>(tail)).trimmed().isEmpty())
        throw Error(QStringLiteral("Unable to execute multiple statements at a time"));
    // Empty or comment-only SQL prepares to a null statement.
    if (!s.stmt)
        throw Error(QStringLiteral("The query holds no statement."));
    // Parameters are positional and must match the placeholders exactly: "WHERE a = ? AND b = ?"
    // needs two.
    if (api.bindParameterCount(s.stmt) != params.size())
        throw Error(QStringLiteral("Parameter count mismatch"));
    for (int i = 0; i < params.size(); ++i) {
        if (bindValue(api, s.stmt, i + 1, params[i]) != SQLITE_OK)
            throw engineError(api, handle);
    }

    const int width = api.columnCount(s.stmt);
    QStringList columns;
    columns.reserve(width);
    for (int i = 0; i < width; ++i)
        columns.append(columnName(api, s.stmt, i));

    RecordsetBuilder rows(std::move(columns));
    for (;;) {
        // A failure midway throws the engine's message, and the rows read so far are dropped with
        // the builder.
        const int rc = api.step(s.stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw engineError(api, handle);
        for (int i = 0; i < width; ++i) {
            // Each value is read with the accessor for its own storage type, so SQLite converts
            // nothing; the byte count is read after the pointer, as SQLite requires.
            switch (api.columnType(s.stmt, i)) {
            case SQLITE_INTEGER:
                rows.integer(api.columnInt64(s.stmt, i));
                break;
            case SQLITE_FLOAT:
                rows.real(api.columnDouble(s.stmt, i));
                break;
            case SQLITE_NULL:
                rows.null();
                break;
            case SQLITE_BLOB: {
                const char *bytes = static_cast<const char *>(api.columnBlob(s.stmt, i));
                rows.blob(bytes, api.columnBytes(s.stmt, i));
                break;
            }
            // SQLITE_TEXT, the only type left, is copied as its UTF-8 bytes.
            default: {
                const char *text = reinterpret_cast<const char *>(api.columnText(s.stmt, i));
                rows.text(text, api.columnBytes(s.stmt, i));
                break;
            }
            }
        }
        rows.endRow();
    }
    return rows.take();
}

} // namespace

Recordset Connection::query(const QString &sql, const QVariantList &params)
{
    // Parameters go through bindable before either path, so both bind the same values.
    QSqlDatabase db = openDatabase(m_name);
    QVariantList bound;
    bound.reserve(params.size());
    for (const QVariant &p : params)
        bound.append(bindable(p));
    if (const SqliteApi *api = sqliteApi(db.driver())) {
        if (sqlite3 *handle = sqliteHandle(db))
            return readRows(*api, handle, sql, bound);
    }

    // Through QtSql when SQLite's functions cannot be reached.
    QSqlQuery q(db);
    // Forward-only keeps QtSql from caching rows that are copied into the builder once.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw failed(q.lastError());
    for (const QVariant &p : bound)
        q.addBindValue(p);
    if (!q.exec())
        throw failed(q.lastError());
    const QSqlRecord record = q.record();
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns.append(record.fieldName(i));
    // columns is copied, not moved, because the loop below still uses its size.
    RecordsetBuilder rows(columns);
    while (q.next()) {
        for (int i = 0; i < columns.size(); ++i)
            rows.value(q.value(i));
        rows.endRow();
    }
    // next() returning false can mean an error as well as the end, so lastError is checked.
    if (q.lastError().isValid())
        throw failed(q.lastError());
    q.finish();
    return rows.take();
}

int Connection::execute(const QString &sql, const QVariantList &params)
{
    // Outside a transaction the statement commits on its own, so it faces the same refusal check
    // as commitTrans; inside one the check waits for commitTrans.
    if (!m_inTransaction)
        refuseUnlessMayCommit();   // a statement outside a transaction commits itself
    QSqlDatabase db = openDatabase(m_name);
    // Unlike query, statements always run through QSqlQuery, whose numRowsAffected gives the count
    // of changed rows.
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw failed(q.lastError());
    for (const QVariant &p : params)
        q.addBindValue(bindable(p));
    if (!q.exec())
        throw failed(q.lastError());
    const int affected = q.numRowsAffected();
    q.finish();
    return affected;
}

qint64 Connection::lastInsertId() const
{
    QSqlDatabase db = openDatabase(m_name);
    QSqlQuery q(db);
    runOrThrow(q, QStringLiteral("SELECT last_insert_rowid()"));
    // last_insert_rowid belongs to the connection, so it reports this connection's last insert
    // only, and 0 before any.
    return q.next() ? q.value(0).toLongLong() : 0;
}

void Connection::beginTrans()
{
    // Only one transaction per connection; nested undo points use Savepoint.
    if (m_inTransaction)
        throw Error(QStringLiteral("A transaction is already in progress."));
    QSqlDatabase db = openDatabase(m_name);
    QSqlQuery q(db);
    // IMMEDIATE takes the write lock now (waiting up to the busy timeout), so two stations
    // never both hold a read lock that each needs to upgrade.
    runOrThrow(q, QStringLiteral("BEGIN IMMEDIATE"));
    // The flag is set only once BEGIN has succeeded.
    m_inTransaction = true;
}

void Connection::refuseUnlessMayCommit() const
{
    // m_mayCommit is an optional predicate; when none is set, everything may commit.
    if (m_mayCommit && !m_mayCommit())
        throw Error(QStringLiteral("The wait for this work was given up, so it was not stored."));
}

void Connection::commitTrans()
{
    if (!m_inTransaction)
        throw Error(QStringLiteral("No transaction is active."));
    // When this refuses, the transaction stays open and the flag stays set, so the caller still
    // has to roll back.
    refuseUnlessMayCommit();
    QSqlDatabase db = openDatabase(m_name);
    QSqlQuery q(db);
    runOrThrow(q, QStringLiteral("COMMIT"));
    // Cleared only when COMMIT succeeds; a failed COMMIT such as SQLITE_BUSY leaves the
    // transaction flagged as open.
    m_inTransaction = false;
}

void Connection::rollbackTrans()
{
    if (!m_inTransaction)
        throw Error(QStringLiteral("No transaction is active."));
    // Cleared before ROLLBACK runs, so even a failed rollback or a closed connection leaves no
    // transaction flagged.
    m_inTransaction = false;
    QSqlDatabase db = openDatabase(m_name);
    QSqlQuery q(db);
    runOrThrow(q, QStringLiteral("ROLLBACK"));
}

// --- createDatabase -----------------------------------------------------------------------

Savepoint::Savepoint(Connection &c, const QString &name) : m_c(c), m_name(name)
{
    // SAVEPOINT goes through execute, so outside a transaction it meets the refusal check like any
    // statement; the name is inserted as is and must be a plain SQL identifier.
    m_c.execute(QStringLiteral("SAVEPOINT ") + m_name);
}

Savepoint::~Savepoint()
{
    // An unreleased savepoint is undone when it goes out of scope, exception unwinding included;
    // errors are swallowed because a destructor must not throw.
    if (!m_done) {
        try {
            rollback();
        } catch (const Error &) {
            // The transaction's own rollback takes it back.
        }
    }
}

void Savepoint::release()
{
    m_c.execute(QStringLiteral("RELEASE ") + m_name);
    // Marked done only after RELEASE succeeds, so a failed release is still rolled back by the
    // destructor.
    m_done = true;
}

void Savepoint::rollback()
{
    // Marked done first, so a failure here is not retried by the destructor. ROLLBACK TO leaves
    // the savepoint in place, hence the RELEASE after it.
    m_done = true;
    m_c.execute(QStringLiteral("ROLLBACK TO ") + m_name);
    m_c.execute(QStringLiteral("RELEASE ") + m_name);
}

void createDatabase(const QString &path, const QString &sqlScript)
{
    const QString resolved = paths::resolve(path);
    // Never overwrites: the file must not exist yet, and its folder must.
    if (QFileInfo::exists(resolved))
        throw Error(QStringLiteral("Database '%1' already exists.").arg(path));
    if (!QFileInfo(QFileInfo(resolved).absolutePath()).isDir())
        throw Error(QStringLiteral("The folder of '%1' does not exist.").arg(path));

    const QStringList statements = splitScript(sqlScript);
    // A connection name of its own, so building the file never touches an open Connection.
    const QString name = newConnectionName();
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // A plain path here, without the mode=rw URI, so opening creates the file.
        db.setDatabaseName(resolved);
        if (!db.open()) {
            failure = describe(db.lastError());
        } else {
            QSqlQuery q(db);
            for (const QString &statement : statements) {
                // Stops at the first failing statement and names it by its first line, cut to 80
                // characters.
                if (!q.exec(statement)) {
                    failure = describe(q.lastError()) + QStringLiteral(" (in: ")
                        + statement.section(QLatin1Char('\n'), 0, 0).left(80)
                        + QLatin1Char(')');
                    break;
                }
            }
            q.finish();
        }
        // The query and then the database are released inside the block before removeDatabase, as
        // in openFile.
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!failure.isEmpty()) {
        // On failure the half-built file and its rollback journal are deleted before the error is
        // thrown.
        QFile::remove(resolved);
        QFile::remove(resolved + QStringLiteral("-journal"));
        throw Error(failure);
    }
}

} // namespace vx::db
