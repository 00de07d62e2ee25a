#pragma once
// The kitchen database connection and the program's fatal end.
#include "kdsstate.h"

namespace kds {

// Opens KdsConnection on KdsPath + "\Posdata\KDS.mdb". Returns only with the connection
// open: on failure it shows "No Connection to the server" and ends the program.
void OpenConnection(KdsState &s);

// The fatal end when the kitchen database cannot be opened: "No Connection to the server"
// with the error's description, then EndProgram.
[[noreturn]] void ConnectionFailed(KdsState &s, const QString &description);

// Closes KdsConnection when it goes out of scope: the end of a database operation, on every
// way out of it.
class ClosesConnection {
public:
    explicit ClosesConnection(KdsState &s) : m_s(s) {}
    ~ClosesConnection() { vx::CloseConnection(m_s.KdsConnection); }
    ClosesConnection(const ClosesConnection &) = delete;
    ClosesConnection &operator=(const ClosesConnection &) = delete;

private:
    KdsState &m_s;
};

// Closes the recordset and the connection, unloads the windows and ends the program.
[[noreturn]] void EndProgram(KdsState &s);

// Creates the program folder's "\KDSorders" and, when the program folder's
// "\Posdata\KDS.mdb" is missing, copies the template "\Master\Database\KDS.MDB" there.
void CheckForDtabase(KdsState &s);

} // namespace kds
