#pragma once
// Start-up of the loyalty upload.
#include <QString>
#include <QStringList>

namespace loyal {

struct LoyalState;

// The program's title, used for its messages.
inline const QString AppTitle = QStringLiteral("Loyaltypush");

// Reads the registered store (VELTRIX / COMMS / STORENAME); without one shows "No Store
// Selected" and ends the program through vx::ProgramExit. Otherwise loads and shows the
// main window (state.MainWindow).
void Main(LoyalState &state);

} // namespace loyal
