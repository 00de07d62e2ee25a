/*
 * Builds the environment for running a program under the robot: the robot library is preloaded and
 * the steps are passed in VELTRIX_ROBOT.
 */
#include <vx/robot.h>

#include "preload.h"

namespace vx::test {

QString robotLibrary()
{
    return QStringLiteral(VELTRIX_ROBOT_LIBRARY);
}

QProcessEnvironment withRobot(QProcessEnvironment env, const QString &steps)
{
    env = preloading(std::move(env), robotLibrary(), "veltrix_test_uses_robot()");
    env.insert(QStringLiteral("VELTRIX_ROBOT"), steps);
    return env;
}

} // namespace vx::test
