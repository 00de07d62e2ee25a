#pragma once
// The hotel interface's journal: program folder + "\posdata\RoomlinkJournal.txt", one
// stamped line per call.
#include <QString>

namespace hotel {

// False when the line cannot be written (the posdata folder must exist).
bool WriteJournal(const QString &text);

} // namespace hotel
