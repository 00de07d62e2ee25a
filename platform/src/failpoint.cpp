/*
 * Kills the process at a named point when an environment variable asks for it. failpoint counts
 * each name's passings under a lock, then failpointFires matches that count against the variable's
 * comma-separated entries.
 */
#include "vx/failpoint.h"

#include <QByteArray>
#include <QList>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>

namespace vx {

// A bare name fires on every passing, name:n only on the nth: with "save:3, load", save fires on
// its third passing and load on each one.
bool failpointFires(const char *setting, const char *name, int passing)
{
    if (!setting || !*setting)
        return false;
    const QList<QByteArray> entries = QByteArray(setting).split(',');
    for (const QByteArray &raw : entries) {
        const QByteArray entry = raw.trimmed();
        const int colon = entry.indexOf(':');
        const QByteArray point = colon < 0 ? entry : entry.left(colon);
        if (point != name)
            continue;
        if (colon < 0)
            return true;
        bool ok = false;
        const int n = entry.mid(colon + 1).toInt(&ok);
        if (ok && n == passing)
            return true;
    }
    return false;
}

void failpoint(const char *name)
{
    const char *setting = std::getenv("VELTRIX_FAILPOINT");
    if (!setting || !*setting)
        return;
    static std::mutex lock;
    static std::map<std::string, int> passings;
    int passing = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        passing = ++passings[name];
    }
    if (!failpointFires(setting, name, passing))
        return;
    // The name goes to standard error in one write before SIGKILL.
    const std::string line = std::string("FAILPOINT ") + name + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    ::kill(::getpid(), SIGKILL);
    ::_exit(137);   // not reached
}

} // namespace vx
