#include <vx/stalledshare.h>

#include <QDir>
#include <QFileInfo>

namespace vx::test {

QString stalledShareLibrary()
{
    return QStringLiteral(VELTRIX_STALLED_SHARE_LIBRARY);
}

QProcessEnvironment withStalledShare(QProcessEnvironment env, const QString &folder, const QString &after,
                                     const QString &mark)
{
    const QString library = stalledShareLibrary();
    if (!QFileInfo::exists(library))
        qFatal("The stalled-share library %s is not built: make the test depend on veltrix_stalledshare",
               qPrintable(library));
    const QString preload = env.value(QStringLiteral("LD_PRELOAD"));
    env.insert(QStringLiteral("LD_PRELOAD"), preload.isEmpty() ? library : preload + QLatin1Char(':') + library);
    env.insert(QStringLiteral("VELTRIX_STALLED_SHARE"), QDir::cleanPath(folder));
    if (!after.isEmpty())
        env.insert(QStringLiteral("VELTRIX_STALL_AFTER"), after);
    if (!mark.isEmpty())
        env.insert(QStringLiteral("VELTRIX_STALL_MARK"), mark);
    return env;
}

} // namespace vx::test
