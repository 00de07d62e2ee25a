/*
 * Keeps the record of web-server runs as lines of process id and kernel start time, and tells a
 * live run from an ended one by comparing that start time with /proc. AliveRuns rewrites the
 * record when runs have ended and removes the file when none is left. AddRun goes through
 * AliveRuns before adding, while RemoveRun edits the record as read. StartedAt and FetchingMessage
 * turn a run's clock ticks into a wall-clock time for the note.
 */
#include "webserverruns.h"

#include <QFile>
#include <QLocale>
#include <QStringList>
#include <unistd.h>

namespace quotes {

namespace {

constexpr qint64 RecordLimit = 64 * 1024;

vx::files::Status writeRuns(const QString &path, const QList<WebServerRun> &runs)
{
    // No runs means no file, so a missing record is read as empty.
    if (runs.isEmpty())
        return vx::files::removeFile(path);
    QByteArray bytes;
    for (const WebServerRun &r : runs)
        bytes += QByteArray::number(r.processId) + ' ' + QByteArray::number(r.startTime) + "\r\n";
    return vx::files::writeFile(path, bytes);
}

// The kernel's boot time (seconds since the epoch); -1 when unknown.
qint64 bootTime()
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : stat.read(64 * 1024).split('\n')) {
        if (line.startsWith("btime ")) {
            bool ok = false;
            const qint64 seconds = line.mid(6).trimmed().toLongLong(&ok);
            return ok ? seconds : -1;
        }
    }
    return -1;
}

} // namespace

qint64 ProcessStartTime(qint64 processId)
{
    if (processId <= 0)
        return -1;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.read(4096);
    // "pid (name) state ppid ...": the name may hold blanks and brackets, so the fields are
    // counted from the last ')'. The state is field 3, the start time field 22.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return -1;
    // Example: after the last ')' of "123 (a b) S 1 ..." come "S", "1", and so on; index 0 is
    // field 3 and index 19 is field 22.
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    // Zombie and dead processes give -1, so a run that has ended but is not yet reaped counts as
    // gone.
    if (fields.size() < 20 || fields.at(0) == "Z" || fields.at(0) == "X")
        return -1;
    bool ok = false;
    const qint64 start = fields.at(19).toLongLong(&ok);
    return ok ? start : -1;
}

WebServerRun RunOf(qint64 processId)
{
    const qint64 start = ProcessStartTime(processId);
    return start < 0 ? WebServerRun{} : WebServerRun{processId, start};
}

QList<WebServerRun> ReadRuns(const QString &path)
{
    QList<WebServerRun> runs;
    const vx::files::ReadResult read = vx::files::readFile(path, RecordLimit);
    if (!read)
        return runs;
    for (const QByteArray &line : read.bytes.split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        bool pidOk = false, startOk = false;
        const WebServerRun run{parts.value(0).toLongLong(&pidOk), parts.value(1).toLongLong(&startOk)};
        if (parts.size() == 2 && pidOk && startOk && run.processId > 0)
            runs.append(run);
    }
    return runs;
}

QList<WebServerRun> AliveRuns(const QString &path)
{
    if (!vx::files::entryExists(path))
        return {};
    const QList<WebServerRun> runs = ReadRuns(path);
    QList<WebServerRun> alive;
    for (const WebServerRun &r : runs) {
        // A pid reused by another program has another start time, so its run is dropped.
        if (ProcessStartTime(r.processId) == r.startTime)
            alive.append(r);
    }
    // The file is rewritten only when something was dropped or no valid run was read; an empty
    // alive list then removes it.
    if (alive.size() != runs.size() || runs.isEmpty())
        writeRuns(path, alive);
    return alive;
}

QDateTime StartedAt(const WebServerRun &run)
{
    const qint64 boot = bootTime();
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (boot < 0 || ticks <= 0 || run.startTime < 0)
        return {};
    // Example: boot at 1,000,000 s and a start of 250 ticks at 100 ticks per second give
    // 1,000,002,500 ms since the epoch.
    return QDateTime::fromMSecsSinceEpoch(boot * 1000 + run.startTime * 1000 / ticks);
}

QString FetchingMessage(const QList<WebServerRun> &runs)
{
    QStringList named;
    for (const WebServerRun &r : runs) {
        if (r.processId <= 0)
            continue;
        const QDateTime started = StartedAt(r);
        named << QStringLiteral("process %1, running since %2")
                     .arg(r.processId)
                     .arg(started.isValid()
                              ? QLocale::system().toString(started, QStringLiteral("dd MMM yyyy HH:mm:ss"))
                              : QStringLiteral("an unknown time"));
    }
    const QString who = named.isEmpty() ? QString() : QStringLiteral(" (") + named.join(QStringLiteral("; ")) + ')';
    return QStringLiteral("The web server program%1 is fetching the documents. Please wait.").arg(who);
}

vx::files::Status AddRun(const QString &path, const WebServerRun &run)
{
    QList<WebServerRun> runs = AliveRuns(path);
    if (!runs.contains(run))
        runs.append(run);
    return writeRuns(path, runs);
}

vx::files::Status RemoveRun(const QString &path, const WebServerRun &run)
{
    QList<WebServerRun> runs = ReadRuns(path);
    // When the run is not in the record, the file is left as it is and a default Status is
    // returned.
    if (!runs.removeAll(run))
        return {};
    return writeRuns(path, runs);
}

} // namespace quotes
