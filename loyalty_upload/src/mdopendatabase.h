#pragma once
// Opening the store list, a store's master database and the account databases.
#include <QString>

namespace loyal {

struct LoyalState;

// Opens AppDir\Stores\<storeName>\MASTER.MDB on state.Cn (state.StoreName and
// state.MasterPath are set first). False after its "Database Location Error" message.
bool OpenCn(LoyalState &state, const QString &storeName);
// Opens AppDir\store.mdb on state.Cn2 without password. False after its message.
bool OpenStoreCn(LoyalState &state);
// Open AppDir\Posdata\<name> on state.Cn / state.Cn2. False after their message; with
// `busy` given, a database held by another program sets *busy instead of its message.
bool OpenAccCn(LoyalState &state, const QString &name, bool *busy = nullptr);
bool OpenTransCn(LoyalState &state, const QString &name, bool *busy = nullptr);

} // namespace loyal
