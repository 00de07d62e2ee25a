/*
 * Reads and writes line-oriented files through raw descriptors. LineSplitter cuts byte chunks into
 * lines ended by CR, LF or CRLF, and carries a line split across chunks into the next call.
 * LineReader holds one open regular file and reads byte ranges with pread, so it keeps no shared
 * file position; ranges beyond its limit are refused. LineWriter collects CRLF-ended lines and
 * writes them in chunks in one of three modes: append, create, or replace through a temporary
 * file. On failure or abandonment it undoes what it wrote. truncateFile and appendFileContent work
 * on an existing regular file, never through a symlink.
 */
#include "vx/linefile.h"

#include "safefile_p.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vx::files {

using namespace detail;

namespace {

// The read size, and the buffer size at which LineWriter writes.
constexpr qint64 ChunkBytes = 256 * 1024;

qint64 readFd(int fd, char *into, qint64 bytes, qint64 offset)
{
    for (;;) {
        // A read interrupted by a signal is retried. A short read is returned as it is, and
        // callers decide what it means.
        const ssize_t n = ::pread(fd, into, size_t(bytes), off_t(offset));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

} // namespace

LineSplitter::LineSplitter(std::function<bool(const QByteArray &)> line) : m_line(std::move(line)) {}

// Calls m_line once per line ending. Once a callback returns false, this and every later feed do
// nothing and return false.
bool LineSplitter::feed(const char *p, qint64 n)
{
    qint64 start = 0;
    for (qint64 i = 0; i < n && !m_stopped; ++i) {
        const char c = p[i];
        if (c != '\r' && c != '\n') {
            m_afterCr = false;
            continue;
        }
        // A CR at the end of one chunk sets m_afterCr, so the LF at the start of the next chunk is
        // skipped. "a\r\n" gives one line. "a\n\r" gives "a" and then an empty line.
        const bool lfOfCrLf = c == '\n' && m_afterCr && i == start;
        m_afterCr = c == '\r';
        if (lfOfCrLf) {
            start = i + 1;
            continue;
        }
        m_partial.append(p + start, i - start);
        // The line is passed without its ending. The callback's result decides whether splitting
        // goes on.
        m_stopped = !m_line(m_partial);
        m_partial.clear();
        start = i + 1;
    }
    // The tail after the last ending waits as a partial line for the next feed.
    if (!m_stopped)
        m_partial.append(p + start, n - start);
    return !m_stopped;
}

void LineSplitter::finish()
{
    // A last line without an ending is delivered here. A text ending in a line ending yields no
    // extra empty line.
    if (!m_stopped && !m_partial.isEmpty())
        m_line(m_partial);
    m_partial.clear();
    m_stopped = true;
}

LineReader::LineReader(const QString &path, qint64 limit, bool followLinks) : m_limit(limit)
{
    struct stat st{};
    // On failure m_fd is negative and m_status holds the reason; each reader method checks m_fd
    // first.
    m_fd = openRegular(QFile::encodeName(path), limit, &st, &m_status, followLinks);
}

LineReader::~LineReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The source is left with -1, so its destructor closes nothing.
LineReader::LineReader(LineReader &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_limit(other.m_limit), m_status(other.m_status)
{
}

LineReader &LineReader::operator=(LineReader &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_limit = other.m_limit;
        m_status = other.m_status;
    }
    return *this;
}

LineReader::Look LineReader::look() const
{
    struct stat st{};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return {};
    // The modification time in nanoseconds. A closed or failing descriptor gives a default Look.
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

qint64 LineReader::readAt(char *into, qint64 bytes, qint64 offset) const
{
    if (m_fd < 0) {
        errno = EBADF;
        return -1;
    }
    return readFd(m_fd, into, bytes, offset);
}

Status LineReader::forEachLine(qint64 from, qint64 to, const std::function<bool(const QByteArray &)> &line) const
{
    if (m_fd < 0)
        return m_status;
    // A range that ends beyond the limit is refused before anything is read.
    if (to > m_limit)
        return failed(Failure::TooLarge);
    // The buffer holds at most one chunk and at least one byte, even for an empty range.
    QByteArray chunk(qsizetype(std::min(ChunkBytes, std::max<qint64>(to - from, 1))), Qt::Uninitialized);
    LineSplitter lines(line);
    for (qint64 at = from; at < to;) {
        const qint64 n = readFd(m_fd, chunk.data(), std::min<qint64>(chunk.size(), to - at), at);
        if (n < 0)
            return Status::fromErrno(errno);
        // Reaching the end before `to` means the file shrank after the range was chosen.
        if (n == 0)
            return failed(Failure::Io, EIO);   // the file became shorter than it was
        // When the callback stops, the result is still success, and finish is skipped, so a
        // trailing partial line is not delivered.
        if (!lines.feed(chunk.constData(), n))
            return {};
        at += n;
    }
    lines.finish();
    return {};
}

Status LineReader::forEachLine(const std::function<bool(const QByteArray &)> &line) const
{
    // Covers the file as it is now; a negative size is treated as empty.
    return forEachLine(0, std::max<qint64>(look().size, 0), line);
}

// Scans backwards from `to` in chunks for the last CR or LF and returns the offset just past it.
// For "ab\ncd" with from 0 and to 5 it returns 3. With no line ending, or a short read, it returns
// `from`.
qint64 LineReader::lastLineEnd(qint64 from, qint64 to) const
{
    if (m_fd < 0)
        return from;
    QByteArray chunk(ChunkBytes, Qt::Uninitialized);
    for (qint64 end = to; end > from;) {
        const qint64 begin = std::max(from, end - ChunkBytes);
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

LineWriter::LineWriter(const QString &path, Mode mode) : m_path(QFile::encodeName(path)), m_mode(mode)
{
    switch (mode) {
    case Mode::Append:
        m_fd = openForAppend(m_path, &m_start, &m_status);
        // When this is true, the first writeLine starts with CRLF, so the new line does not join
        // the text the file ended with.
        m_afterFragment = m_fd >= 0 && endsWithFragment(m_fd, m_start);
        break;
    case Mode::Create:
        // O_EXCL makes this fail if the path exists. O_NOFOLLOW refuses a symlink as the last part
        // of the path.
        m_fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (m_fd < 0)
            m_status = Status::fromErrno(errno);
        break;
    case Mode::Replace:
        m_fd = createTemporary(m_path, &m_temporary, &m_status);
        break;
    }
    m_buffer.reserve(ChunkBytes + 4096);
}

LineWriter::~LineWriter()
{
    abandon();
}

void LineWriter::writeLine(const QByteArray &line)
{
    // After any failure, further lines are dropped silently; finish reports the failure.
    if (m_fd < 0 || !m_status.ok())
        return;
    if (std::exchange(m_afterFragment, false))
        m_buffer.append("\r\n", 2);
    m_buffer.append(line);
    m_buffer.append("\r\n", 2);
    // The buffer is written once it reaches a chunk, so memory stays near ChunkBytes plus one
    // line.
    if (m_buffer.size() >= ChunkBytes)
        flush();
}

void LineWriter::flush()
{
    if (m_fd >= 0 && m_status.ok())
        m_status = Status::fromErrno(writeAll(m_fd, m_buffer.constData(), m_buffer.size(), &m_written));
    // The buffer is cleared even when the write failed, so nothing is written twice.
    m_buffer.clear();
}

Status LineWriter::finish()
{
    if (m_fd < 0)
        return m_status;
    flush();
    if (m_status.ok() && m_mode == Mode::Replace) {
        // A regular file replaced keeps its mode.
        struct stat old{};
        // lstat does not follow a symlink, so the mode is copied only from a regular file at the
        // path.
        if (::lstat(m_path.constData(), &old) == 0 && S_ISREG(old.st_mode))
            ::fchmod(m_fd, old.st_mode & 07777);
        // The descriptor is handed over, so close and abandon will not close it again.
        m_status = finishTemporary(std::exchange(m_fd, -1), m_temporary, m_path, 0);
        return m_status;
    }
    // In append and create mode the data is synced before success is reported.
    if (m_status.ok() && ::fsync(m_fd) != 0)
        m_status = Status::fromErrno(errno);
    if (!m_status.ok())
        undo();
    close();
    return m_status;
}

void LineWriter::abandon()
{
    if (m_fd < 0)
        return;
    undo();
    close();
}

void LineWriter::undo()
{
    m_buffer.clear();
    switch (m_mode) {
    case Mode::Append:
        // An append is cut back by the bytes written since m_start. If that fails, fragmentLeft
        // reports the leftover.
        if (m_written > 0 && !cutBack(m_fd, m_start, m_written))
            m_status.fragmentLeft = true;
        break;
    case Mode::Create:
        // A created file is removed only while stillLinked confirms the path for this descriptor.
        if (stillLinked(m_fd, m_path))
            ::unlink(m_path.constData());
        break;
    case Mode::Replace:
        ::unlink(m_temporary.constData());
        break;
    }
}

void LineWriter::close()
{
    // A close error is recorded only when no earlier error was.
    if (m_fd >= 0 && ::close(m_fd) != 0 && m_status.ok())
        m_status = Status::fromErrno(errno);
    m_fd = -1;
}

namespace {

// Opens an existing regular file for writing, never through a symlink and without waiting;
// the descriptor, or -1 with *status set.
int openForWriting(const QByteArray &path, struct stat *st, Status *status)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *status = Status::fromErrno(errno);
        return -1;
    }
    if (::fstat(fd, st) != 0)
        *status = Status::fromErrno(errno);
    else if (!S_ISREG(st->st_mode))
        *status = failed(Failure::NotRegular);
    else
        return fd;
    ::close(fd);
    return -1;
}

} // namespace

Status truncateFile(const QString &path, qint64 size)
{
    Status status;
    struct stat st{};
    const int fd = openForWriting(QFile::encodeName(path), &st, &status);
    if (fd < 0)
        return status;
    // The file is only ever shortened. A size at or above the current one leaves it as it is, but
    // it is still synced.
    if (qint64(st.st_size) > size && ::ftruncate(fd, off_t(size)) != 0)
        status = Status::fromErrno(errno);
    if (status.ok() && ::fsync(fd) != 0)
        status = Status::fromErrno(errno);
    ::close(fd);
    return status;
}

Status appendFileContent(const QString &from, const QString &to, qint64 limit, qint64 cutTo)
{
    Status status;
    struct stat target{};
    const int out = openForWriting(QFile::encodeName(to), &target, &status);
    if (out < 0)
        return status;
    // A cut point beyond the target's end is refused before the source is opened.
    if (cutTo > qint64(target.st_size)) {
        ::close(out);
        return failed(Failure::NotRegular);
    }
    struct stat source{};
    const int in = openRegular(QFile::encodeName(from), limit, &source, &status);
    if (in < 0) {
        ::close(out);
        return status;
    }
    // Without a cut, nothing of the target is touched: the copy goes behind its end as it is now.
    const off_t start = cutTo >= 0 ? off_t(cutTo) : ::lseek(out, 0, SEEK_END);
    if (start < 0 || (cutTo >= 0 && ::ftruncate(out, start) != 0) || ::lseek(out, start, SEEK_SET) < 0)
        status = Status::fromErrno(errno);
    QByteArray chunk(qsizetype(ChunkBytes), Qt::Uninitialized);
    // The source's size when it was opened. Fewer bytes found while reading count as an I/O
    // failure.
    const qint64 total = qint64(source.st_size);
    for (qint64 at = 0; at < total && status.ok();) {
        const qint64 n = readFd(in, chunk.data(), std::min(ChunkBytes, total - at), at);
        if (n <= 0) {
            status = n < 0 ? Status::fromErrno(errno) : failed(Failure::Io, EIO);   // it became shorter
            break;
        }
        status = Status::fromErrno(writeAll(out, chunk.constData(), n, nullptr));
        at += n;
    }
    ::close(in);
    if (status.ok() && ::fsync(out) != 0)
        status = Status::fromErrno(errno);
    // On failure the target is cut back to the start point, which removes the partial copy.
    // Anything already cut away by cutTo stays cut.
    if (!status.ok() && start >= 0 && ::ftruncate(out, start) != 0)
        status.fragmentLeft = true;
    if (::close(out) != 0 && status.ok()) {
        status = Status::fromErrno(errno);
        // After a failed close the descriptor is gone, so the partial copy is cut back by opening
        // the path again.
        status.fragmentLeft = !truncateFile(to, start).ok();
    }
    return status;
}

} // namespace vx::files
