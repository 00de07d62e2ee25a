#include "mdopendatabase.h"

#include <algorithm>

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vx/failpoint.h>
#include <vx/ini.h>
#include <vx/journal.h>
#include <vx/messages.h>
#include <vx/offthread.h>
#include <vx/paths.h>
#include <vx/safefile.h>

namespace tally {

namespace {

// Files SQLite keeps beside a database; a leftover one is replayed into whatever file next
// takes the database's name.
const char *const kSideFiles[] = {"-journal", "-wal", "-shm"};

// The tables of a station's sales database: a file with none of them is no sales database.
const char *const kSalesTables[] = {"tblSalesFinancial", "tblWastage", "tblSalesCashier", "tblVoid"};
// The largest backup that is copied.
constexpr qint64 kMaxBackupBytes = qint64(1) << 30;
// The ones this program works on.
const char *const kNeededTables[] = {"tblSalesCashier", "tblSalesFinancial"};

// The folder part of a path.
QString FolderOf(const QString &path)
{
    return path.left(qMax<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 1));
}

enum class Opened {
    Yes,
    Damaged,   // missing, empty, not a database, or none of the sales tables: the backup may replace it
    Failed,    // anything else (a link or other non-file, no permission, a lock, a table missing)
};

bool NotADatabase(const QString &error)
{
    return error.contains(QLatin1String("not a database"), Qt::CaseInsensitive);
}

// Opens the file and reads its list of tables, so a damaged file fails here and not later.
Opened TryOpen(vx::ConnectionPtr &connection, const QString &path, QString &error)
{
    vx::CloseConnection(connection);
    using vx::files::Kind;
    const vx::files::Stamp info = vx::files::stampOf(path);
    if (info.kind == Kind::Link) {
        error = QStringLiteral("%1 is a link, not the database file.").arg(path);
        return Opened::Failed;
    }
    if (!info.exists()) {
        error = QStringLiteral("Could not find file '%1'.").arg(path);
        return Opened::Damaged;
    }
    if (!info.isRegular()) {
        error = QStringLiteral("%1 is not a file.").arg(path);
        return Opened::Failed;
    }
    if (info.size == 0) {
        error = QStringLiteral("The sales database is an empty file.");
        return Opened::Damaged;
    }
    auto c = std::make_unique<vx::db::Connection>();
    QStringList tables;
    try {
        c->openFile(path);   // the path as it is: a ";" in it is no separator
        for (auto rs = c->query(QStringLiteral("select name from sqlite_master where type = 'table'")); !rs.eof();
             rs.moveNext())
            tables << rs.text(0).toLower();
    } catch (const vx::db::Error &e) {
        error = e.description();
        return NotADatabase(error) ? Opened::Damaged : Opened::Failed;
    }
    const auto has = [&tables](const char *table) { return tables.contains(QString::fromLatin1(table).toLower()); };
    if (std::none_of(std::begin(kSalesTables), std::end(kSalesTables), has)) {
        error = QStringLiteral("The file holds none of the sales tables.");
        return Opened::Damaged;
    }
    for (const char *table : kNeededTables) {
        if (!has(table)) {
            error = QStringLiteral("no such table: ") + QLatin1String(table);
            return Opened::Failed;
        }
    }
    connection = std::move(c);
    return Opened::Yes;
}

bool AnyExists(const QString &base)
{
    if (vx::files::entryExists(base))
        return true;
    for (const char *side : kSideFiles)
        if (vx::files::entryExists(base + QLatin1String(side)))
            return true;
    return false;
}

// target.damaged, or target.damaged.2, .3, ... when an earlier one (or its side files) is there.
QString FreeDamagedName(const QString &target)
{
    const QString first = target + QStringLiteral(".damaged");
    QString name = first;
    for (int n = 2; AnyExists(name); ++n)
        name = first + QLatin1Char('.') + QString::number(n);
    return name;
}

// Moves the database and its side files aside under one free name, so that the side files
// stay paired with their database and none is left to meet the restored copy. `aside` is
// the name the database took ("" when there was none). Nothing is ever renamed over another
// file.
bool MoveAside(const QString &target, QString &aside, QString &error)
{
    const QString name = FreeDamagedName(target);
    aside.clear();
    if (vx::files::entryExists(target)) {
        if (const vx::files::Status s = vx::files::renameNoReplace(target, name); !s) {
            error = QStringLiteral("The damaged sales database could not be moved to %1: %2").arg(name, s.text());
            return false;
        }
        aside = name;
    }
    for (const char *side : kSideFiles) {
        const QString from = vx::paths::resolve(target + QLatin1String(side));
        if (!vx::files::entryExists(from))
            continue;
        if (const vx::files::Status s = vx::files::renameNoReplace(from, name + QLatin1String(side)); !s) {
            error = QStringLiteral("The file %1 could not be moved aside: %2").arg(from, s.text());
            return false;
        }
    }
    return true;
}

// The program's log: stamped lines in TallyfixLog.txt beside the sales database.
void LogErr(const QString &folder, const QString &text)
{
    const QString log = FolderOf(SalesDatabasePath(folder)) + QStringLiteral("/TallyfixLog.txt");
    vx::AppendStampedLine(log, text);
}

// SQLite's lock bytes in every database file: the pending byte, the reserved byte and the
// shared range, 512 bytes from 1 GiB.
constexpr off_t kSqliteLockStart = 0x40000000;
constexpr off_t kSqliteLockBytes = 512;

// Holds every SQLite lock byte of a database file that is to be replaced: it may be one the
// POS is still making (its writer holds a lock, its tables not yet committed). While held, no
// other process can read or write the file through SQLite. Taken with POSIX locks, as SQLite
// takes them, so that opening the file never replays a journal left beside it (that journal
// goes aside with the file).
class ReplaceLock {
public:
    ~ReplaceLock() { release(); }
    // Waits up to the database layer's busy wait; false, with the reason, when another
    // program still holds a lock. A missing file needs no lock.
    bool take(const QString &path, QString &error)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            return true;   // nothing SQLite could have open as a database here
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = kSqliteLockStart;
        lock.l_len = kSqliteLockBytes;
        // Tried every 50 ms while the window is painted; clicks and keys wait for the answer.
        bool held = false;
        vx::serveEventsUntil(
            [&] {
                held = ::fcntl(m_fd, F_SETLK, &lock) == 0;
                return held || (errno != EACCES && errno != EAGAIN);
            },
            vx::db::Connection::BusyTimeoutMs, nullptr, 50, QEventLoop::ExcludeUserInputEvents);
        if (!held) {
            release();
            error = QStringLiteral("The sales database is in use by another program. Nothing was changed: "
                                   "try again when the POS has finished with it.");
            return false;
        }
        return true;
    }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// The backup's copy beside the target until it takes the target's place.
QString RestoringPath(const QString &target)
{
    return target + QStringLiteral(".restoring");
}

bool Fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

QString SalesDatabasePath(const QString &folder)
{
    return vx::paths::join(folder, QStringLiteral("PosData\\sales.mdb"));
}

QString SalesBackupPath(const QString &folder)
{
    const QString config = vx::paths::join(folder, QStringLiteral("Posdata\\POSCONFIG.INI"));
    const QString backupFolder = vx::ReadINI(config, QStringLiteral("BACKUP_PATH"), QStringLiteral("path"),
                                             folder + QStringLiteral("\\posdata"));
    return vx::paths::join(backupFolder, QStringLiteral("SalesBak.mdb"));
}

bool OpenSalesDatabase(vx::ConnectionPtr &connection, const QString &folder, QString *error)
{
    QString why;
    const Opened first = TryOpen(connection, SalesDatabasePath(folder), why);
    if (first == Opened::Yes)
        return true;
    const QString backup = SalesBackupPath(folder);
    if (first == Opened::Failed || !vx::files::stampOf(backup, vx::files::Follow::Yes).isRegular())
        return Fail(error, why);
    vx::CloseConnection(connection);
    const QString target = vx::paths::join(folder, QStringLiteral("posdata\\Sales.mdb"));
    // Copy beside the target first, so a failed copy leaves the old file in place.
    const QString partial = RestoringPath(target);
    // Copied a piece at a time into a locked temporary: a kill leaves a temporary that the
    // next start removes.
    if (const vx::files::Status s = vx::files::copyFile(backup, partial, kMaxBackupBytes); !s) {
        using vx::files::Failure;
        const bool badBackup = s.failure == Failure::NotRegular || s.failure == Failure::TooLarge
            || s.failure == Failure::Missing;
        return Fail(error, badBackup ? QStringLiteral("The backup %1 could not be read: %2").arg(backup, s.text(kMaxBackupBytes))
                                     : QStringLiteral("The backup could not be copied to %1: %2").arg(partial, s.text()));
    }
    // A backup that is no sales database itself never replaces the live file.
    {
        vx::ConnectionPtr check;
        QString backupWhy;
        const Opened usable = TryOpen(check, partial, backupWhy);
        vx::CloseConnection(check);
        if (usable != Opened::Yes) {
            vx::files::removeFile(partial);
            return Fail(error, QStringLiteral("The backup %1 cannot be used: %2").arg(backup, backupWhy));
        }
    }
    vx::failpoint("tallyfix.after-backup-copied");
    ReplaceLock guard;
    QString lockError;
    if (!guard.take(vx::paths::resolve(target), lockError)) {
        vx::files::removeFile(partial);
        return Fail(error, lockError);
    }
    // The unusable file is kept, with its journal, beside the restored one.
    QString aside, moveError;
    if (!MoveAside(target, aside, moveError)) {
        vx::files::removeFile(partial);
        return Fail(error, moveError);
    }
    vx::failpoint("tallyfix.after-damaged-moved");
    LogErr(folder, aside.isEmpty() ? QStringLiteral("Sales.mdb missing. Error: ") + why
                                   : QStringLiteral("Sales.mdb moved to %1. Error: %2").arg(aside, why));
    if (const vx::files::Status s = vx::files::renameNoReplace(partial, target); !s) {
        vx::files::removeFile(partial);
        return Fail(error, QStringLiteral("The backup could not be put in place of %1: %2").arg(target, s.text()));
    }
    guard.release();
    LogErr(folder, QStringLiteral("Salesbak database copied as the main sales database."));
    vx::MessageService::msgBox(
        aside.isEmpty()
            ? QStringLiteral("The sales database was missing and was restored from the backup %1.").arg(backup)
            : QStringLiteral("The sales database could not be used (%1) and was restored from the backup %2. "
                             "The damaged file was put in %3.")
                  .arg(why, backup, aside),
        vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, QStringLiteral("Tallyfix"));
    if (TryOpen(connection, SalesDatabasePath(folder), why) == Opened::Yes)
        return true;
    return Fail(error, why);
}

int RemoveRestoreLeftovers(const QString &folder)
{
    const QString target = vx::paths::resolve(vx::paths::join(folder, QStringLiteral("posdata\\Sales.mdb")));
    int removed = vx::files::removeStaleTemporaries(FolderOf(target));
    const QString partial = RestoringPath(target);
    if (vx::files::stampOf(partial).isRegular() && vx::files::removeFile(partial))
        ++removed;
    return removed;
}

} // namespace tally
