#pragma once
// Windows-style paths on a case-sensitive file system.
#include <QString>

namespace vx::paths {

// The program folder, always absolute: $VELTRIX_APP_DIR when set (a relative one is taken
// against the working folder the program started in), else the executable's folder.
QString appDir();

// Turns a path written with "\" or "/" separators into a native path and matches every
// component, without regard to case, against what exists on disk. Components that match
// nothing keep their given spelling (so new files and folders take it). A path that starts
// with "/" is absolute; any other, also one that starts with "\" ("\Posdata\Posconfig.ini"),
// is taken below appDir(). Matching stops at the first component that matches nothing; the
// rest is kept as given. When several entries differ only in case, the exact spelling wins,
// else the first in byte order. Doubled separators collapse; "." and ".." are kept literally.
QString resolve(const QString &path);

// resolve(base + "\" + relative), for the common "folder + \Name" pattern.
QString join(const QString &base, const QString &relative);

bool fileExists(const QString &path);   // a regular file, resolved
bool dirExists(const QString &path);    // a folder, resolved
// Creates the folder (and missing parents) when missing. True when it exists afterwards.
bool makeDir(const QString &path);

// Names of the regular files in a folder (hidden ones, starting with ".", left out), sorted
// by name (byte order), resolved path.
QStringList listFiles(const QString &folder);

// True when `candidate` lies below `folder` after resolving both (no escape through "..");
// the folder itself is not inside.
bool isInside(const QString &folder, const QString &candidate);

} // namespace vx::paths
