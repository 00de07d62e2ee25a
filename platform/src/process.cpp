#include "vx/process.h"

#include "vx/offthread.h"

#include "vx/paths.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <memory>

namespace vx::process {

namespace {

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// Where a program name points: a name with a folder part is resolved as a path (relative
// ones below the program folder), a bare name is looked for in the program folder, then on
// PATH; both also without a ".exe" ending when the name with it is missing. Empty when
// nothing is found.
QString locateProgram(const QString &program)
{
    if (program.contains(QLatin1Char('/')) || program.contains(QLatin1Char('\\'))) {
        const QString path = paths::resolve(program);
        if (!QFileInfo::exists(path) && program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
            const QString bare = paths::resolve(program.chopped(4));
            if (isExecutableFile(bare))
                return bare;
        }
        return path;
    }

    QStringList names{program};
    if (program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) && program.size() > 4)
        names.append(program.chopped(4));

    for (const QString &name : names) {
        const QString local = paths::join(paths::appDir(), name);
        if (isExecutableFile(local))
            return local;
    }
    for (const QString &name : names) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    // A file that is there but cannot be run: let the start say why.
    const QString local = paths::join(paths::appDir(), program);
    return QFileInfo(local).isFile() ? local : QString();
}

} // namespace

QStringList splitCommandLine(const QString &commandLine)
{
    QStringList args;
    QString current;
    bool inQuotes = false;
    bool hasArg = false;   // so that "" gives an empty argument
    for (const QChar c : commandLine) {
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            hasArg = true;
        } else if (!inQuotes && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (hasArg) {
                args.append(current);
                current.clear();
                hasArg = false;
            }
        } else {
            current += c;
            hasArg = true;
        }
    }
    if (hasArg)
        args.append(current);
    return args;
}

Result runAndWait(const QString &commandLine, WindowStyle style, int pollMs,
                  const std::function<bool()> &stopWaiting)
{
    Q_UNUSED(style);   // no windows to style here
    Result result;
    QStringList args = splitCommandLine(commandLine);
    if (args.isEmpty()) {
        result.error = QStringLiteral("Cannot start a program: the command line is empty");
        return result;
    }
    const QString program = args.takeFirst();
    const QString located = locateProgram(program);
    if (located.isEmpty()) {
        result.error = QStringLiteral("Cannot start \"%1\": not found in the program folder "
                                      "or on PATH").arg(program);
        return result;
    }

    // Owned here while waited for; left behind, never destroyed, when the wait is given up,
    // since destroying it would kill the program.
    auto proc = std::make_unique<QProcess>();
    proc->setProcessChannelMode(QProcess::ForwardedChannels);
    proc->setStandardInputFile(QProcess::nullDevice());
    proc->start(located, args);
    if (!proc->waitForStarted(-1)) {
        result.error = QStringLiteral("Cannot start \"%1\": %2").arg(program, proc->errorString());
        return result;
    }
    result.started = true;

    bool stopped = false;
    const Waited waited = serveEventsUntil(
        [&] {
            if (stopWaiting && stopWaiting()) {
                stopped = true;
                return true;
            }
            return proc->state() == QProcess::NotRunning || proc->waitForFinished(0);
        },
        -1, nullptr, pollMs);
    if (stopped || waited != Waited::Done) {
        // Given up (or the application is quitting): the program runs on to its own end.
        result.stillRunning = true;
        proc.release();
        return result;
    }
    if (proc->exitStatus() == QProcess::CrashExit) {
        result.exitCode = -1;
        result.error = QStringLiteral("\"%1\" ended abnormally: %2").arg(program,
                                                                        proc->errorString());
    } else {
        result.exitCode = proc->exitCode();
    }
    return result;
}

bool shellOpen(const QString &path)
{
    const QString resolved = paths::resolve(path);
    if (!QFileInfo::exists(resolved))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(resolved));
}

} // namespace vx::process
