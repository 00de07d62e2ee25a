#include <vx/robot.h>

#include <QFileInfo>

namespace vx::test {

QString robotLibrary()
{
    return QStringLiteral(VELTRIX_ROBOT_LIBRARY);
}

QProcessEnvironment withRobot(QProcessEnvironment env, const QString &steps)
{
    const QString library = robotLibrary();
    if (!QFileInfo::exists(library))
        qFatal("The robot %s is not built: declare the test with veltrix_test_uses_robot()", qPrintable(library));
    const QString preload = env.value(QStringLiteral("LD_PRELOAD"));
    env.insert(QStringLiteral("LD_PRELOAD"), preload.isEmpty() ? library : library + QLatin1Char(':') + preload);
    env.insert(QStringLiteral("VELTRIX_ROBOT"), steps);
    return env;
}

} // namespace vx::test
