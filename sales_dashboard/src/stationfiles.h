#pragma once
// Reading the files of the stations and of the master station. Their folders are shares
// that may stop answering, so every access to them runs off the window's thread with the
// time-out STATION_TIMEOUT of DASHBOARD_CONFIG.INI; what is read is copied into a work folder
// of this run's own in the program folder, read there, and then moved into place on the
// window's thread (other copies of the program may share the program folder). A share whose
// read timed out is not read again until that read has ended: meanwhile it counts as not
// answering at once, so stalled reads never pile up.
#include "dashstate.h"

#include <QString>
#include <functional>
#include <memory>
#include <vx/offthread.h>
#include <vx/safefile.h>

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
// folder) and waits as `wait` says. A share still busy with a read that timed out (here or
// in a collection) gives TimedOut at once, without a new read. `discard` tidies a result
// nobody took.
template <class T>
vx::OffThreadResult<T> ReadFromShare(DashState &state, const QString &share, std::function<T()> job,
                                     const ShareWait &wait, std::function<void(T &)> discard = {});

// A work folder of the dashboard: vx::files::LockedTempDir, shared between the thread that
// fills it and the one that takes what it holds; removed when the last holder lets it go.
using WorkFolderPtr = std::shared_ptr<vx::files::LockedTempDir>;

// The work folders of the dashboard: station copies in Posdata, the master's open tables
// and the spreadsheet export in the program folder.
inline const QString StationCopyPrefix = QStringLiteral(".stationcopy");
inline const QString OpenTablesPrefix = QStringLiteral("Resdat");
inline const QString ExportPrefix = QStringLiteral(".export");

// Moves the file from over the file to: the old one is removed first, then from is renamed
// with the claim rename of vx::files; when another copy of the program put a file of that
// name there meanwhile, again, ReplaceTries times in all. False with the reason; from stays
// then.
bool ReplaceFile(const QString &from, const QString &to, QString *error);
constexpr int ReplaceTries = 5;
// Removes what a killed run left in the program folder and its Posdata: unlocked work folders
// and temporaries (vx::files), and copies of station databases that an older build left
// beside the local copies.
void RemoveLeftovers(const QString &appDir);

// A station database copied with its rollback journal or write-ahead log, as they stood
// together: the copy is consistent, and SQLite resolves the journal in the copy on opening.
struct DatabaseCopy {
    WorkFolderPtr work;    // holds the copy until it is moved into place
    QString database;      // the copy of the database in work
    bool journal = false;  // database + "-journal" beside it
    bool wal = false;      // database + "-wal" beside it
    QString error;         // why there is no copy
    bool changing = false; // no copy: the station's database changed during every try
};
// How often the copy is made again when the station's database changed meanwhile.
constexpr int DatabaseCopyTries = 3;
// Copies source (a regular file of at most limit bytes) and its -journal or -wal into a new
// work folder beside target (vx::files: a link, FIFO or device is never opened), under
// target's name. The copy is opened and read there, in a folder of this run's own: two
// copies of the program on one program folder never open each other's. When the
// database or its journal changed while they were copied, copies again, DatabaseCopyTries
// times in all. afterCopy, when given, runs after each try's copy, before the check.
DatabaseCopy CopyDatabase(const QString &source, const QString &target, qint64 limit,
                          const std::function<void()> &afterCopy = {});
// Leaves the copy, once it was read and closed, in place of target: first removes any
// -journal, -wal or -shm beside target (they belong to an older copy), then moves the
// database there with what is left of its journal or log. target is never opened by the
// program. False with the reason; the work folder is released in any case.
bool PlaceDatabaseCopy(DatabaseCopy &copy, const QString &target, QString *error);

// Copies the file `relative` ("\Posdata\SalesJournal.txt") below the station's root folder,
// of at most limit bytes, over target (by a temporary name, renamed into place). False with
// the reason when the folder is empty, the file would lie outside it, the station does not
// answer in time, or the copy fails (target then stays as it was).
bool CopyStationFile(DashState &state, const QString &stationFolder, const QString &relative,
                     const QString &target, qint64 limit, const ShareWait &wait, QString *error);

// CopyStationFile for a database: copied with its journal or write-ahead log into a work
// folder beside target (CopyDatabase), *copy; the caller reads it there and then leaves it
// as target (PlaceDatabaseCopy).
bool CopyStationDatabase(DashState &state, const QString &stationFolder, const QString &relative,
                         const QString &target, qint64 limit, const ShareWait &wait, DatabaseCopy *copy,
                         QString *error);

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
