#pragma once
// The robot: a library preloaded into a built executable that clicks through its windows
// as a user would (testsupport/robot/robot.cpp lists the steps it knows). A test target that
// uses it is declared with veltrix_test_uses_robot() in CMake, which builds it first.
#include <QProcessEnvironment>
#include <QString>

namespace vx::test {

// Path of the robot library.
QString robotLibrary();

// `env` with the robot preloaded (in front of any LD_PRELOAD already there) and `steps`
// (one a line) in VELTRIX_ROBOT.
QProcessEnvironment withRobot(QProcessEnvironment env, const QString &steps);

} // namespace vx::test
