#pragma once
// Collection of the stations' day totals and waste into the financial grid GridFin.
// Every active station's \Posdata\SalesDashboard.mdb is copied into a work folder of the
// program's \Posdata, read there and left as \Posdata\SalesDashboard<id>.mdb; a station
// that cannot be read gets one message row instead of its figures, and the collection goes
// on with the next one.
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vx/currency.h>
#include <vx/database.h>

#include "stationfiles.h"

namespace vx { class Grid; }

namespace dash {

struct DashState;

// Message rows: text and back colour (&HBBGGRR). Every text starts with "X" and five blanks.
inline const QString MsgDisabled = QStringLiteral("X     POS location disabled");
inline const QString MsgNotLocated =
    QStringLiteral("X     POS not located. Ensure the POS is on. Check your network settings.");
inline const QString MsgNoSalesFile = QStringLiteral("X     No sales file found yet");
inline const QString MsgProblemReading =
    QStringLiteral("X     Problem reading the data. Try refreshing again...");
inline const QString MsgNoRecordedSales = QStringLiteral("X     No recorded sales yet");
constexpr std::uint32_t DisabledColour = 0x00C0FFFF;   // light yellow
constexpr std::uint32_t FailureColour = 0x00C0C0FF;    // light red

// One station of the station list GridLocs (row i: column 1 id, 2 description, 3 root
// folder, 4 tillactive).
struct Station {
    int row = 0;
    int id = 0;
    QString description;
    QString folder;
    QString active;
    bool isActive() const { return active == QLatin1String("1"); }
};
// Rows 1 .. rows-1 of GridLocs, in grid order.
QList<Station> stationsFromGrid(const vx::Grid &gridLocs);

// appDir + "\Posdata\SalesDashboard<id>.mdb", resolved like every program path.
QString localCopyPath(const QString &appDir, int id);
// stationFolder + "\Posdata\SalesDashboard.mdb" and stationFolder + "\test.txt".
QString stationDatabasePath(const QString &stationFolder);
QString probePath(const QString &stationFolder);

// What one station's database yields. GridFin columns 1 .. 23 as cell texts ("0.00" money,
// "0" counts; a Null single value is an empty cell).
struct StationFigures {
    bool hasRow = false;                     // false: tblSalesFinancial is empty
    std::array<QString, 24> cells;           // index = GridFin column; [0] unused
};

// Waste sums of tblWastage.
struct WasteFigures {
    vx::Currency qty;
    vx::Currency amount;
};
// Reads the waste sums; an empty table gives 0 and 0; sums that cannot be taken as
// numbers, or lie beyond the currency's range, give 9999 and 9999999. Throws vx::db::Error
// when the query cannot run.
WasteFigures GetWasteFigures(vx::db::Connection &connection);

// Reads the first row of tblSalesFinancial and formats the row's cells with the waste
// figures; every figure is taken in the currency type. Throws vx::db::Error when the table
// cannot be read or a card or charge column is Null, and the Overflow error
// (vx::RuntimeError 6) when a figure, or the sum of the card and charge columns, lies beyond
// the currency's range.
StationFigures LoadFinancialFigures(vx::db::Connection &connection, const WasteFigures &waste);

// Outcome of reading one active station.
struct StationResult {
    QString message;           // empty: figures (or an empty table); else the message row
    std::uint32_t colour = 0;  // back colour of the message row
    StationFigures figures;
};
// Opens a database file on state.Connection; OpenDatabaseFile unless a test gives another.
using DatabaseOpener = std::function<bool(DashState &, const QString &)>;

// What reading one station's own files yields.
struct StationFiles {
    QString message;      // the message row when the station cannot be read; else empty
    DatabaseCopy copy;    // the copy of the station's database with its journal (stationfiles.h)
};
// Runs off the window's thread: the probe (stationFolder\test.txt written empty; a link or
// FIFO of that name is replaced, never written through), then the station's database with
// its rollback journal or write-ahead log copied into a work folder beside localCopy (a link,
// FIFO or device is never opened; copied again when it changed meanwhile).
StationFiles ReadStationFiles(const QString &stationFolder, const QString &localCopy);
using StationReader = std::function<StationFiles(const QString &stationFolder, const QString &localCopy)>;

struct CollectOptions {
    ShareWait wait;          // a station that does not answer in time is "not located"
    DatabaseOpener open;     // OpenDatabaseFile unless a test gives another
    StationReader read;      // ReadStationFiles unless a test gives another
};

// Reads (probe and copy, off the window's thread), opens (reading once more after a failed
// opening) and reads one active station on the program's connection state.Connection,
// which is closed again on every path. The copy is opened in its own work folder, where
// SQLite resolves its journal or log to the committed figures, and then replaces the local
// copy (any -journal, -wal or -shm of an older copy beside it removed first); the local copy
// itself is never opened, so another copy of the program placing its own meanwhile changes
// nothing shown. A failed copy is never opened: the row gets its message instead, and the
// local copy stays as it was; a database that changed during every try gives "Problem
// reading the data".
StationResult CollectSales(DashState &state, int id, const QString &stationFolder,
                           const CollectOptions &options = {});

// How many stations are read at once.
constexpr int MaxStationReads = 8;

// Row writers. A message row: column 0 the description, columns 1 .. last merged, with the
// text, back colour and alignment 6. A figures row: column 0 the description, columns
// 1 .. 23 the cells, alignment 10; an empty table leaves the row empty.
void writeMessageRow(vx::Grid &gridFin, int row, const QString &description,
                     const QString &text, std::uint32_t colour);
void writeStationRow(vx::Grid &gridFin, int row, const QString &description,
                     const StationResult &result);

// Fills GridFin from GridLocs: rows = locationCount + 1, one row per station, a totals row
// when there are two or more, then the layout of dashboardIniPath (financialgrid.h). The
// active stations are read side by side, at most MaxStationReads at once, each within the
// time-out of dashboardIniPath (stationfiles.h), so stalled stations cost about one time-out
// together; the progress window shows the station last started. Their rows are then written
// in station-list order: before row i, progress(i) runs when given and pending window events
// run once. Returns false, doing nothing, when a collection is already running (a click or
// tick during those event passes); stops early when either grid or `context` (the main
// window's open life, when given) is destroyed meanwhile.
bool CollectFinTotals(DashState &state, const vx::Grid &gridLocs, vx::Grid &gridFin,
                      int locationCount, const QString &dashboardIniPath,
                      const std::function<void(int)> &progress = {},
                      const StationReader &read = {}, const QObject *context = nullptr);

// "Extracting from POS " & i
QString progressText(int stationRow);

} // namespace dash
