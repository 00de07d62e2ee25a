/*
 * Appends stamped lines to Log.txt in the program folder and reports whether the write worked.
 */
#include "quoteslog.h"

#include <vx/journal.h>
#include <vx/paths.h>

namespace quotes {

bool Log(const QString &text)
{
    return vx::AppendStampedLine(vx::paths::join(vx::paths::appDir(), QStringLiteral("\\Log.txt")), text);
}

} // namespace quotes
