#pragma once
// The file layer's pieces that its line files share (safefile.cpp, linefile.cpp).
#include "vx/safefile.h"

#include <QByteArray>
#include <sys/stat.h>

namespace vx::files::detail {

Status failed(Failure f, int error = 0);
// Writes all of the bytes to fd; 0 or the errno of the failing write. *written (when given)
// grows by what went in.
int writeAll(int fd, const char *data, qint64 size, qint64 *written);
int writeAll(int fd, const QByteArray &bytes);
// Opens path for reading: no symlink followed (unless follow), no wait on a FIFO or device, a
// regular file of at most limit bytes only. The descriptor, or -1 with *status set.
int openRegular(const QByteArray &path, qint64 limit, struct stat *st, Status *status, bool follow = false);
// Takes the flock of fd at once; false when another holder has it.
bool lockNow(int fd);
// Takes the flock of fd at once; false only when another holder has it. A file system
// without flock (the lock cannot be had by anyone) counts as taken: its files are written
// unlocked, and never removed as stale.
bool lockedOrUnlockable(int fd);
// Takes the flock of fd for an append, waiting a short while for another appender.
void lockForAppend(int fd);
// Whether path still names the file open as fd.
bool stillLinked(int fd, const QByteArray &path);
// A new temporary file beside path, locked; the descriptor, or -1 with *status set.
int createTemporary(const QByteArray &path, QByteArray *temporary, Status *status);
// Syncs the temporary, renames it over path and closes it (the lock held until then); on any
// failure (error given, or one here) the temporary is removed.
Status finishTemporary(int fd, const QByteArray &temporary, const QByteArray &path, int error);
// Opens path for appending (made when missing, never through a symlink, a regular file only)
// and takes its append lock; *size is the size then. The descriptor, or -1 with *status set.
int openForAppend(const QByteArray &path, qint64 *size, Status *status);
// After a failed write: cuts the file open as fd back to `size` while it still ends with the
// `written` bytes this writer added (its size is size + written); true when cut back.
bool cutBack(int fd, qint64 size, qint64 written);
// Whether the file open as fd, of `size` bytes, ends without a line end (CR or LF).
bool endsWithFragment(int fd, qint64 size);

} // namespace vx::files::detail
