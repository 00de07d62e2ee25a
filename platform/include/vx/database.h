#pragma once
// An ADO-like layer over SQLite (QtSql): Connection, Recordset and Transaction.
// - A connection opens an existing database file only; a missing file is an error.
// - Statements take bound parameters only ("?" placeholders).
// - A recordset is read whole into memory (client-side cursor): the rows are read forward
//   once, straight into one compact copy (numbers as they are, texts and blobs as their
//   bytes); a value becomes a QVariant when it is asked for.
// - Yes/No values: bool parameters are bound as -1 / 0; read as nonzero = true.
// - Other parameters: QDate as "YYYY-MM-DD", QTime as "HH:MM:SS", QDateTime as
//   "YYYY-MM-DD HH:MM:SS"; an invalid QVariant binds Null, a null QString binds "".
// - Error descriptions are SQLite's own messages.
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vx::db {

// A database error; description() is the text shown to users after "Error ".
class Error : public std::runtime_error {
public:
    explicit Error(const QString &description, int code = 0);
    const QString &description() const { return m_description; }
    // The engine's primary result code (SQLITE_FULL, ...); 0 for an error of this layer.
    int code() const { return m_code; }
    // The statement's values were refused (a constraint, a type mismatch, a value too big or
    // out of range): the input's fault.
    bool isDataError() const;
    // The database cannot be written or read now (busy, locked, read-only, disk full, I/O
    // error, cannot open its journal, out of memory): not the input's fault; the same work may
    // succeed later.
    bool isCondition() const;
    // Another connection holds a lock this work needs (busy or locked).
    bool isBusy() const;
private:
    QString m_description;
    int m_code = 0;
};

// Parses an ADO-style connection text ("Provider=...;Data Source= <path>;Jet OLEDB:Database
// Password=...;..."). Keys are matched without regard to case; values are trimmed.
struct ConnectionText {
    QString dataSource;
    QString password;
    static ConnectionText parse(const QString &text);
};

class Recordset {
public:
    Recordset() = default;
    Recordset(QStringList columns, std::vector<QVariantList> rows);

    bool isOpen() const { return m_open; }
    void close();

    int recordCount() const { return m_rowCount; }
    bool eof() const { return !m_open || m_pos >= m_rowCount; }
    bool bof() const { return !m_open || m_pos < 0 || m_rowCount == 0; }
    void moveFirst() { m_pos = 0; }
    void moveNext() { ++m_pos; }
    int position() const { return m_pos; }
    void move(int row) { m_pos = row; }

    int fieldCount() const { return int(m_columns.size()); }
    QString fieldName(int index) const { return m_columns.value(index); }
    int fieldIndex(const QString &name) const;   // -1 when missing; case-insensitive

    // Current row's value; throws Error when there is no current row or no such field.
    QVariant value(const QString &name) const;
    QVariant value(int index) const;
    bool isNull(const QString &name) const;
    // Null reads as "" / 0 / false.
    QString text(const QString &name) const;
    QString text(int index) const;
    qint64 integer(const QString &name) const;
    double number(const QString &name) const;
    bool yesNo(const QString &name) const;
    bool yesNo(int index) const;

private:
    friend class RecordsetBuilder;
    struct Rows;   // the values as read, shared by copies of the recordset

    QStringList m_columns;
    std::shared_ptr<const Rows> m_rows;
    int m_rowCount = 0;
    int m_pos = 0;
    bool m_open = false;
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens the file that the connection text names; throws Error when the file is missing
    // or cannot be opened as a database. The password is accepted and never logged.
    void open(const QString &connectionText);
    void openFile(const QString &path);
    bool isOpen() const;
    void close();
    QString filePath() const;

    // Runs a query; the whole result is read into the recordset. One statement only.
    Recordset query(const QString &sql, const QVariantList &params = {});
    // Runs a statement; returns the number of rows affected.
    int execute(const QString &sql, const QVariantList &params = {});
    // Id of the row inserted last on this connection.
    qint64 lastInsertId() const;

    // BEGIN IMMEDIATE (the write lock is taken at once); one level, no nesting.
    // close() rolls back a transaction still open.
    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const { return m_inTransaction; }
    // Asked before each commit, and before each statement run outside a transaction (which
    // commits itself): false refuses it with an Error, and a transaction stays open for its
    // owner to roll back. For work off the window's thread whose waiter may give up: a commit
    // that comes after that is not made.
    void setCommitGate(std::function<bool()> mayCommit) { m_mayCommit = std::move(mayCommit); }

    // Busy timeout in milliseconds applied on open (two stations share one file).
    static constexpr int BusyTimeoutMs = 5000;
    // How long the engine waits for a lock held elsewhere, from the next open on (and at once
    // when open), in place of BusyTimeoutMs; 0 fails at once. A caller that must keep its
    // windows answering waits in short tries of its own.
    void setBusyTimeout(int ms);

private:
    QString m_name;
    QString m_path;
    int m_busyTimeoutMs = BusyTimeoutMs;
    bool m_inTransaction = false;
    std::function<bool()> m_mayCommit;
    void refuseUnlessMayCommit() const;
    static QVariant bindable(const QVariant &v);
};

// Rolls back unless commit() was called.
class Transaction {
public:
    explicit Transaction(Connection &c) : m_c(c) { m_c.beginTrans(); }
    ~Transaction() { if (!m_done) { try { m_c.rollbackTrans(); } catch (...) {} } }
    void commit() { m_c.commitTrans(); m_done = true; }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
private:
    Connection &m_c;
    bool m_done = false;
};

// A savepoint inside the connection's transaction: rolled back to and released on every way
// out unless released. Its name is the caller's (a plain identifier).
class Savepoint {
public:
    Savepoint(Connection &c, const QString &name);
    ~Savepoint();
    void release();
    void rollback();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;
private:
    Connection &m_c;
    QString m_name;
    bool m_done = false;
};

// Runs every statement of an SQL script (statements separated by ";" at line ends;
// "--" comments ignored) on a new database file, which must not exist yet. Throws Error
// when the file exists or a statement fails; a half-made file is removed.
void createDatabase(const QString &path, const QString &sqlScript);

// The statements of an SQL script: "--" comments outside quoted text are dropped, and a
// statement ends with a line whose last non-blank character is ";".
QStringList splitScript(const QString &script);

} // namespace vx::db
