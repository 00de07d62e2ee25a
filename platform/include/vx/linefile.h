#pragma once
// Large files read and written a line at a time, never held whole, on the rules of the file
// layer (vx/safefile.h): opened without following a symlink and without blocking (a FIFO or
// device is refused as not a regular file), failures given as a vx::files::Status.
//
// Lines end with CR LF, CR or LF on read; the bytes after the last line end count as a line
// too. Lines are written with CR LF.
//
//   vx::files::LineReader in(path);
//   vx::files::Status s = in.forEachLine([&](const QByteArray &line) { use(line); return true; });
//
//   vx::files::LineWriter out(merged, vx::files::LineWriter::Mode::Append);
//   for (...) out.writeLine(line);
//   if (const auto s = out.finish(); !s) report(s.text());   // the file is as it was
#include "vx/safefile.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace vx::files {

// The largest file a LineReader takes unless told otherwise.
constexpr qint64 DefaultLineFileLimit = qint64(1) << 30;

// Cuts bytes handed over piece by piece into lines, without their line ends.
class LineSplitter {
public:
    // `line` returns false to stop.
    explicit LineSplitter(std::function<bool(const QByteArray &)> line);
    // The next bytes; false once `line` asked to stop.
    bool feed(const char *bytes, qint64 size);
    // Hands over the bytes after the last line end.
    void finish();

private:
    std::function<bool(const QByteArray &)> m_line;
    QByteArray m_partial;     // a line that runs over the end of a piece
    bool m_afterCr = false;   // the last byte seen was a CR: an LF next ends nothing
    bool m_stopped = false;
};

// A regular file opened for reading a piece or a line at a time. It may grow while open
// (look() tells its size now).
class LineReader {
public:
    // Opens path (a native path). A file of more than limit bytes is refused as TooLarge,
    // now and in every forEachLine. followLinks: a symlink is followed to a regular file
    // (files the technician places), as readLinkedFile does.
    explicit LineReader(const QString &path, qint64 limit = DefaultLineFileLimit, bool followLinks = false);
    ~LineReader();
    LineReader(LineReader &&other) noexcept;
    LineReader &operator=(LineReader &&other) noexcept;
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Why it could not be opened (Missing when there is no such file).
    const Status &status() const { return m_status; }

    // The file as it is now: its size and the time of its last change (nanoseconds).
    struct Look {
        qint64 size = -1;
        qint64 changed = 0;
        bool operator==(const Look &) const = default;
    };
    Look look() const;
    // Up to `bytes` bytes at `offset`; the number read, -1 on failure (errno set).
    qint64 readAt(char *into, qint64 bytes, qint64 offset) const;

    // Hands every line of the bytes [from, to) to `line`; `line` returns false to stop. A
    // range past the limit is refused (TooLarge); a file that became shorter than `to` is
    // an I/O failure.
    Status forEachLine(qint64 from, qint64 to, const std::function<bool(const QByteArray &)> &line) const;
    // Every line of the file as it is now.
    Status forEachLine(const std::function<bool(const QByteArray &)> &line) const;
    // The offset just after the last line end in [from, to); `from` when there is none.
    qint64 lastLineEnd(qint64 from, qint64 to) const;

private:
    int m_fd = -1;
    qint64 m_limit = 0;
    Status m_status;
};

// Lines written to a file through a buffer. A batch goes in whole or not at all: a write
// that fails, and a writer destroyed without finish(), leave the file as it was (an append
// is cut back while the file still ends with this writer's bytes; else status() says
// fragmentLeft).
class LineWriter {
public:
    enum class Mode {
        Append,    // appends, making the file when missing; the first line starts on a line of
                   // its own when the file ends with a fragment. Appends by the suite's
                   // programs wait for each other (an flock held while the writer is open).
        Create,    // makes a new file; one of the name is never opened (Exists). Removed on
                   // failure.
        Replace,   // writes a locked temporary that finish() renames over the file, which
                   // keeps its mode (as writeFile does)
    };
    LineWriter(const QString &path, Mode mode);
    ~LineWriter();
    LineWriter(const LineWriter &) = delete;
    LineWriter &operator=(const LineWriter &) = delete;

    // Writes the bytes followed by CR LF. Failures are kept for finish().
    void writeLine(const QByteArray &line);
    // Flushes, syncs and closes (renames, for Replace); the first failure of the writer, after
    // which the file is as it was.
    Status finish();
    // Gives the batch up: the file is left as it was.
    void abandon();
    const Status &status() const { return m_status; }
    // Append: the file's size when it was opened (what a failure cuts it back to).
    qint64 startSize() const { return m_start; }

private:
    void flush();
    void undo();
    void close();
    QByteArray m_path;
    QByteArray m_temporary;   // Replace
    Mode m_mode;
    int m_fd = -1;
    qint64 m_start = 0;
    qint64 m_written = 0;
    bool m_afterFragment = false;   // Append: the file ends without a line end
    QByteArray m_buffer;
    Status m_status;
};

// Cuts a regular file (never through a symlink) back to size bytes, synced; nothing when it
// is that short already.
Status truncateFile(const QString &path, qint64 size);

// Appends the content of the regular file from (at most limit bytes; as large as it is when
// opened) to the existing regular file to, a piece at a time, synced; neither is opened
// through a symlink nor waited on. cutTo >= 0: the target is cut back to that size first
// (what a copy that was interrupted left behind it goes), and a target shorter than that is
// refused as NotRegular (not the file the copy was meant for). A failure cuts the target back
// to the size the copy started at (when it cannot, the status says fragmentLeft).
Status appendFileContent(const QString &from, const QString &to, qint64 limit, qint64 cutTo = -1);

} // namespace vx::files
