#pragma once
#include "kdsstate.h"

namespace kds {

// Start-up: settings, exchange folders, splash window, then the window DISPLAY_TYPE selects.
void Main(KdsState &s);

// Reads the grid settings of KDS.INI and creates the two exchange folders.
void LoadSettings(KdsState &s);

// A whole-number key of KDS.INI, section SETTINGS. A value that is not a whole number in
// the 16-bit range is reported naming the key and ends the program.
std::int16_t ReadNumberSetting(KdsState &s, const QString &key, int defaultValue);

} // namespace kds
