#include "stationfiles.h"

#include "dashstate.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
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
    return (ok && seconds >= 1 && seconds <= 3600 ? seconds : DefaultStationTimeoutSeconds) * 1000;
}

QString NoAnswerText(const QString &share, int timeoutMs)
{
    return QStringLiteral("%1 did not answer within %2 seconds.").arg(share).arg((timeoutMs + 999) / 1000);
}

namespace {

constexpr qint64 StaleUnlockedAgeSeconds = 60;

// What identifies a file's content for the copy: gone, or its inode, size and change times.
struct Stamp {
    bool exists = false;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    bool operator==(const Stamp &) const = default;
};

Stamp stampOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, quint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

struct DatabaseStamp {
    Stamp database, journal, wal;
    bool operator==(const DatabaseStamp &) const = default;
};

DatabaseStamp databaseStamp(const QString &database)
{
    return {stampOf(database), stampOf(database + QStringLiteral("-journal")), stampOf(database + QStringLiteral("-wal"))};
}

const char *const Sidecars[] = {"-journal", "-wal", "-shm"};

// Removes a file; one that is not there is no failure.
bool removeFile(const QString &path, QString *error)
{
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return true;
    if (error)
        *error = QStringLiteral("%1 cannot be removed: %2").arg(path, vx::files::Status::fromErrno(errno).text());
    return false;
}

// Why copying source failed.
QString copyFailure(const QString &source, const vx::files::Status &status, qint64 limit)
{
    return status.failure == vx::files::Failure::Missing ? QStringLiteral("File not found: %1").arg(source)
                                                         : QStringLiteral("%1: %2").arg(source, status.text(limit));
}

} // namespace

bool ReplaceFile(const QString &from, const QString &to, QString *error)
{
    if (!removeFile(to, error))
        return false;
    const vx::files::Status moved = vx::files::renameNoReplace(from, to);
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
    const QFileInfoList files = QDir(posdata).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &f : files)
        if (!f.isSymLink() && oldCopy.match(f.fileName()).hasMatch()
            && f.lastModified().secsTo(QDateTime::currentDateTime()) > StaleUnlockedAgeSeconds)
            QFile::remove(f.absoluteFilePath());
}

DatabaseCopy CopyDatabase(const QString &source, const QString &target, qint64 limit,
                          const std::function<void()> &afterCopy)
{
    DatabaseCopy copy;
    copy.work = std::make_shared<vx::files::LockedTempDir>(QFileInfo(target).absolutePath(), StationCopyPrefix);
    if (!copy.work->isValid()) {
        copy.error = copy.work->status().text();
        copy.work.reset();
        return copy;
    }
    const QString database = copy.work->filePath(QFileInfo(target).fileName());
    for (int attempt = 0; attempt < DatabaseCopyTries; ++attempt) {
        const DatabaseStamp before = databaseStamp(source);
        copy.journal = before.journal.exists;
        copy.wal = before.wal.exists;
        vx::files::Status copied = vx::files::copyFile(source, database, limit);
        if (copied && copy.journal)
            copied = vx::files::copyFile(source + QStringLiteral("-journal"), database + QStringLiteral("-journal"), limit);
        if (copied && copy.wal)
            copied = vx::files::copyFile(source + QStringLiteral("-wal"), database + QStringLiteral("-wal"), limit);
        if (afterCopy)
            afterCopy();
        const bool changed = !(databaseStamp(source) == before);
        if (!copied && !(changed && copied.failure == vx::files::Failure::Missing)) {
            copy.error = copyFailure(source, copied, limit);
            copy.work.reset();
            return copy;
        }
        if (copied && !changed) {
            vx::failpoint("tillview.station-copied");
            copy.database = database;
            return copy;
        }
        // A journal of this try must not pass for the next one's.
        for (const char *sidecar : {"-journal", "-wal"})
            ::unlink(QFile::encodeName(database + QLatin1String(sidecar)).constData());
    }
    copy.changing = true;
    copy.error = QStringLiteral("%1 changed while it was copied, %2 times.").arg(source).arg(DatabaseCopyTries);
    copy.work.reset();
    return copy;
}

bool PlaceDatabaseCopy(DatabaseCopy &copy, const QString &target, QString *error)
{
    const WorkFolderPtr work = std::move(copy.work);   // released on every way out
    if (!work || copy.database.isEmpty()) {
        if (error)
            *error = copy.error;
        return false;
    }
    for (const char *sidecar : Sidecars)
        if (!removeFile(target + QLatin1String(sidecar), error))
            return false;
    if (!ReplaceFile(copy.database, target, error))
        return false;
    if (copy.journal && !ReplaceFile(copy.database + QStringLiteral("-journal"), target + QStringLiteral("-journal"), error))
        return false;
    if (copy.wal && !ReplaceFile(copy.database + QStringLiteral("-wal"), target + QStringLiteral("-wal"), error))
        return false;
    return true;
}

namespace {

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

// Runs copy(source) off the window's thread for the file `relative` below the station's root
// folder. False with the reason when the folder is empty, the file would lie outside it, or
// the station does not answer in time; else *result holds what copy gave. `discard` tidies a
// result nobody took.
template <class T>
bool copyFromStation(DashState &state, const QString &stationFolder, const QString &relative, const ShareWait &wait,
                     std::function<T(const QString &source)> copy, std::function<void(T &)> discard, T *result,
                     QString *error)
{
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
                         const QString &target, qint64 limit, const ShareWait &wait, QString *error)
{
    DatabaseCopy copy;
    if (!copyFromStation<DatabaseCopy>(
            state, stationFolder, relative, wait,
            [target, limit](const QString &source) { return CopyDatabase(source, target, limit); },
            [](DatabaseCopy &late) { late.work.reset(); }, &copy, error))
        return false;
    return PlaceDatabaseCopy(copy, target, error);
}

} // namespace dash
