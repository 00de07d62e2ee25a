#pragma once
// Libraries the tests preload into a built executable (the robot, the stalled share).
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>

namespace vx::test {

// `env` with `library` in front of LD_PRELOAD; a library not built is a fault of the test's
// CMake declaration, which `declaration` names.
inline QProcessEnvironment preloading(QProcessEnvironment env, const QString &library, const char *declaration)
{
    if (!QFileInfo::exists(library))
        qFatal("%s is not built: declare the test with %s", qPrintable(library), declaration);
    const QString preload = env.value(QStringLiteral("LD_PRELOAD"));
    env.insert(QStringLiteral("LD_PRELOAD"), preload.isEmpty() ? library : library + QLatin1Char(':') + preload);
    return env;
}

} // namespace vx::test
