#pragma once
// Reading the files of the stations and of the master station. Their folders are shares
// that may stop answering, so every access to them runs off the window's thread with the
// time-out STATION_TIMEOUT of DASHBOARD_CONFIG.INI; what is read is copied into a temporary
// file in the program folder and moved into place on the window's thread. A share whose
// read timed out is not read again until that read has ended: meanwhile it counts as not
// answering at once, so stalled reads never pile up.
#include "dashstate.h"

#include <QString>
#include <functional>
#include <vx/offthread.h>

class QObject;

namespace dash {

constexpr int DefaultStationTimeoutSeconds = 10;

// Section GENERAL, key STATION_TIMEOUT of DASHBOARD_CONFIG.INI: whole seconds from 1 to
// 3600; a missing key or any other value gives 10. In milliseconds.
int StationTimeoutMs(const QString &dashboardIniPath);

// How long a share may take and when to stop waiting for it.
struct ShareWait {
    int timeoutMs = DefaultStationTimeoutSeconds * 1000;
    const QObject *context = nullptr;   // the wait gives up when it is destroyed
};

// Runs job off the window's thread for the share `share` (a station's or the master's root
// folder) and waits as `wait` says. A share still busy with a read that timed out gives
// TimedOut at once, without a new read. `discard` tidies a result nobody took.
template <class T>
vx::OffThreadResult<T> ReadFromShare(DashState &state, const QString &share, std::function<T()> job,
                                     const ShareWait &wait, std::function<void(T &)> discard = {});

// Copies the regular file `source` of at most limit bytes into a new temporary file beside
// `target` (vx::files::copyFile: a symbolic link, FIFO, device or folder is refused
// unopened). Its path, or "" with the reason.
QString CopyToTemporary(const QString &source, const QString &target, qint64 limit, QString *error);
// Moves the temporary file over target, replacing it; on failure the temporary file is
// removed and target stays as it was. False with the reason.
bool MoveIntoPlace(const QString &temporary, const QString &target, QString *error);

// Copies the file `relative` ("\Posdata\SalesJournal.txt") below the station's root folder,
// of at most limit bytes, over target. False with the reason when the folder is empty, the
// file would lie outside it, the station does not answer in time, or the copy fails (target
// then stays as it was).
bool CopyStationFile(DashState &state, const QString &stationFolder, const QString &relative,
                     const QString &target, qint64 limit, const ShareWait &wait, QString *error);

// The most the dashboard copies of a station's files: a day's totals database, the day's
// journal, and the sales database of the void report (an Access database holds 2 GB).
constexpr qint64 DayDatabaseLimit = 256LL << 20;
constexpr qint64 JournalLimit = 64LL << 20;
constexpr qint64 SalesDatabaseLimit = 2LL << 30;
// A file of the master's open tables.
constexpr qint64 OpenTableFileLimit = 16LL << 20;

// The text of a share that did not answer in time.
QString NoAnswerText(const QString &share, int timeoutMs);

// ---- implementation ----
template <class T>
vx::OffThreadResult<T> ReadFromShare(DashState &state, const QString &share, std::function<T()> job,
                                     const ShareWait &wait, std::function<void(T &)> discard)
{
    return state.Shares.run<T>(share, std::move(job), wait.timeoutMs, wait.context, std::move(discard));
}

} // namespace dash
