#include "vx/safefile.h"

#include "safefile_p.h"

#include <QFile>
#include <limits>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace vx::files {

namespace detail {

constexpr qsizetype NameMax = 255;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

Status failed(Failure f, int error)
{
    return Status{f, error};
}

int writeAll(int fd, const char *data, qint64 size, qint64 *written)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= n;
        if (written)
            *written += n;
    }
    return 0;
}

int writeAll(int fd, const QByteArray &bytes)
{
    return writeAll(fd, bytes.constData(), bytes.size(), nullptr);
}

// Splits a path into its folder (with the final "/", empty for the current folder) and name.
void splitPath(const QByteArray &path, QByteArray *folder, QByteArray *name)
{
    const qsizetype slash = path.lastIndexOf('/');
    *folder = slash < 0 ? QByteArray() : path.left(slash + 1);
    *name = slash < 0 ? path : path.mid(slash + 1);
}

// "." + name (cut on a UTF-8 character boundary) + "." + ten random letters and digits +
// ".tmp", within NAME_MAX bytes.
QByteArray temporaryName(const QByteArray &name)
{
    const QByteArray random = QByteArray::number(QRandomGenerator::global()->generate64() & 0xffffffffffffULL, 36);
    const QByteArray tail = '.' + random.rightJustified(10, '0') + ".tmp";
    qsizetype keep = std::min(name.size(), NameMax - 1 - tail.size());
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return '.' + name.left(keep) + tail;
}

