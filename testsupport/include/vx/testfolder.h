#pragma once
// A temporary program folder for tests: Posdata below it, a settings store file of its own,
// and the environment variables VELTRIX_APP_DIR and VELTRIX_SETTINGS pointing at them for
// as long as the object lives (the previous values come back afterwards).
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace vx::test {

class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder &) = delete;
    ProgramFolder &operator=(const ProgramFolder &) = delete;

    QString path() const;                        // the program folder
    QString file(const QString &relative) const; // path() + "/" + relative ("\" or "/")
    QString settingsPath() const;

    // Writes lines with CR LF in Windows-1252; creates missing folders.
    void writeLines(const QString &relative, const QStringList &lines) const;
    void writeBytes(const QString &relative, const QByteArray &bytes) const;
    QByteArray readBytes(const QString &relative) const;
    bool exists(const QString &relative) const;

    // Creates a database at relative (folders made) from schema/<schemaName>.sql.
    QString createDatabase(const QString &relative, const QString &schemaName) const;

    // For starting built executables: VELTRIX_APP_DIR, VELTRIX_SETTINGS,
    // VELTRIX_UNATTENDED=1 and QT_QPA_PLATFORM=offscreen on top of the current environment.
    QProcessEnvironment environment() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldAppDir, m_oldSettings;
    bool m_hadAppDir = false, m_hadSettings = false;
};

// Path of a built executable (build/bin/<name>); an absolute path is taken as it is.
QString executable(const QString &name);

// One run of a built executable.
struct ProgramRun {
    bool started = false;
    bool finished = false;            // ended by itself (an exit or the failpoint)
    bool killedAtFailpoint = false;   // ended at the named failpoint (SIGKILL, "FAILPOINT ...")
    bool stoppedWhenDone = false;     // still running when `done` held, and killed then
    int exitCode = -1;                // when it exited normally
    QString standardError;
};

// Runs `name` with `env` (and VELTRIX_FAILPOINT=failpoint when given) until it ends, until
// `done` (polled every 25 ms) holds, when it is killed, or until timeoutMs, when it is
// killed too (finished and stoppedWhenDone both false).
ProgramRun runProgram(const QString &name, QProcessEnvironment env, const QString &failpoint = {},
                      const std::function<bool()> &done = {}, int timeoutMs = 30000,
                      const QStringList &arguments = {});

} // namespace vx::test
