#pragma once
// The hotel interface's program-wide values, shared by its windows.
#include <QString>

namespace hotel {

class DrivenClock;

struct RoomState {
    QString ServerIP;     // key IP of section settings of ROOMLINK.ini
    QString ServerPort;   // key Port of the same section, as text
    // How long a posting waits for the hotel's "Success": key ReplyWait of the same section,
    // in whole seconds (default 30).
    int ReplyWaitMs = 30000;
    // The clock of the link's pause and reply-wait timers: real time when null.
    DrivenClock *Clock = nullptr;
};

// Program folder + "\ROOMLINK.ini".
QString RoomlinkIni();

} // namespace hotel
