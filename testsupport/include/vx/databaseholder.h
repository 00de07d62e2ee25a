#pragma once
// Another program that holds a database's write lock: the sqlite3 shell in a transaction of
// its own, as the POS holds its files while it posts. The constructor returns once the lock
// is held; the shell keeps it holdMs, runs `sql` and commits. With `exclusive` it holds the
// file's exclusive lock, which keeps readers out too (a file in a rollback-journal mode).
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vx::test {

class DatabaseHolder {
public:
    DatabaseHolder(const QString &database, int holdMs, const QByteArray &sql = {}, bool exclusive = false);
    ~DatabaseHolder();   // kills a shell still running
    DatabaseHolder(const DatabaseHolder &) = delete;
    DatabaseHolder &operator=(const DatabaseHolder &) = delete;

    bool holding() const { return m_holding; }   // the lock was taken
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Waits for the shell to end; true when it committed without an error.
    bool finish(int timeoutMs = 30000);
    QByteArray errors() { return m_errors += m_process.readAllStandardError(); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_errors;
    bool m_holding = false;
};

} // namespace vx::test
