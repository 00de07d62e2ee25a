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

qint64 readFd(int fd, char *into, qint64 bytes, qint64 offset)
{
    for (;;) {
        const ssize_t n = ::pread(fd, into, size_t(bytes), offset);
        if (n >= 0 || errno != EINTR)
            return n;
    }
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
    ReadFile from(appending);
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

ReadFile::ReadFile(const QString &path)
{
    m_fd = openRegular(path, O_RDONLY, m_status);
}

ReadFile::~ReadFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ReadFile::ReadFile(ReadFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_status(other.m_status)
{
}

ReadFile &ReadFile::operator=(ReadFile &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_status = other.m_status;
    }
    return *this;
}

qint64 ReadFile::readAt(char *into, qint64 bytes, qint64 offset) const
{
    return m_fd < 0 ? -1 : readFd(m_fd, into, bytes, offset);
}

ReadFile::Look ReadFile::look() const
{
    struct stat st{};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return {};
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool LineSplitter::endLine(const char *from, qint64 size)
{
    m_partial.append(from, size);
    m_stopped = !m_line(m_partial);
    m_partial.clear();
    return !m_stopped;
}

bool LineSplitter::feed(const char *p, qint64 n)
{
    qint64 start = 0;
    for (qint64 i = 0; i < n && !m_stopped; ++i) {
        const char c = p[i];
        if (c == '\0' && m_nulsEndLines) {
            if (!m_inNulRun) {
                ++m_nulRuns;
                m_inNulRun = true;
                endLine(p + start, i - start);
            }
            m_afterCr = false;
            start = i + 1;
            continue;
        }
        m_inNulRun = false;
        if (c != '\r' && c != '\n') {
            m_afterCr = false;
            continue;
        }
        const bool lfOfCrLf = c == '\n' && m_afterCr && i == start;
        m_afterCr = c == '\r';
        if (lfOfCrLf) {
            start = i + 1;
            continue;
        }
        endLine(p + start, i - start);
        start = i + 1;
    }
    if (!m_stopped)
        m_partial.append(p + start, n - start);
    return !m_stopped;
}

void LineSplitter::finish()
{
    if (!m_stopped && !m_partial.isEmpty())
        m_line(m_partial);
    m_partial.clear();
    m_stopped = true;
}

Status ReadFile::forEachLine(qint64 from, qint64 to, const std::function<bool(const QByteArray &)> &line) const
{
    if (m_fd < 0)
        return m_status;
    if (to > MaxFileBytes)
        return {Failure::TooLarge, 0};
    QByteArray chunk(ChunkBytes, Qt::Uninitialized);
    LineSplitter lines(line);
    for (qint64 at = from; at < to;) {
        const qint64 n = readFd(m_fd, chunk.data(), qMin(ChunkBytes, to - at), at);
        if (n < 0)
            return lastError();
        if (n == 0)
            return {Failure::Io, EIO};   // the file became shorter than it was
        if (!lines.feed(chunk.constData(), n))
            return {};
        at += n;
    }
    lines.finish();
    return {};
}

qint64 ReadFile::lastLineEnd(qint64 from, qint64 to) const
{
    if (m_fd < 0)
        return from;
    QByteArray chunk(ChunkBytes, Qt::Uninitialized);
    for (qint64 end = to; end > from;) {
        const qint64 begin = qMax(from, end - ChunkBytes);
        const qint64 n = readFd(m_fd, chunk.data(), end - begin, begin);
        if (n != end - begin)
            return from;
        for (qint64 i = n - 1; i >= 0; --i) {
            if (chunk[i] == '\n' || chunk[i] == '\r')
                return begin + i + 1;
        }
        end = begin;
    }
    return from;
}

Status forEachLine(const QString &path, const std::function<bool(const QByteArray &)> &line)
{
    const ReadFile file(path);
    if (!file.isOpen())
        return file.status().failure == Failure::Missing ? Status{} : file.status();
    return file.forEachLine(0, file.look().size, line);
}

LineWriter::LineWriter(const QString &path, Mode mode)
{
    const int flags = mode == Mode::Append ? O_WRONLY | O_APPEND | O_CREAT : O_WRONLY | O_CREAT | O_EXCL;
    m_fd = openRegular(path, flags, m_status);
    m_buffer.reserve(ChunkBytes + 4096);
}

LineWriter::~LineWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void LineWriter::writeLine(const QByteArray &line)
{
    if (m_fd < 0 || !m_status.ok())
        return;
    m_buffer.append(line);
    m_buffer.append("\r\n", 2);
    if (m_buffer.size() >= ChunkBytes)
        flush();
}

void LineWriter::flush()
{
    if (m_fd >= 0 && m_status.ok())
        m_status = writeAll(m_fd, m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
}

Status LineWriter::finish()
{
    flush();
    if (m_fd >= 0) {
        if (m_status.ok() && ::fsync(m_fd) != 0)
            m_status = lastError();
        if (::close(m_fd) != 0 && m_status.ok())
            m_status = lastError();
        m_fd = -1;
    }
    return m_status;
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

Status truncateFile(const QString &path, qint64 size)
{
    Status status;
    const int fd = openRegular(path, O_WRONLY, status);
    if (fd < 0)
        return status;
    struct stat st{};
    if (::fstat(fd, &st) == 0 && qint64(st.st_size) > size && ::ftruncate(fd, size) != 0)
        status = lastError();
    if (status.ok() && ::fsync(fd) != 0)
        status = lastError();
    ::close(fd);
    return status;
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
