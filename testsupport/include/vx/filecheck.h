#pragma once
// Plain looks at files for test checks: their bytes, a folder's entries, a path's kind and
// mode, as lstat sees them (a symlink is not followed).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace vx::test {

// The file's bytes (at most `most` of them when it is not negative); "<unreadable>" when the
// file cannot be opened, so that a comparison with any expected content fails.
QByteArray fileBytes(const QString &path, qint64 most = -1);
// Writes bytes over the file (made when missing); a failure fails the running test.
void putFile(const QString &path, const QByteArray &bytes);
// Names of a folder's entries, hidden ones too, sorted by name.
QStringList folderEntries(const QString &folder);
bool isSymlink(const QString &path);
// The permission bits (07777) of path itself; 0 when it does not exist.
mode_t modeOf(const QString &path);

} // namespace vx::test
