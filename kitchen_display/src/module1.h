#pragma once
// The kitchen database connection and the program's fatal end.
#include "kdsstate.h"

namespace kds {

// Opens KdsConnection on KdsPath + "\Posdata\KDS.mdb". Returns only with the connection
// open: on failure it shows "No Connection to the server" and ends the program.
void OpenConnection(KdsState &s);

// Closes the recordset and the connection, unloads the windows and ends the program.
[[noreturn]] void EndProgram(KdsState &s);

// Creates the program folder's "\KDSorders" and, when the program folder's
// "\Posdata\KDS.mdb" is missing, copies the template "\Master\Database\KDS.MDB" there.
void CheckForDtabase(KdsState &s);

} // namespace kds
