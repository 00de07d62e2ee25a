#pragma once
// Files in folders that other programs share (exchange folders, program folders): read,
// written, appended to and renamed so that nothing planted there can harm the program.
// - A read opens with O_NOFOLLOW | O_NONBLOCK: a symlink is refused, never followed; a FIFO
//   or device never blocks and is refused as not a regular file; at most limit + 1 bytes are
//   read, so a file that grows or never ends is refused as too large.
// - A copy reads as a read does and writes as a write does, a piece at a time.
// - A write goes to a temporary name in the same folder (created exclusively, never through
//   a symlink), is flushed to disk and renamed into place: a reader sees the old file or the
//   new one, and a symlink of the target's name is replaced, never written through.
// - An append opens with O_NOFOLLOW | O_APPEND and refuses anything but a regular file.
// - renameNoReplace is the suite's one claim rename: it never replaces an entry of the
//   target name.
// - Files the technician places (INI files, the settings store, templates, sounds) may be
//   symlinks: readLinkedFile and writeLinkedFile follow them, to regular files only.
// - A temporary is held under an flock from its creation until it is renamed into place (or
//   removed), so removeStaleTemporaries can tell a temporary left by a killed writer from one
//   being written.
// - New files are made 0666 and folders 0777, less the umask; a replaced file keeps its mode.
// Every failure says its cause, so callers can tell a bad file (set it aside) from a
// condition of the machine (no space, read-only, permission, I/O: keep it and retry).
//
// Paths are native paths, already resolved (vx::paths::resolve); the QByteArray overloads
// take the bytes the file system holds (names that are not valid UTF-8).
//
//   auto r = vx::files::readFile(path, 1024 * 1024);
//   if (!r) show(r.status.text());   // "it is not a regular file", "no space left ...", ...
//   vx::files::Status s = vx::files::writeFile(path, bytes);
//   if (!s && s.isCondition()) retryLater();
#include <QByteArray>
#include <QString>

namespace vx::files {

enum class Failure {
    None,
    Missing,      // no such file (or folder on the way)
    NotRegular,   // a symlink, folder, FIFO, socket or device
    TooLarge,     // more bytes than the limit
    Exists,       // renameNoReplace: the target name is taken
    NoSpace,      // the file system (or quota) is full
    ReadOnly,     // the file system is mounted read-only
    Permission,   // permission denied
    Io,           // any other system error
};

struct Status {
    Failure failure = Failure::None;
    int error = 0;   // errno of the failing call, 0 when none
    // A failed append that left part of its bytes at the end of the file: another writer
    // appended behind them, so they could not be cut back.
    bool fragmentLeft = false;

    bool ok() const { return failure == Failure::None; }
    explicit operator bool() const { return ok(); }
    // A condition of the machine, not of the file's content or kind: no space, read-only,
    // permission or I/O. The same operation may succeed later.
    bool isCondition() const;
    // Lower-case reason for messages: "it is not a regular file", "it is larger than N bytes"
    // (with the limit given to text()), "the disk is full (No space left on device)", ...
    QString text(qint64 limit = 0) const;

