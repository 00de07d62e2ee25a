#pragma once
// The loyalty work files: their names, reading them line by line without holding a file
// whole, writing lines to them, and moving the lines of one file onto another so that a
// kill at any moment neither loses nor doubles a line.
//
// Every file is opened without following a symlink and without blocking (a FIFO is refused
// as not a regular file). Paths are native paths, already resolved (vx::paths::resolve).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vx/safefile.h>

namespace loyal {

// Work files in the program folder.
inline const QString MasterCards = QStringLiteral("MASTERCARDS.TXT");
inline const QString MasterPoints = QStringLiteral("MASTERPOINTS.TXT");
inline const QString UnallocatedPoints = QStringLiteral("UNALLOCATEDPOINTS.TXT");
inline const QString UnallocatedPointsOld = QStringLiteral("UNALLOCATEDPOINTSOLD.TXT");
// Lines that cannot be uploaded are set aside here.
inline const QString BadCards = QStringLiteral("MASTERCARDS.BAD.TXT");
inline const QString BadPoints = QStringLiteral("MASTERPOINTS.BAD.TXT");

// Station files below a station folder.
inline const QString StationCardFile = QStringLiteral("\\CARD_REGISTRATION.TXT");
inline const QString StationPointsFile = QStringLiteral("\\Posdata\\FinPoints.txt");

// The largest station or work file read: a regular file cannot be endless, but one this
// large is no file the POS writes.
constexpr qint64 MaxFileBytes = qint64(1) << 30;

// The native path of a work file in the program folder.
QString workPath(const QString &appDir, const QString &name);

// Cuts bytes handed over piece by piece into lines, without their line ends (CR LF, CR or
// LF); the bytes after the last line end count as a line too. With NulRuns::EndLines, a run
// of NUL bytes (what a power cut leaves in a file being written) ends a line as well, and is
// dropped.
class LineSplitter {
public:
    enum class NulRuns { AreText, EndLines };
    // `line` returns false to stop.
    explicit LineSplitter(std::function<bool(const QByteArray &)> line, NulRuns nuls = NulRuns::AreText)
        : m_line(std::move(line)), m_nulsEndLines(nuls == NulRuns::EndLines)
    {
    }
    // The next bytes; false once `line` asked to stop.
    bool feed(const char *bytes, qint64 size);
    // Hands over the bytes after the last line end.
    void finish();
    // The runs of NUL bytes met (with NulRuns::EndLines).
    int nulRuns() const { return m_nulRuns; }

private:
    bool endLine(const char *from, qint64 size);
    std::function<bool(const QByteArray &)> m_line;
    QByteArray m_partial;    // a line that runs over the end of a piece
    bool m_nulsEndLines = false;
    bool m_afterCr = false;  // the last byte seen was a CR: an LF next ends nothing
    bool m_inNulRun = false; // the last byte seen was a NUL that ended a line
    int m_nulRuns = 0;
    bool m_stopped = false;
};

// A regular file opened for reading.
class ReadFile {
public:
    explicit ReadFile(const QString &path);
    ~ReadFile();
    ReadFile(ReadFile &&other) noexcept;
    ReadFile &operator=(ReadFile &&other) noexcept;
    ReadFile(const ReadFile &) = delete;
    ReadFile &operator=(const ReadFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Why it could not be opened (Missing when there is no such file).
    const vx::files::Status &status() const { return m_status; }

    // The file as it is now: its size and the time of its last change (nanoseconds).
    struct Look {
        qint64 size = -1;
        qint64 changed = 0;
        bool operator==(const Look &) const = default;
    };
    Look look() const;
    // Up to `bytes` bytes at `offset`; the number read, -1 on failure (errno set).
    qint64 readAt(char *into, qint64 bytes, qint64 offset) const;

    // Hands every line of the bytes [from, to) to `line`, without its line end (CR LF, CR
    // or LF); the bytes after the last line end count as a line too. A file larger than
    // MaxFileBytes is refused. `line` returns false to stop.
    vx::files::Status forEachLine(qint64 from, qint64 to, const std::function<bool(const QByteArray &)> &line) const;
    // The offset just after the last line end in [from, to); `from` when there is none.
    qint64 lastLineEnd(qint64 from, qint64 to) const;

private:
    int m_fd = -1;
    vx::files::Status m_status;
};

// Every line of a work file; no line when it is missing. The status says why it could not
// be read.
vx::files::Status forEachLine(const QString &path, const std::function<bool(const QByteArray &)> &line);

// Lines written to a file through a buffer, flushed to disk by finish().
class LineWriter {
public:
    enum class Mode {
        Append,   // appends, making the file when missing
        Create,   // makes a new file; one of the name is never opened
    };
    LineWriter(const QString &path, Mode mode);
    ~LineWriter();
    LineWriter(const LineWriter &) = delete;
    LineWriter &operator=(const LineWriter &) = delete;

    // Writes the bytes followed by CR LF. Failures are kept for finish().
    void writeLine(const QByteArray &line);
    // Flushes, syncs and closes; the first failure of the writer.
    vx::files::Status finish();
    const vx::files::Status &status() const { return m_status; }

private:
    void flush();
    int m_fd = -1;
    QByteArray m_buffer;
    vx::files::Status m_status;
};

// Whether the path names an entry (a file, a folder, a symlink ...).
bool entryExists(const QString &path);
// The size of a regular file: 0 when missing; -1 when it is something else or unreadable.
qint64 fileSize(const QString &path);
// Removes a file; a missing one counts as removed.
vx::files::Status removeFile(const QString &path);
// Cuts a regular file back to `size` bytes (nothing when it is that short already).
vx::files::Status truncateFile(const QString &path, qint64 size);

// Moves the lines of `source` behind those of `target` (both in one folder) exactly once:
// `source` is renamed to target + "." + target's size + ".APPENDING", copied onto the
// target cut back to that size, and removed. A kill at any moment leaves that file, and
// FinishAppends completes it. Without a target, the source is renamed to it.
vx::files::Status AppendOnce(const QString &source, const QString &target);
// Completes every AppendOnce a kill interrupted in `folder`. The failures, as messages.
QStringList FinishAppends(const QString &folder);

// Puts the lines of a claimed file back in front of those of `home` (the file it was
// claimed from, which may have been made again since): `home` is appended to the claim,
// which then takes its name. An empty claim is removed.
vx::files::Status PutBack(const QString &claim, const QString &home);

// "NAME could not be written: the disk is full (...)."
QString FileProblem(const QString &file, const QString &what, const vx::files::Status &status);

} // namespace loyal
