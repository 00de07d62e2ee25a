/*
 * Builds environments that preload the stalled-share library into a program. withStalledShare
 * names the folder whose calls block and passes each non-empty Stall setting in its own variable.
 * withoutFileEvents only adds the variable that makes file events unavailable.
 */
#include <vx/stalledshare.h>

#include "preload.h"

#include <QDir>

namespace vx::test {

QString stalledShareLibrary()
{
    return QStringLiteral(VELTRIX_STALLED_SHARE_LIBRARY);
}

QProcessEnvironment withStalledShare(QProcessEnvironment env, const Stall &stall)
{
    env = preloading(std::move(env), stalledShareLibrary(), "veltrix_test_uses_robot(<test> <exe> veltrix_stalledshare)");
    env.insert(QStringLiteral("VELTRIX_STALLED_SHARE"), QDir::cleanPath(stall.folder));
    // Empty settings add nothing to env, so that feature is not turned on here.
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

QProcessEnvironment withoutFileEvents(QProcessEnvironment env)
{
    env = preloading(std::move(env), stalledShareLibrary(), "veltrix_test_uses_robot(<test> <exe> veltrix_stalledshare)");
    env.insert(QStringLiteral("VELTRIX_NO_FILE_EVENTS"), QStringLiteral("1"));
    return env;
}

} // namespace vx::test
