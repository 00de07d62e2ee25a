#pragma once
#include "kdsstate.h"

namespace kds {

// Start-up: settings, exchange folders, splash window, then the window DISPLAY_TYPE selects.
void Main(KdsState &s);

// Reads the grid settings of KDS.INI and creates the two exchange folders.
void LoadSettings(KdsState &s);

// A numeric key of KDS.INI, section SETTINGS, read by the leading-number rule and rounded
// to a whole number ("1.0" is 1, "11.25" is 11). A value that does not start with a number,
// or whose number is beyond the 16-bit range, is reported naming the key and ends the program.
std::int16_t ReadNumberSetting(KdsState &s, const QString &key, int defaultValue);

} // namespace kds
