#include "vx/safefile.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::files {

namespace {

constexpr qsizetype NameMax = 255;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

Status failed(Failure f, int error = 0)
{
    return Status{f, error};
}

// Writes all of bytes to fd.
int writeAll(int fd, const QByteArray &bytes)
{
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        at += n;
        left -= n;
    }
    return 0;
}

// Splits a path into its folder (with the final "/", empty for the current folder) and name.
void splitPath(const QByteArray &path, QByteArray *folder, QByteArray *name)
{
    const qsizetype slash = path.lastIndexOf('/');
    *folder = slash < 0 ? QByteArray() : path.left(slash + 1);
    *name = slash < 0 ? path : path.mid(slash + 1);
}

// "." + name (cut on a UTF-8 character boundary) + "." + random + ".tmp", within NAME_MAX bytes.
QByteArray temporaryName(const QByteArray &name)
{
    const QByteArray tail = '.' + QByteArray::number(QRandomGenerator::global()->generate64() & 0xffffffffffffULL, 36)
        + ".tmp";
    qsizetype keep = std::min(name.size(), NameMax - 1 - tail.size());
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return '.' + name.left(keep) + tail;
}

} // namespace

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

QString Status::text(qint64 limit) const
{
    const QString cause = error ? QStringLiteral(" (") + systemError(error) + QLatin1Char(')') : QString();
    switch (failure) {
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

ReadResult readFile(const QByteArray &path, qint64 limit)
{
    ReadResult result;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        result.status = Status::fromErrno(errno);
        return result;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        result.status = Status::fromErrno(errno);
    } else if (!S_ISREG(st.st_mode)) {
        result.status = failed(Failure::NotRegular);
    } else if (qint64(st.st_size) > limit) {
        result.status = failed(Failure::TooLarge);
    } else {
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
            const ssize_t n = ::read(fd, data.data() + total, size_t(data.size() - total));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result.status = Status::fromErrno(errno);
                break;
            }
            if (n == 0)
                break;
            total += n;
        }
        if (result.status.ok()) {
            if (total > limit) {
                result.status = failed(Failure::TooLarge);
            } else {
                data.truncate(total);
                result.bytes = std::move(data);
            }
        }
    }
    ::close(fd);
    return result;
}

ReadResult readFile(const QString &path, qint64 limit)
{
    return readFile(QFile::encodeName(path), limit);
}

Status writeFile(const QByteArray &path, const QByteArray &bytes)
{
    QByteArray folder, name;
    splitPath(path, &folder, &name);
    if (name.isEmpty())
        return failed(Failure::NotRegular, EISDIR);

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = folder + temporaryName(name);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return Status::fromErrno(errno);
    }
    if (fd < 0)
        return failed(Failure::Io, EEXIST);

    // A regular file replaced keeps its permissions.
    struct stat old{};
    if (::lstat(path.constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);

    int error = writeAll(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), path.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        return Status::fromErrno(error);
    }
    return {};
}

Status writeFile(const QString &path, const QByteArray &bytes)
{
    return writeFile(QFile::encodeName(path), bytes);
}

Status appendFile(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                          0666);
    if (fd < 0)
        return Status::fromErrno(errno);
    struct stat st{};
    int error = 0;
    Status status;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        status = failed(Failure::NotRegular);
    else
        error = writeAll(fd, bytes);
    if (::close(fd) != 0 && error == 0 && status.ok())
        error = errno;
    return error ? Status::fromErrno(error) : status;
}

Status appendFile(const QString &path, const QByteArray &bytes)
{
    return appendFile(QFile::encodeName(path), bytes);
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

} // namespace vx::files
