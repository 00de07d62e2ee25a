#pragma once
// Start-up of the sales dashboard.
#include <QString>

namespace dash {

struct DashState;

// The program's title, used for its messages.
inline const QString AppTitle = QStringLiteral("Tillview");

// Reads the store name, checks for DASHBOARD_CONFIG.INI (missing: a message, then the
// program ends through vx::ProgramExit), makes Dashboard.mdb from its template and shows
// the main window (state.MainWindow); its load, with the first refresh, runs once the event
// loop runs.
void Main(DashState &state);

// Copies \Master\Database\Sales.mdb to \Posdata\Dashboard.mdb when the latter is missing.
// True when Dashboard.mdb exists afterwards. Shows no message.
bool CreateDashboardDatabase(const DashState &state);

// The program folder's DASHBOARD_CONFIG.INI.
QString DashboardIniFile(const DashState &state);

} // namespace dash