    static Status fromErrno(int error);
};

struct ReadResult {
    QByteArray bytes;
    Status status;
    bool ok() const { return status.ok(); }
    explicit operator bool() const { return ok(); }
};

// The whole file, when it is a regular file of at most limit bytes.
ReadResult readFile(const QByteArray &path, qint64 limit);
ReadResult readFile(const QString &path, qint64 limit);

// The last `size` bytes of a regular file (all of a shorter one), opened as readFile opens:
// for a file that only grows (a journal) and is searched from its end.
ReadResult readTail(const QString &path, qint64 size);

// Replaces the file's content: temporary name in the same folder, flushed, renamed into
// place. A regular file replaced keeps its permissions. The temporary file is removed on
// failure.
Status writeFile(const QByteArray &path, const QByteArray &bytes);
Status writeFile(const QString &path, const QByteArray &bytes);

// Copies the regular file from, of at most limit bytes, to to: read as readFile reads (so a
// symlink, FIFO or device is refused unopened and a file that grows past the limit while
// copied is too large), written as writeFile writes, a piece at a time.
Status copyFile(const QByteArray &from, const QByteArray &to, qint64 limit);
Status copyFile(const QString &from, const QString &to, qint64 limit);

// Appends bytes to a regular file (created when missing), never through a symlink. Appends
// by the suite's programs to one file are serialised under an flock on it. A failed append
// is cut back to the old size while the file still ends with this write's bytes; otherwise
// they stay and the status says so (fragmentLeft).
Status appendFile(const QByteArray &path, const QByteArray &bytes);
Status appendFile(const QString &path, const QByteArray &bytes);

// Appends line followed by CR LF, as appendFile does. When the file does not end with a line
// end (a fragment an earlier failed append left), a CR LF goes first: a line never glues
// onto a fragment.
Status appendLine(const QByteArray &path, const QByteArray &line);
Status appendLine(const QString &path, const QByteArray &line);

// Renames from to to unless to exists (Failure::Exists then). Uses RENAME_NOREPLACE; on a file
// system without it, a hard link and an unlink, which never replace either.
Status renameNoReplace(const QByteArray &from, const QByteArray &to);
Status renameNoReplace(const QString &from, const QString &to);

// Whether path names an entry of any kind (a symlink is not followed: a dangling one counts).
bool entryExists(const QString &path);
// The size of the regular file path names (a symlink is not followed): 0 when there is no
// entry of that name, -1 when it is something else or cannot be looked at.
qint64 fileSize(const QString &path);
// Removes the entry path names (a symlink itself, never its target); a missing one counts as
// removed. A folder is refused as NotRegular.
Status removeFile(const QString &path);
// Removes a folder with all it holds (symlinks inside are removed, never followed); a symlink
// or file of that name is removed itself. A missing one counts as removed. Fails (the cause
// of the first entry that stayed) when anything stayed.
Status removeTree(const QString &path);

enum class Kind { None, Regular, Directory, Link, Other };
enum class Follow { No, Yes };

// What the file system says of an entry: its kind, identity (device and inode), size and
// times. Two stamps compare equal while the entry was not replaced, written or changed.
// With Follow::Yes a symlink is looked at through its final target (a dangling one is None).
struct Stamp {
    Kind kind = Kind::None;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;   // last write, ns since the epoch
    qint64 changedNs = 0;    // last status change (write, rename, chmod), ns since the epoch
    bool exists() const { return kind != Kind::None; }
    bool isRegular() const { return kind == Kind::Regular; }
    bool isDirectory() const { return kind == Kind::Directory; }
    // The same entry: same device and inode.
    bool sameEntry(const Stamp &other) const
    {
        return exists() && other.exists() && device == other.device && inode == other.inode;
    }
    bool operator==(const Stamp &) const = default;
};
Stamp stampOf(const QString &path, Follow follow = Follow::No);
Stamp stampOf(const QByteArray &path, Follow follow = Follow::No);

// For files the technician places, which may be symlinks (also chains of them, relative or
// absolute): readFile that follows symlinks to a regular file. A FIFO or device, linked or
// not, is still refused without blocking.
ReadResult readLinkedFile(const QByteArray &path, qint64 limit);
ReadResult readLinkedFile(const QString &path, qint64 limit);

// writeFile for files the technician places: when path is a symlink, its final target is
// replaced (a temporary in the target's folder, renamed there) and the symlink kept; a
// dangling symlink gets its target made. The target keeps its mode. A target that is not a
// regular file (a folder, FIFO, device) is refused as NotRegular.
Status writeLinkedFile(const QByteArray &path, const QByteArray &bytes);
Status writeLinkedFile(const QString &path, const QByteArray &bytes);

// The path a chain of symlinks ends at (the path itself when it is no symlink); the last
// component may name nothing. Empty when the chain is endless (ELOOP).
QByteArray linkTarget(const QByteArray &path);

// Whether a file name is of the naming of this layer's temporaries (".Name.<random>.tmp",
// the random part ten lower-case letters and digits).
// SQLite's own files (-journal, -wal, -shm, -mj...) never are.
bool isTemporaryName(const QString &name);

// Removes, in folder (not below it), the temporaries of this layer's naming that are regular
// files and whose lock is free: left by a writer that was killed. One being written (its lock
// held) stays. The number removed.
int removeStaleTemporaries(const QString &folder);

// A temporary folder "<prefix>.XXXXXX" under parent (mode 0777 less the umask), holding an
// flock on a lock file inside it while the object lives; the destructor removes it with all
// it holds (symlinks inside are removed, never followed). removeStaleTempDirs removes the
// ones whose holder is gone.
//
//   vx::files::LockedTempDir work(posdata, QStringLiteral("Resdat"));
//   if (!work.isValid()) fail(work.status().text());
//   copyFile(station, work.filePath("Sales.mdb"), limit);
class LockedTempDir {
public:
    LockedTempDir() = default;   // no folder (isValid() false)
    LockedTempDir(const QString &parent, const QString &prefix);
    ~LockedTempDir();
    LockedTempDir(LockedTempDir &&other) noexcept;
    LockedTempDir &operator=(LockedTempDir &&other) noexcept;
    LockedTempDir(const LockedTempDir &) = delete;
    LockedTempDir &operator=(const LockedTempDir &) = delete;

    bool isValid() const { return m_fd >= 0; }
    // Why it could not be made.
    const Status &status() const { return m_status; }
    QString path() const { return m_path; }
    QString filePath(const QString &name) const { return m_path + QLatin1Char('/') + name; }
    // Removes the folder now (as the destructor does). False when something in it stayed.
    bool remove();

    // The name of the lock file inside the folder.
    static QString lockFileName();

private:
    void release();
    QString m_path;
    int m_fd = -1;
    Status m_status;
};

// Removes the folders "<prefix>.XXXXXX" under parent (real folders, not symlinks) whose lock
// is free, with all they hold. The number removed.
int removeStaleTempDirs(const QString &parent, const QString &prefix);

} // namespace vx::files
