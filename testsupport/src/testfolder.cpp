/*
 * Gives each test a fresh program folder in a temporary directory, with app/Posdata and a settings
 * file path. VELTRIX_APP_DIR and VELTRIX_SETTINGS point at it in this process until the object is
 * destroyed. Helpers write, read and check files in it by relative path. environment() hands the
 * same settings to a child program. runProgram starts a built executable and waits until it ends,
 * done() holds or the timeout passes, then kills it if it is still running and reports how it
 * ended.
 */
#include <vx/testfolder.h>

#include <vx/schema.h>
#include <vx/textfile.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QFile>
#include <QFileInfo>

namespace vx::test {

namespace {

const char AppDirVar[] = "VELTRIX_APP_DIR";
const char SettingsVar[] = "VELTRIX_SETTINGS";

void makeParent(const QString &filePath)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    makeParent(path);
    QFile file(path);
    // A file that cannot be opened ends the whole test run through qFatal instead of returning.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("ProgramFolder: cannot write %s", qPrintable(path));
    file.write(bytes);
}

} // namespace

ProgramFolder::ProgramFolder()
{
    if (!m_dir.isValid())
        qFatal("ProgramFolder: cannot create a temporary folder");
    QDir(m_dir.path()).mkpath(QStringLiteral("app/Posdata"));
    QDir(m_dir.path()).mkpath(QStringLiteral("settings"));

    // The earlier values, and whether they were set at all, are kept so the destructor can restore
    // or unset each one exactly.
    m_hadAppDir = qEnvironmentVariableIsSet(AppDirVar);
    m_oldAppDir = qgetenv(AppDirVar);
    m_hadSettings = qEnvironmentVariableIsSet(SettingsVar);
    m_oldSettings = qgetenv(SettingsVar);
    qputenv(AppDirVar, QFile::encodeName(path()));
    qputenv(SettingsVar, QFile::encodeName(settingsPath()));
}

ProgramFolder::~ProgramFolder()
{
    if (m_hadAppDir)
        qputenv(AppDirVar, m_oldAppDir);
    else
        qunsetenv(AppDirVar);
    if (m_hadSettings)
        qputenv(SettingsVar, m_oldSettings);
    else
        qunsetenv(SettingsVar);
}

QString ProgramFolder::path() const
{
    return m_dir.path() + QStringLiteral("/app");
}

QString ProgramFolder::file(const QString &relative) const
{
    // Backslashes become slashes and leading slashes are dropped, so "\Posdata\x.dat" maps to
    // <app>/Posdata/x.dat. An empty or all-slash path gives the app folder itself.
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return rel.isEmpty() ? path() : path() + QLatin1Char('/') + rel;
}

QString ProgramFolder::settingsPath() const
{
    return m_dir.path() + QStringLiteral("/settings/settings.ini");
}

void ProgramFolder::writeLines(const QString &relative, const QStringList &lines) const
{
    QByteArray bytes;
    // Each line goes through vx::text::encode1252 and ends with CR LF, the last line included.
    for (const QString &line : lines)
        bytes += vx::text::encode1252(line) + "\r\n";
    writeFile(file(relative), bytes);
}

void ProgramFolder::writeBytes(const QString &relative, const QByteArray &bytes) const
{
    writeFile(file(relative), bytes);
}

QByteArray ProgramFolder::readBytes(const QString &relative) const
{
    QFile f(file(relative));
    // A missing or unreadable file gives an empty array, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool ProgramFolder::exists(const QString &relative) const
{
    return QFileInfo::exists(file(relative));
}

QString ProgramFolder::createDatabase(const QString &relative, const QString &schemaName) const
{
    const QString target = file(relative);
    makeParent(target);
    vx::schema::createDatabase(target, schemaName);
    return target;
}

QProcessEnvironment ProgramFolder::environment() const
{
    // Starts from this process's whole environment. It then points the program at this folder,
    // marks the run unattended and selects Qt's offscreen platform, so no display is needed.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(AppDirVar), path());
    env.insert(QString::fromLatin1(SettingsVar), settingsPath());
    env.insert(QStringLiteral("VELTRIX_UNATTENDED"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

QString executable(const QString &name)
{
    // Relative names are resolved against VELTRIX_BIN_DIR, a folder fixed at compile time.
    if (QFileInfo(name).isAbsolute())
        return name;
    return QStringLiteral(VELTRIX_BIN_DIR "/") + name;
}

ProgramRun runProgram(const QString &name, QProcessEnvironment env, const QString &failpoint,
                      const std::function<bool()> &done, int timeoutMs, const QStringList &arguments)
{
    ProgramRun run;
    // An empty failpoint removes any inherited VELTRIX_FAILPOINT, so the run has none.
    if (failpoint.isEmpty())
        env.remove(QStringLiteral("VELTRIX_FAILPOINT"));
    else
        env.insert(QStringLiteral("VELTRIX_FAILPOINT"), failpoint);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(executable(name), arguments);
    run.started = p.waitForStarted(10000);
    if (!run.started)
        return run;
    QElapsedTimer clock;
    clock.start();
    // A `done` that serves events may let QProcess see the end first; waitForFinished then
    // gives false, so the state is asked as well.
    const auto ended = [&p](int ms) { return p.waitForFinished(ms) || p.state() == QProcess::NotRunning; };
    // Polls every 25 ms. An ended program counts as finished; otherwise done() is asked. The
    // timeout is checked only once per pass, so it can be overrun by one poll plus the time done()
    // takes.
    for (;;) {
        if (ended(25)) {
            run.finished = true;
            break;
        }
        if (done && done()) {
            // One more look: it may have ended in the meantime.
            run.finished = ended(0);
            run.stoppedWhenDone = !run.finished;
            break;
        }
        if (clock.elapsed() > timeoutMs)
            break;
    }
    // A program still running here, after done() or the timeout, is killed and reaped before its
    // standard error is read.
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(10000);
    }
    run.standardError = QString::fromLocal8Bit(p.readAllStandardError());
    // exitCode is set only for a normal exit; a crash or an unfinished run leaves its default.
    if (run.finished && p.exitStatus() == QProcess::NormalExit)
        run.exitCode = p.exitCode();
    // A crash counts as a kill at a failpoint only if standard error contains the "FAILPOINT "
    // marker.
    run.killedAtFailpoint = run.finished && p.exitStatus() == QProcess::CrashExit
                            && run.standardError.contains(QStringLiteral("FAILPOINT "));
    return run;
}

} // namespace vx::test
