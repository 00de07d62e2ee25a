#pragma once
// A share that stops answering, for end-to-end tests of a built program: a library preloaded
// into it (testsupport/stalledshare) makes the file calls at or below a folder block. A test
// target that uses it depends on veltrix_stalledshare in CMake
// (veltrix_test_uses_robot(<test> <exe> veltrix_stalledshare)).
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <utility>

namespace vx::test {

struct Stall {
    explicit Stall(QString share) : folder(std::move(share)) {}
    QString folder;      // the share: calls on paths at or below it block
    QString after;       // when given, calls block only once this file exists
    QStringList calls;   // when given, only these calls block ("renameat2", "unlink", ...)
    QString mark;        // when given, a line "<call> <path>" is added for each call that blocks
    QString until;       // when given, the share answers again once this file exists: blocked
                         // calls go on, late; without it they block for good
};

// Path of the stalled-share library.
QString stalledShareLibrary();

// `env` with the library preloaded (in front of any LD_PRELOAD already there) stalling as
// `stall` says.
QProcessEnvironment withStalledShare(QProcessEnvironment env, const Stall &stall);

// `env` with the library preloaded making inotify_init fail: the program gets no file events,
// as for a folder that a POS on another machine writes over a share.
QProcessEnvironment withoutFileEvents(QProcessEnvironment env);

} // namespace vx::test
