#include "loyaltyfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vx/failpoint.h>
#include <vx/paths.h>

namespace loyal {

using vx::files::Failure;
using vx::files::Status;

namespace {

constexpr qint64 ChunkBytes = 256 * 1024;
const QString AppendingSuffix = QStringLiteral(".APPENDING");

Status lastError()
{
    return Status::fromErrno(errno);
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

int openRegular(const QString &path, int flags, Status &status)
{
    status = {};
    const int fd = ::open(native(path).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        status = lastError();
        return -1;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        status = lastError();
    else if (!S_ISREG(st.st_mode))
        status = {Failure::NotRegular, 0};
    if (!status.ok()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

Status writeAll(int fd, const char *at, qint64 left)
{
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        at += n;
        left -= n;
    }
    return {};
}

// Completes one ".APPENDING" file: the target cut back to the size in its name, the bytes
// copied behind, the file removed.
Status finishAppend(const QString &appending)
{
    const QString base = appending.left(appending.size() - AppendingSuffix.size());
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    bool ok = false;
    const qint64 size = dot < 0 ? -1 : base.mid(dot + 1).toLongLong(&ok);
    if (!ok || size < 0)
        return {Failure::NotRegular, 0};
    const QString target = base.left(dot);
    if (!entryExists(target)) {
        // Nothing was there to append to: the lines become the target.
        return size == 0 ? vx::files::renameNoReplace(appending, target) : Status{Failure::Missing, ENOENT};
    }
    const qint64 now = fileSize(target);
    if (now < size)
        return {Failure::NotRegular, 0};   // not the file the lines were meant for
    const LineReader from(appending, MaxFileBytes);
    if (!from.isOpen())
        return from.status();
    Status status;
    const int fd = openRegular(target, O_WRONLY, status);
    if (fd < 0)
        return status;
    if (::ftruncate(fd, size) != 0 || ::lseek(fd, 0, SEEK_END) < 0) {
        status = lastError();
        ::close(fd);
        return status;
    }
    QByteArray chunk(ChunkBytes, Qt::Uninitialized);
    const qint64 total = from.look().size;
    for (qint64 at = 0; at < total && status.ok();) {
        const qint64 n = from.readAt(chunk.data(), qMin(ChunkBytes, total - at), at);
        if (n <= 0) {
            status = n < 0 ? lastError() : Status{Failure::Io, EIO};
            break;
        }
        status = writeAll(fd, chunk.constData(), n);
        at += n;
    }
    if (status.ok() && ::fsync(fd) != 0)
        status = lastError();
    if (::close(fd) != 0 && status.ok())
        status = lastError();
    if (!status.ok()) {
        ::truncate(native(target).constData(), size);
        return status;
    }
    vx::failpoint("loyaltypush.append.after-copy");
    return removeFile(appending);
}

} // namespace

QString workPath(const QString &appDir, const QString &name)
{
    return vx::paths::join(appDir, QLatin1Char('\\') + name);
}

Status forEachLine(const QString &path, const std::function<bool(const QByteArray &)> &line)
{
    const LineReader file(path, MaxFileBytes);
    if (!file.isOpen())
        return file.status().failure == Failure::Missing ? Status{} : file.status();
    return file.forEachLine(0, file.look().size, line);
}

bool entryExists(const QString &path)
{
    struct stat st{};
    return ::lstat(native(path).constData(), &st) == 0;
}

qint64 fileSize(const QString &path)
{
    struct stat st{};
    if (::lstat(native(path).constData(), &st) != 0)
        return errno == ENOENT ? 0 : -1;
    return S_ISREG(st.st_mode) ? qint64(st.st_size) : -1;
}

Status removeFile(const QString &path)
{
    if (::unlink(native(path).constData()) == 0 || errno == ENOENT)
        return {};
    return lastError();
}

Status AppendOnce(const QString &source, const QString &target)
{
    if (!entryExists(target))
        return vx::files::renameNoReplace(source, target);
    const qint64 size = fileSize(target);
    if (size < 0)
        return {Failure::NotRegular, 0};
    const QString appending = target + QLatin1Char('.') + QString::number(size) + AppendingSuffix;
    if (const Status s = vx::files::renameNoReplace(source, appending); !s)
        return s;
    vx::failpoint("loyaltypush.append.after-rename");
    return finishAppend(appending);
}

QStringList FinishAppends(const QString &folder)
{
    QStringList problems;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QLatin1Char('*') + AppendingSuffix}, QDir::Files | QDir::System, QDir::Name)) {
        if (const Status s = finishAppend(dir.filePath(name)); !s)
            problems << FileProblem(name, QStringLiteral("could not be moved to the end of its file"), s);
    }
    return problems;
}

Status PutBack(const QString &claim, const QString &home)
{
    const qint64 size = fileSize(claim);
    if (size == 0)
        return removeFile(claim);
    if (entryExists(home)) {
        if (const Status s = AppendOnce(home, claim); !s)
            return s;
    }
    return vx::files::renameNoReplace(claim, home);
}

QString FileProblem(const QString &file, const QString &what, const Status &status)
{
    return QStringLiteral("%1 %2: %3.").arg(file, what, status.text(MaxFileBytes));
}

} // namespace loyal
