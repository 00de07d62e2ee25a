/*
 * Takes files from station shares. A single file, or a database with its journal and log, is
 * copied off the window's thread into a locked work folder beside the target, then moved into
 * place with ReplaceFile. copyFromStation bounds each read by the station time-out and passes a
 * result that arrives too late to a discard step. A database copy goes through PlaceDatabaseCopy,
 * which also releases its work folder. RemoveLeftovers clears what a killed run left behind.
 */
#include "stationfiles.h"

#include "dashstate.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <vx/failpoint.h>
#include <vx/ini.h>
#include <vx/paths.h>
#include <vx/safefile.h>

namespace dash {

int StationTimeoutMs(const QString &dashboardIniPath)
{
    const QString text = vx::ReadINI(dashboardIniPath, QStringLiteral("GENERAL"), QStringLiteral("STATION_TIMEOUT"),
                                     QString::number(DefaultStationTimeoutSeconds));
    bool ok = false;
    const int seconds = text.trimmed().toInt(&ok);
    // Example: a STATION_TIMEOUT of " 90 " gives 90000. A value of 0 or 4000, text that is not a
    // number, or a missing key falls back to DefaultStationTimeoutSeconds.
    return (ok && seconds >= 1 && seconds <= 3600 ? seconds : DefaultStationTimeoutSeconds) * 1000;
}

QString NoAnswerText(const QString &share, int timeoutMs)
{
    // Rounds up to whole seconds: 1500 ms reads as 2 seconds, and 30000 ms as 30.
    return QStringLiteral("%1 did not answer within %2 seconds.").arg(share).arg((timeoutMs + 999) / 1000);
}

namespace {

constexpr qint64 StaleUnlockedAgeSeconds = 60;

// The database with its rollback journal and write-ahead log, as the file system shows them.
struct DatabaseStamp {
    vx::files::Stamp database, journal, wal;
    bool operator==(const DatabaseStamp &) const = default;
};

DatabaseStamp databaseStamp(const QString &database)
{
    using vx::files::Follow;
    // Links are followed, so a database reached through a link is judged by changes to its target.
    return {vx::files::stampOf(database, Follow::Yes), vx::files::stampOf(database + QStringLiteral("-journal"), Follow::Yes),
            vx::files::stampOf(database + QStringLiteral("-wal"), Follow::Yes)};
}

// These are only removed at the target before a copy is placed; -shm is never copied.
const char *const Sidecars[] = {"-journal", "-wal", "-shm"};

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

// Removes the file path names (vx::files::removeFile: one that is not there counts as
// removed); false with the reason.
bool removed(const QString &path, QString *error)
{
    const vx::files::Status status = vx::files::removeFile(path);
    // A Status converts to true on success, so the reason is built only for a failure.
    return status || fail(error, QStringLiteral("%1 cannot be removed: %2").arg(path, status.text()));
}

// Why copying source failed.
QString copyFailure(const QString &source, const vx::files::Status &status, qint64 limit)
{
    // A missing source gets its own wording; other failures use the status text, which is given
    // the size limit.
    return status.failure == vx::files::Failure::Missing ? QStringLiteral("File not found: %1").arg(source)
                                                         : QStringLiteral("%1: %2").arg(source, status.text(limit));
}

} // namespace

bool ReplaceFile(const QString &from, const QString &to, QString *error)
{
    vx::files::Status moved;
    // Another copy of the program may put its own file there between the removal and the
    // rename: that one is removed in turn.
    for (int attempt = 0; attempt < ReplaceTries; ++attempt) {
        if (!removed(to, error))
            return false;
        moved = vx::files::renameNoReplace(from, to);
        // Any failure other than Exists ends the loop at once. If every try meets Exists, moved
        // still holds that failure and its text becomes the error.
        if (moved.failure != vx::files::Failure::Exists)
            break;
    }
    if (!moved && error)
        *error = QStringLiteral("%1: %2").arg(to, moved.text());
    return bool(moved);
}

void RemoveLeftovers(const QString &appDir)
{
    const QString posdata = vx::paths::join(appDir, QStringLiteral("\\Posdata"));
    vx::files::removeStaleTempDirs(posdata, StationCopyPrefix);
    vx::files::removeStaleTempDirs(appDir, OpenTablesPrefix);
    vx::files::removeStaleTempDirs(appDir, ExportPrefix);
    vx::files::removeStaleTemporaries(posdata);
    vx::files::removeStaleTemporaries(appDir);
    // Copies an older build made beside the local copies: SalesDashboard<id>.mdb.<random>.copy.
    static const QRegularExpression oldCopy(QStringLiteral("^SalesDashboard[0-9]+\\.mdb\\.[0-9a-z]+\\.copy$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Example: a matching file modified 90 seconds ago is removed, while one modified 30 seconds
    // ago is kept; links are never removed.
    const QFileInfoList files = QDir(posdata).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &f : files)
        if (!f.isSymLink() && oldCopy.match(f.fileName()).hasMatch()
            && f.lastModified().secsTo(QDateTime::currentDateTime()) > StaleUnlockedAgeSeconds)
            vx::files::removeFile(f.absoluteFilePath());
}

DatabaseCopy CopyDatabase(const QString &source, const QString &target, qint64 limit,
                          const std::function<void()> &afterCopy)
{
    DatabaseCopy copy;
    copy.work = std::make_shared<vx::files::LockedTempDir>(QFileInfo(target).absolutePath(), StationCopyPrefix);
    // The work folder lies in the target's folder. If it cannot be made, the copy carries only the
    // error.
    if (!copy.work->isValid()) {
        copy.error = copy.work->status().text();
        copy.work.reset();
        return copy;
    }
    const QString database = copy.work->filePath(QFileInfo(target).fileName());
    for (int attempt = 0; attempt < DatabaseCopyTries; ++attempt) {
        // The stamps taken before and after each try show whether the station wrote to the
        // database meanwhile. The sidecars that existed before decide which ones are copied.
        const DatabaseStamp before = databaseStamp(source);
        copy.journal = before.journal.exists();
        copy.wal = before.wal.exists();
        vx::files::Status copied = vx::files::copyFile(source, database, limit);
        if (copied && copy.journal)
            copied = vx::files::copyFile(source + QStringLiteral("-journal"), database + QStringLiteral("-journal"), limit);
        if (copied && copy.wal)
            copied = vx::files::copyFile(source + QStringLiteral("-wal"), database + QStringLiteral("-wal"), limit);
        // afterCopy runs between the copy and the second stamp, whatever the copy's outcome.
        if (afterCopy)
            afterCopy();
        const bool changed = !(databaseStamp(source) == before);
        // A Missing failure is retried only when the stamps changed, as with a journal that
        // vanished mid-copy. Any other failure, or a missing file without a change, ends the copy.
        if (!copied && !(changed && copied.failure == vx::files::Failure::Missing)) {
            copy.error = copyFailure(source, copied, limit);
            copy.work.reset();
            return copy;
        }
        // Success needs both a clean copy and unchanged stamps; a clean copy of a database that
        // changed meanwhile is tried again.
        if (copied && !changed) {
            vx::failpoint("tillview.station-copied");
            copy.database = database;
            return copy;
        }
        // A journal of this try must not pass for the next one's.
        for (const char *sidecar : {"-journal", "-wal"})
            vx::files::removeFile(database + QLatin1String(sidecar));
    }
    // changing tells the caller that every try saw a change, as opposed to a copy failure.
    copy.changing = true;
    copy.error = QStringLiteral("%1 changed while it was copied, %2 times.").arg(source).arg(DatabaseCopyTries);
    copy.work.reset();
    return copy;
}

bool PlaceDatabaseCopy(DatabaseCopy &copy, const QString &target, QString *error)
{
    const WorkFolderPtr work = std::move(copy.work);   // released on every way out
    // A failed copy passes its own error on; the work folder is still released, because work
    // already holds it.
    if (!work || copy.database.isEmpty()) {
        if (error)
            *error = copy.error;
        return false;
    }
    // The target's old journal, log and shared-memory files go first, so the placed database never
    // sits beside the old database's files.
    for (const char *sidecar : Sidecars)
        if (!removed(target + QLatin1String(sidecar), error))
            return false;
    if (!ReplaceFile(copy.database, target, error))
        return false;
    // What opening the copy left of its journal or log goes with it.
    for (const char *sidecar : {"-journal", "-wal"})
        if (vx::files::entryExists(copy.database + QLatin1String(sidecar))
            && !ReplaceFile(copy.database + QLatin1String(sidecar), target + QLatin1String(sidecar), error))
            return false;
    return true;
}

namespace {

// Runs copy(source) off the window's thread for the file `relative` below the station's root
// folder. False with the reason when the folder is empty, the file would lie outside it, or
// the station does not answer in time; else *result holds what copy gave. `discard` tidies a
// result nobody took.
template <class T>
bool copyFromStation(DashState &state, const QString &stationFolder, const QString &relative, const ShareWait &wait,
                     std::function<T(const QString &source)> copy, std::function<void(T &)> discard, T *result,
                     QString *error)
{
    // An empty folder is rejected before any thread is started.
    if (stationFolder.trimmed().isEmpty())
        return fail(error, QStringLiteral("The station has no folder in the station list."));
    struct Copied {
        QString outside;   // why the file cannot be taken: it lies outside the folder
        T value;
    };
    vx::OffThreadResult<Copied> copied = ReadFromShare<Copied>(
        state, stationFolder,
        [stationFolder, relative, copy = std::move(copy)] {
            Copied c;
            const QString source = vx::paths::join(stationFolder, relative);
            // The check runs on the joined path, so a relative path leading out of the folder is
            // refused before copy runs.
            if (vx::paths::isInside(stationFolder, source))
                c.value = copy(source);
            else
                c.outside = QStringLiteral("%1 does not lie inside the station folder %2.").arg(source, stationFolder);
            return c;
        },
        wait, [discard = std::move(discard)](Copied &late) {
            if (discard)
                discard(late.value);
        });
    // A result that arrives after the wait gave up goes to the discard step instead of the caller.
    if (!copied.done())
        return fail(error, NoAnswerText(stationFolder, wait.timeoutMs));
    if (!copied.value.outside.isEmpty())
        return fail(error, copied.value.outside);
    *result = std::move(copied.value.value);
    return true;
}

} // namespace

bool CopyStationFile(DashState &state, const QString &stationFolder, const QString &relative,
                     const QString &target, qint64 limit, const ShareWait &wait, QString *error)
{
    // There are two kinds of failure: copyFromStation's (no folder, outside the folder, no answer)
    // and the file copy's own, carried back as this text.
    QString failure;   // why the copy failed; empty after a success
    if (!copyFromStation<QString>(
            state, stationFolder, relative, wait,
            [target, limit](const QString &source) {
                const vx::files::Status status = vx::files::copyFile(source, target, limit);
                return status ? QString() : copyFailure(source, status, limit);
            },
            {}, &failure, error))
        return false;
    return failure.isEmpty() || fail(error, failure);
}

bool CopyStationDatabase(DashState &state, const QString &stationFolder, const QString &relative,
                         const QString &target, qint64 limit, const ShareWait &wait, DatabaseCopy *copy,
                         QString *error)
{
    DatabaseCopy copied;
    if (!copyFromStation<DatabaseCopy>(
            state, stationFolder, relative, wait,
            [target, limit](const QString &source) { return CopyDatabase(source, target, limit); },
            [](DatabaseCopy &late) { late.work.reset(); }, &copied, error))
        return false;
    // CopyDatabase reports its failures through copy.error, which is passed on.
    if (!copied.work || copied.database.isEmpty())
        return fail(error, copied.error);
    *copy = std::move(copied);
    return true;
}

} // namespace dash
