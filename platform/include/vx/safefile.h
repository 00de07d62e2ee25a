#pragma once
// Files in folders that other programs share (exchange folders, program folders): read,
// written, appended to and renamed so that nothing planted there can harm the program.
// - A read opens with O_NOFOLLOW | O_NONBLOCK: a symlink is refused, never followed; a FIFO
//   or device never blocks and is refused as not a regular file; at most limit + 1 bytes are
//   read, so a file that grows or never ends is refused as too large.
// - A write goes to a temporary name in the same folder (created exclusively, never through
//   a symlink), is flushed to disk and renamed into place: a reader sees the old file or the
//   new one, and a symlink of the target's name is replaced, never written through.
// - An append opens with O_NOFOLLOW | O_APPEND and refuses anything but a regular file.
// - renameNoReplace is the suite's one claim rename: it never replaces an entry of the
//   target name.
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

// Replaces the file's content: temporary name in the same folder, flushed, renamed into
// place. A regular file replaced keeps its permissions. The temporary file is removed on
// failure.
Status writeFile(const QByteArray &path, const QByteArray &bytes);
Status writeFile(const QString &path, const QByteArray &bytes);

// Appends bytes to a regular file (created when missing), never through a symlink.
Status appendFile(const QByteArray &path, const QByteArray &bytes);
Status appendFile(const QString &path, const QByteArray &bytes);

// Renames from to to unless to exists (Failure::Exists then). Uses RENAME_NOREPLACE; on a file
// system without it, a hard link and an unlink, which never replace either.
Status renameNoReplace(const QByteArray &from, const QByteArray &to);
Status renameNoReplace(const QString &from, const QString &to);

} // namespace vx::files
