#include <vx/stalledshare.h>

#include <QDir>
#include <QFileInfo>

namespace vx::test {

QString stalledShareLibrary()
{
    return QStringLiteral(VELTRIX_STALLED_SHARE_LIBRARY);
}

QProcessEnvironment withStalledShare(QProcessEnvironment env, const Stall &stall)
{
    const QString library = stalledShareLibrary();
    if (!QFileInfo::exists(library))
        qFatal("The stalled-share library %s is not built: make the test depend on veltrix_stalledshare",
               qPrintable(library));
    const QString preload = env.value(QStringLiteral("LD_PRELOAD"));
    env.insert(QStringLiteral("LD_PRELOAD"), preload.isEmpty() ? library : preload + QLatin1Char(':') + library);
    env.insert(QStringLiteral("VELTRIX_STALLED_SHARE"), QDir::cleanPath(stall.folder));
    const auto set = [&env](const char *name, const QString &value) {
        if (!value.isEmpty())
            env.insert(QString::fromLatin1(name), value);
    };
    set("VELTRIX_STALL_AFTER", stall.after);
    set("VELTRIX_STALL_CALLS", stall.calls.join(QLatin1Char(',')));
    set("VELTRIX_STALL_MARK", stall.mark);
    set("VELTRIX_STALL_UNTIL", stall.until);
    return env;
}

} // namespace vx::test
