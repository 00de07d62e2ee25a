#pragma once
// A share that stops answering, for end-to-end tests of a built program: a library preloaded
// into it (testsupport/stalledshare) makes every file call at or below a folder block for
// good. A test target that uses it depends on veltrix_stalledshare in CMake
// (veltrix_test_uses_robot(<test> <exe> veltrix_stalledshare)).
#include <QProcessEnvironment>
#include <QString>

namespace vx::test {

// Path of the stalled-share library.
QString stalledShareLibrary();

// `env` with the library preloaded (behind any LD_PRELOAD already there) stalling `folder`:
// from the start, or once the file `after` exists when given; the file `mark`, when given, is
// made when the first call blocks.
QProcessEnvironment withStalledShare(QProcessEnvironment env, const QString &folder, const QString &after = {},
                                     const QString &mark = {});

} // namespace vx::test
