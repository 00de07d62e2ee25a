#pragma once
// The hotel interface's program-wide values, shared by its windows.
#include <QString>

namespace hotel {

struct RoomState {
    QString ServerIP;     // key IP of section settings of ROOMLINK.ini
    QString ServerPort;   // key Port of the same section, as text
};

// Program folder + "\ROOMLINK.ini".
QString RoomlinkIni();

} // namespace hotel
