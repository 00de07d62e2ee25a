#pragma once
// The online quotes program's log: stamped lines appended to program folder + "\Log.txt".
#include <QString>

namespace quotes {

// Appends one stamped line; false when the log cannot be written.
bool Log(const QString &text);

} // namespace quotes