// Opens path for reading as every read here does: no symlink followed (unless follow), no
// wait on a FIFO or device, a regular file of at most limit bytes only. The descriptor, or -1
// with *status set.
int openRegular(const QByteArray &path, qint64 limit, struct stat *st, Status *status, bool follow)
{
    const int fd = ::open(path.constData(), O_RDONLY | (follow ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *status = Status::fromErrno(errno);
        return -1;
    }
    if (::fstat(fd, st) != 0)
        *status = Status::fromErrno(errno);
    else if (!S_ISREG(st->st_mode))
        *status = failed(Failure::NotRegular);
    else if (qint64(st->st_size) > limit)
        *status = failed(Failure::TooLarge);
    else
        return fd;
    ::close(fd);
    return -1;
}

// Takes the flock of fd at once; false (errno set) when another holder has it (EWOULDBLOCK) or
// the file system refuses it.
bool lockNow(int fd)
{
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool lockedOrUnlockable(int fd)
{
    return lockNow(fd) || errno != EWOULDBLOCK;
}

// Whether path still names the file open as fd.
bool stillLinked(int fd, const QByteArray &path)
{
    struct stat open{}, named{};
    return ::fstat(fd, &open) == 0 && ::lstat(path.constData(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino;
}

// Creates a new temporary file beside path (exclusively, never through a symlink). The
// descriptor, or -1 with *status set.
int createTemporary(const QByteArray &path, QByteArray *temporary, Status *status)
{
    QByteArray folder, name;
    splitPath(path, &folder, &name);
    if (name.isEmpty()) {
        *status = failed(Failure::NotRegular, EISDIR);
        return -1;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        *temporary = folder + temporaryName(name);
        const int fd = ::open(temporary->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            *status = Status::fromErrno(errno);
            return -1;
        }
        // Locked until renamed. A remover of stale temporaries that took the lock first
        // unlinks the file: then another name.
        if (fd >= 0 && lockedOrUnlockable(fd) && stillLinked(fd, *temporary))
            return fd;
        if (fd >= 0)
            ::close(fd);
    }
    *status = failed(Failure::Io, EEXIST);
    return -1;
}

// Flushes the temporary file, renames it over path and closes it, so that its lock is held
// until it is renamed; on any failure (error given, or one here) the temporary file is
// removed before its lock goes.
Status finishTemporary(int fd, const QByteArray &temporary, const QByteArray &path, int error)
{
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), path.constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.constData());
    ::close(fd);   // fsync has reported any failure of the writes
    return Status::fromErrno(error);
}

// Removes a folder and all it holds, never following a symlink; the number of entries that
// could not be removed.
int removeTree(const QByteArray &folder)
{
    static thread_local int failures;
    failures = 0;
    const auto removeOne = [](const char *path, const struct stat *, int type, struct FTW *) {
        const int rc = type == FTW_DP ? ::rmdir(path) : ::unlink(path);
        if (rc != 0 && errno != ENOENT)
            ++failures;
        return 0;
    };
    if (::nftw(folder.constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS) != 0 && errno != ENOENT)
        ++failures;
    return failures;
}

// The regular entries of a folder, by name, as the file system holds them.
QList<QByteArray> entryNames(const QByteArray &folder)
{
    QList<QByteArray> names;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

QByteArray withSlash(const QString &folder)
{
    QByteArray f = QFile::encodeName(folder);
    if (!f.endsWith('/'))
        f += '/';
    return f;
}

// Opens path (never through a symlink) and takes its lock at once; -1 when it cannot be
// opened or the lock is held.
int lockFree(const QByteArray &path, bool wantRegular)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || (wantRegular && !S_ISREG(st.st_mode)) || !lockNow(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Appends under the file's flock, waited for a short while: appends by the suite's programs
// to one file never interleave, and a holder that hangs delays an append, never stops it.
void lockForAppend(int fd)
{
    for (int attempt = 0; attempt < 100 && !lockNow(fd) && errno == EWOULDBLOCK; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool cutBack(int fd, qint64 size, qint64 written)
{
    // Only while the file still ends with this writer's bytes; else they stay.
    struct stat now{};
    return ::fstat(fd, &now) == 0 && qint64(now.st_size) == size + written && ::ftruncate(fd, off_t(size)) == 0;
}

bool endsWithFragment(int fd, qint64 size)
{
    char last = '\n';
    return size > 0 && ::pread(fd, &last, 1, off_t(size - 1)) == 1 && last != '\n' && last != '\r';
}

int openForAppend(const QByteArray &path, qint64 *size, Status *status)
{
    // Read access too, to look at the last byte; a file that may only be written is appended
    // to without that look.
    const int flags = O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(path.constData(), O_RDWR | flags, 0666);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.constData(), O_WRONLY | flags, 0666);
    if (fd < 0) {
        *status = Status::fromErrno(errno);
        return -1;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        *status = Status::fromErrno(errno);
    else if (!S_ISREG(st.st_mode))
        *status = failed(Failure::NotRegular);
    if (!status->ok()) {
        ::close(fd);
        return -1;
    }
    lockForAppend(fd);
    *size = ::fstat(fd, &st) == 0 ? qint64(st.st_size) : 0;
    return fd;
}

Status appendTo(const QByteArray &path, QByteArray bytes, bool startOnNewLine)
{
    Status status;
    qint64 size = 0;
    const int fd = openForAppend(path, &size, &status);
    if (fd < 0)
        return status;
    if (startOnNewLine && endsWithFragment(fd, size))
        bytes.prepend("\r\n");
    // What went in is counted, so a failure can cut it back.
    qint64 written = 0;
    status = Status::fromErrno(writeAll(fd, bytes.constData(), bytes.size(), &written));
    if (!status.ok() && written > 0) {
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        status.fragmentLeft = end < written || !cutBack(fd, end - written, written);
    }
    if (::close(fd) != 0 && status.ok())
        status = Status::fromErrno(errno);
    return status;
}

} // namespace detail

using namespace detail;

bool Status::isCondition() const
{
    switch (failure) {
    case Failure::NoSpace:
    case Failure::ReadOnly:
    case Failure::Permission:
    case Failure::Io:
        return true;
    default:
        return false;
    }
}

namespace {

QString reasonOf(const Status &status, qint64 limit)
{
    const int error = status.error;
    const QString cause = error ? QStringLiteral(" (") + systemError(error) + QLatin1Char(')') : QString();
    switch (status.failure) {
    case Failure::None:
        return {};
    case Failure::Missing:
        return QStringLiteral("the file does not exist");
    case Failure::NotRegular:
        return QStringLiteral("it is not a regular file");
    case Failure::TooLarge:
        return limit > 0 ? QStringLiteral("it is larger than %1 bytes").arg(limit) : QStringLiteral("it is too large");
    case Failure::Exists:
        return QStringLiteral("a file of that name exists already");
    case Failure::NoSpace:
        return QStringLiteral("the disk is full") + cause;
    case Failure::ReadOnly:
        return QStringLiteral("the disk is read-only") + cause;
    case Failure::Permission:
        return QStringLiteral("permission is denied") + cause;
    case Failure::Io:
        return QStringLiteral("a system error occurred") + cause;
    }
    return {};
}

} // namespace

QString Status::text(qint64 limit) const
{
    QString said = reasonOf(*this, limit);
    if (fragmentLeft && !said.isEmpty())
        said += QStringLiteral("; part of it was left at the end of the file");
    return said;
}

Status Status::fromErrno(int error)
{
    switch (error) {
    case 0:
        return {};
    case ENOENT:
    case ENOTDIR:
        return failed(Failure::Missing, error);
    case ELOOP:
    case EISDIR:
    case ENXIO:
    case ENODEV:
        return failed(Failure::NotRegular, error);
    case EEXIST:
    case ENOTEMPTY:
        return failed(Failure::Exists, error);
    case ENOSPC:
    case EDQUOT:
        return failed(Failure::NoSpace, error);
    case EROFS:
        return failed(Failure::ReadOnly, error);
    case EACCES:
    case EPERM:
        return failed(Failure::Permission, error);
    default:
        return failed(Failure::Io, error);
    }
}

namespace {

// Reads size bytes into data, at offset (at the file position when offset < 0), unless the
// file ends first: the number read, or -1 with errno set.
qsizetype readFully(int fd, char *data, qsizetype size, qint64 offset)
{
    qsizetype total = 0;
    while (total < size) {
        const ssize_t n = offset < 0 ? ::read(fd, data + total, size_t(size - total))
                                     : ::pread(fd, data + total, size_t(size - total), off_t(offset + total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        total += n;
    }
    return total;
}

ReadResult readFrom(const QByteArray &path, qint64 limit, bool follow)
{
    ReadResult result;
    struct stat st{};
    const int fd = openRegular(path, limit, &st, &result.status, follow);
    if (fd < 0)
        return result;
    // At most limit + 1 bytes: a file that grows past the limit while read is too large.
    QByteArray data;
    data.resize(qsizetype(std::min<qint64>(st.st_size, limit) + 1));
    qsizetype total = 0;
    for (;;) {
        if (total == data.size()) {
            if (total > limit)
                break;
            data.resize(qsizetype(std::min<qint64>(qint64(data.size()) * 2, limit + 1)));
        }
        const qsizetype wanted = data.size() - total;
        const qsizetype n = readFully(fd, data.data() + total, wanted, -1);
        if (n < 0) {
            result.status = Status::fromErrno(errno);
            break;
        }
        total += n;
        if (n < wanted)
            break;   // the end of the file
    }
    if (result.status.ok()) {
        if (total > limit) {
            result.status = failed(Failure::TooLarge);
        } else {
            data.truncate(total);
            result.bytes = std::move(data);
        }
    }
    ::close(fd);
    return result;
}

} // namespace

ReadResult readFile(const QByteArray &path, qint64 limit)
{
    return readFrom(path, limit, false);
}

ReadResult readFile(const QString &path, qint64 limit)
{
    return readFile(QFile::encodeName(path), limit);
}

ReadResult readTail(const QString &path, qint64 size)
{
    ReadResult result;
    struct stat st{};
    const int fd = openRegular(QFile::encodeName(path), std::numeric_limits<qint64>::max(), &st, &result.status, false);
    if (fd < 0)
        return result;
    const qint64 from = std::max<qint64>(0, qint64(st.st_size) - size);
    QByteArray data(qsizetype(qint64(st.st_size) - from), Qt::Uninitialized);
    const qsizetype total = readFully(fd, data.data(), data.size(), from);
    if (total < 0) {
        result.status = Status::fromErrno(errno);
    } else {
        data.truncate(total);
        result.bytes = std::move(data);
    }
    ::close(fd);
    return result;
}

Status writeFile(const QByteArray &path, const QByteArray &bytes)
{
    QByteArray temporary;
    Status status;
    const int fd = createTemporary(path, &temporary, &status);
    if (fd < 0)
        return status;

    // A regular file replaced keeps its permissions.
    struct stat old{};
    if (::lstat(path.constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);

    return finishTemporary(fd, temporary, path, writeAll(fd, bytes));
}

Status writeFile(const QString &path, const QByteArray &bytes)
{
    return writeFile(QFile::encodeName(path), bytes);
}

Status copyFile(const QByteArray &from, const QByteArray &to, qint64 limit)
{
    Status status;
    struct stat st{};
    const int in = openRegular(from, limit, &st, &status);
    if (in < 0)
        return status;
    QByteArray temporary;
    const int out = createTemporary(to, &temporary, &status);
    if (out < 0) {
        ::close(in);
        return status;
    }
    int error = 0;
    qint64 total = 0;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0)
            break;
        total += n;
        if (total > limit) {   // it grew past the limit while copied
            status = failed(Failure::TooLarge);
            break;
        }
        if ((error = writeAll(out, QByteArray::fromRawData(buffer.constData(), n))) != 0)
            break;
    }
    ::close(in);
    if (!status.ok()) {
        ::close(out);
        ::unlink(temporary.constData());
        return status;
    }
    return finishTemporary(out, temporary, to, error);
}

Status copyFile(const QString &from, const QString &to, qint64 limit)
{
    return copyFile(QFile::encodeName(from), QFile::encodeName(to), limit);
}

Status appendFile(const QByteArray &path, const QByteArray &bytes)
{
    return appendTo(path, bytes, false);
}

Status appendFile(const QString &path, const QByteArray &bytes)
{
    return appendFile(QFile::encodeName(path), bytes);
}

Status appendLine(const QByteArray &path, const QByteArray &line)
{
    return appendTo(path, line + "\r\n", true);
}

Status appendLine(const QString &path, const QByteArray &line)
{
    return appendLine(QFile::encodeName(path), line);
}

Status renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return Status::fromErrno(errno);
    // A file system without RENAME_NOREPLACE: a hard link fails when the name is taken.
    if (::link(from.constData(), to.constData()) != 0)
        return Status::fromErrno(errno);
    if (::unlink(from.constData()) != 0) {
        const int error = errno;
        ::unlink(to.constData());
        return Status::fromErrno(error);
    }
    return {};
}

Status renameNoReplace(const QString &from, const QString &to)
{
    return renameNoReplace(QFile::encodeName(from), QFile::encodeName(to));
}

bool entryExists(const QString &path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

qint64 fileSize(const QString &path)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? 0 : -1;
    return S_ISREG(st.st_mode) ? qint64(st.st_size) : -1;
}

Status removeFile(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return {};
    return Status::fromErrno(errno);
}

Status removeTree(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    struct stat st{};
    if (::lstat(p.constData(), &st) != 0)
        return errno == ENOENT ? Status{} : Status::fromErrno(errno);
    if (!S_ISDIR(st.st_mode))
        return ::unlink(p.constData()) == 0 || errno == ENOENT ? Status{} : Status::fromErrno(errno);
    if (detail::removeTree(p) == 0)
        return {};
    if (::lstat(p.constData(), &st) != 0 && errno == ENOENT)
        return {};
    return failed(Failure::Io, ENOTEMPTY);
}

Stamp stampOf(const QByteArray &path, Follow follow)
{
    struct stat st{};
    const int rc = follow == Follow::Yes ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st);
    if (rc != 0)
        return {};
    Stamp stamp;
    stamp.kind = S_ISREG(st.st_mode)   ? Kind::Regular
                 : S_ISDIR(st.st_mode) ? Kind::Directory
                 : S_ISLNK(st.st_mode) ? Kind::Link
                                       : Kind::Other;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

Stamp stampOf(const QString &path, Follow follow)
{
    return stampOf(QFile::encodeName(path), follow);
}

ReadResult readLinkedFile(const QByteArray &path, qint64 limit)
{
    return readFrom(path, limit, true);
}

ReadResult readLinkedFile(const QString &path, qint64 limit)
{
    return readLinkedFile(QFile::encodeName(path), limit);
}

QByteArray linkTarget(const QByteArray &path)
{
    QByteArray at = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st{};
        if (::lstat(at.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(at.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return at;
        target.truncate(n);
        if (!target.startsWith('/')) {
            const qsizetype slash = at.lastIndexOf('/');
            target.prepend(slash < 0 ? QByteArray() : at.left(slash + 1));
        }
        at = target;
    }
    return {};
}

Status writeLinkedFile(const QByteArray &path, const QByteArray &bytes)
{
    const QByteArray target = linkTarget(path);
    if (target.isEmpty())
        return failed(Failure::NotRegular, ELOOP);
    struct stat st{};
    if (::lstat(target.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return failed(Failure::NotRegular);
    return writeFile(target, bytes);
}

Status writeLinkedFile(const QString &path, const QByteArray &bytes)
{
    return writeLinkedFile(QFile::encodeName(path), bytes);
}

bool isTemporaryName(const QString &name)
{
    // Ten random characters; earlier builds wrote them unpadded (8 or fewer only rarely).
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[0-9a-z]{8,10}\\.tmp$"));
    return pattern.match(name).hasMatch();
}

int removeStaleTemporaries(const QString &folder)
{
    const QByteArray dir = withSlash(folder);
    int removed = 0;
    for (const QByteArray &name : entryNames(dir)) {
        if (!isTemporaryName(QFile::decodeName(name)))
            continue;
        const QByteArray path = dir + name;
        const int fd = lockFree(path, true);
        if (fd < 0)
            continue;
        // Held now: its writer is gone (a writer that just made it finds it unlinked and
        // takes another name).
        if (stillLinked(fd, path) && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

QString LockedTempDir::lockFileName()
{
    return QStringLiteral(".veltrix-folder.lock");
}

LockedTempDir::LockedTempDir(const QString &parent, const QString &prefix)
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QByteArray base = withSlash(parent) + QFile::encodeName(prefix) + '.';
    const QByteArray lockName = QFile::encodeName(lockFileName());
    for (int attempt = 0; attempt < 64; ++attempt) {
        QByteArray folder = base;
        for (int i = 0; i < 6; ++i)
            folder += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
        if (::mkdir(folder.constData(), 0777) != 0) {
            if (errno == EEXIST)
                continue;
            m_status = Status::fromErrno(errno);
            return;
        }
        const QByteArray lock = folder + '/' + lockName;
        const int fd = ::open(lock.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST && errno != ENOENT) {
            m_status = Status::fromErrno(errno);
            removeTree(folder);
            return;
        }
        // A remover that took the lock first removes the folder: then another name.
        if (fd >= 0 && lockedOrUnlockable(fd) && stillLinked(fd, lock)) {
            m_fd = fd;
            m_path = QFile::decodeName(folder);
            return;
        }
        if (fd >= 0)
            ::close(fd);
    }
    m_status = failed(Failure::Io, EEXIST);
}

LockedTempDir::~LockedTempDir()
{
    release();
}

LockedTempDir::LockedTempDir(LockedTempDir &&other) noexcept
    : m_path(std::exchange(other.m_path, QString())), m_fd(std::exchange(other.m_fd, -1)), m_status(other.m_status)
{
}

LockedTempDir &LockedTempDir::operator=(LockedTempDir &&other) noexcept
{
    if (this != &other) {
        release();
        m_path = std::exchange(other.m_path, QString());
        m_fd = std::exchange(other.m_fd, -1);
        m_status = other.m_status;
    }
    return *this;
}

bool LockedTempDir::remove()
{
    if (m_fd < 0)
        return true;
    // The lock is held until everything is gone.
    const bool gone = removeTree(QFile::encodeName(m_path)) == 0;
    ::close(m_fd);
    m_fd = -1;
    return gone;
}

void LockedTempDir::release()
{
    remove();
}

int removeStaleTempDirs(const QString &parent, const QString &prefix)
{
    const QRegularExpression pattern(QLatin1Char('^') + QRegularExpression::escape(prefix)
                                     + QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    const QByteArray dir = withSlash(parent);
    const QByteArray lockName = QFile::encodeName(LockedTempDir::lockFileName());
    int removed = 0;
    for (const QByteArray &name : entryNames(dir)) {
        if (!pattern.match(QFile::decodeName(name)).hasMatch())
            continue;
        const QByteArray folder = dir + name;
        struct stat st{};
        if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        const QByteArray lock = folder + '/' + lockName;
        const int fd = lockFree(lock, true);
        if (fd < 0) {
            // No lock file: left by a program without one, or by a kill between making the
            // folder and its lock. A folder being made has its lock within moments.
            struct stat lockSt{};
            const bool noLock = ::lstat(lock.constData(), &lockSt) != 0 && errno == ENOENT;
            const qint64 age = qint64(::time(nullptr)) - qint64(st.st_mtim.tv_sec);
            if (noLock && age > 60 && removeTree(folder) == 0)
                ++removed;
            continue;
        }
        if (stillLinked(fd, lock) && removeTree(folder) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace vx::files
