#pragma once
// Web-server runs that a Check started and that may outlive the copy of the program that
// started them (Close ends the program while the run goes on writing documents). Each run is
// kept in program folder + "\WEBSERVER.RUN" as one line "<process id> <start time>", the
// start time being the kernel's (clock ticks since boot), so a process id used again by
// another program is not taken for the run. While a run of the record is alive, no copy lists
// the documents.
#include <QDateTime>
#include <QList>
#include <QString>
#include <vx/safefile.h>

namespace quotes {

inline const QString WebServerRunFile = QStringLiteral("WEBSERVER.RUN");

struct WebServerRun {
    qint64 processId = 0;
    qint64 startTime = 0;
    bool operator==(const WebServerRun &) const = default;
};

// The running process's start time; -1 when there is no such process (or it has ended and
// only waits to be reaped).
qint64 ProcessStartTime(qint64 processId);

// The run of a process now; none (processId 0) when it does not run.
WebServerRun RunOf(qint64 processId);

// The runs of the record (path: the record file); lines that are no run are skipped.
QList<WebServerRun> ReadRuns(const QString &path);

// The runs of the record that are still alive. Ended runs are dropped from the record (the
// record goes when none is left).
QList<WebServerRun> AliveRuns(const QString &path);

// When the run started, by the wall clock; invalid when the kernel's boot time is unknown.
QDateTime StartedAt(const WebServerRun &run);

// The note that the web-server program is fetching, naming each run's process id and since
// when it runs (runs with no process id yet are left out).
QString FetchingMessage(const QList<WebServerRun> &runs);

// Adds the run to the record, or removes it.
vx::files::Status AddRun(const QString &path, const WebServerRun &run);
vx::files::Status RemoveRun(const QString &path, const WebServerRun &run);

} // namespace quotes
