/*
 * Appends one time-stamped line to posdata\RoomlinkJournal.txt under the program folder, returning
 * false when that fails.
 */
#include "roomlinkjournal.h"

#include <vx/journal.h>
#include <vx/paths.h>

namespace hotel {

bool WriteJournal(const QString &text)
{
    return vx::AppendStampedLine(vx::paths::join(vx::paths::appDir(), QStringLiteral("\\posdata\\RoomlinkJournal.txt")),
                                 text);
}

} // namespace hotel
