/*
 * Fills the financial grid with each station's sales figures. CollectFinTotals takes the stations
 * from the GridLocs rows and reads the active ones' share folders side by side through
 * state.Shares, probing each folder and copying its sales database. Then, in row order, it opens
 * each local copy, reads the waste and financial totals, and writes either a figures row or a
 * coloured message row. A copy that cannot be opened leads to one fresh read through collectSales.
 * state.Collecting refuses a second run, and QPointer checks end the run when a grid or the
 * context is deleted while events are served.
 */
#include "collect.h"

#include "dashstate.h"
#include "financialgrid.h"
#include "frmupdating.h"
#include "mdopendatabase.h"

#include <vx/dbconnect.h>
#include <vx/grid.h>
#include <vx/paths.h>
#include <vx/runtimeerror.h>
#include <vx/safefile.h>

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace dash {

namespace {

// Alignment codes passed to setCellAlignment, for figure cells and for message rows.
constexpr int Centred = 10;
constexpr int Left = 6;

// Summed into the single card figure in column 4. A Null in any of them throws.
const char *const CardColumns[] = {
    "TotalCard", "TotalCard2", "TotalCharge", "CreditTend1",
    "CreditTend2", "CreditTend3", "CreditTend4", "CreditTend5",
};

// GridFin columns 8 .. 23, in order.
const char *const TailColumns[] = {
    "RefundAmount", "RefundQty", "CancelSaleAmount", "CancelSaleQty", "VoidAmount",
    "VoidQty", "NoSale", "AccountPaymentAmt", "DiscountAmount", "StaffDiscAmount",
    "MinusAmount", "CompItemAmount", "VoucherAmount", "LaybyAmount", "PayoutAmount",
    "ReceiveCashAmunt",
};

// A figure of the row in the currency type. Not a number: a database error; beyond the
// currency's range: the Overflow error (vx::RuntimeError 6).
vx::Currency figureOf(const vx::db::Recordset &rs, const QString &column)
{
    bool ok = false;
    const double v = rs.value(column).toDouble(&ok);
    // A value that does not convert to a double is reported as a database error naming the column.
    if (!ok)
        throw vx::db::Error(QStringLiteral("%1 is not a number").arg(column));
    return vx::Currency::fromDouble(v);
}

// A single value of the row: empty when Null, else in its column's format.
QString cellOf(const vx::db::Recordset &rs, const QString &column, int gridCol)
{
    if (rs.isNull(column)) {
        rs.value(column);   // a missing column still fails
        return QString();
    }
    return formatColumnValue(gridCol, figureOf(rs, column));
}

// Only the message and colour are set; figures keep their defaults, with hasRow false.
StationResult message(const QString &text, std::uint32_t colour)
{
    StationResult r;
    r.message = text;
    r.colour = colour;
    return r;
}

// Runs the body with the program's connection closed again on every way out.
struct ConnectionCloser {
    // The destructor closes the connection on every exit, including when an exception is thrown.
    DashState &state;
    ~ConnectionCloser() { vx::CloseConnection(state.Connection); }
};

} // namespace

QList<Station> stationsFromGrid(const vx::Grid &gridLocs)
{
    QList<Station> stations;
    // Row 0 is the header. Columns 1 to 4 give the id, description, folder and active flag; an id
    // that is not a number reads as 0.
    for (int r = 1; r < gridLocs.rows(); ++r) {
        Station s;
        s.row = r;
        s.id = gridLocs.cellText(r, 1).trimmed().toInt();
        s.description = gridLocs.cellText(r, 2);
        s.folder = gridLocs.cellText(r, 3);
        s.active = gridLocs.cellText(r, 4);
        stations << s;
    }
    return stations;
}

QString localCopyPath(const QString &appDir, int id)
{
    // One local copy per station id; for example, id 3 gives Posdata\SalesDashboard3.mdb under
    // appDir.
    return vx::paths::join(appDir, QStringLiteral("\\Posdata\\SalesDashboard%1.mdb").arg(id));
}

QString stationDatabasePath(const QString &stationFolder)
{
    return vx::paths::join(stationFolder, QStringLiteral("\\Posdata\\SalesDashboard.mdb"));
}

QString probePath(const QString &stationFolder)
{
    return vx::paths::join(stationFolder, QStringLiteral("\\test.txt"));
}

QString progressText(int stationRow)
{
    return QStringLiteral("Extracting from POS %1").arg(stationRow);
}

StationFiles ReadStationFiles(const QString &stationFolder, const QString &localCopy)
{
    StationFiles files;
    // The probe shows that the station's folder is there and writable.
    if (stationFolder.trimmed().isEmpty() || !vx::paths::dirExists(stationFolder)) {
        files.message = MsgNotLocated;
        return files;
    }
    // An empty file written as every shared file is: a link or FIFO of its name is replaced,
    // never written through.
    if (!vx::files::writeFile(probePath(stationFolder), QByteArray())) {
        files.message = MsgNotLocated;
        return files;
    }

    const QString source = stationDatabasePath(stationFolder);
    if (!vx::paths::fileExists(source)) {
        files.message = MsgNoSalesFile;
        return files;
    }
    // With no work copy, a source that was changing during the copy reports a reading problem;
    // otherwise it reports no recorded sales.
    files.copy = CopyDatabase(source, localCopy, DayDatabaseLimit);
    if (!files.copy.work)
        files.message = files.copy.changing ? MsgProblemReading : MsgNoRecordedSales;
    return files;
}

WasteFigures GetWasteFigures(vx::db::Connection &connection)
{
    const vx::db::Recordset rs = connection.query(
        QStringLiteral("SELECT sum(qty) as TQty, sum(amount) as tAmt from tblWastage"));
    WasteFigures w;
    try {
        // A Null sum, as with no wastage rows, counts as zero.
        w.qty = rs.isNull(QStringLiteral("TQty")) ? vx::Currency() : figureOf(rs, QStringLiteral("TQty"));
        w.amount = rs.isNull(QStringLiteral("tAmt")) ? vx::Currency() : figureOf(rs, QStringLiteral("tAmt"));
    } catch (const std::exception &) {   // not a number, or beyond the currency's range
        w.qty = vx::Currency::fromWhole(9999);
        w.amount = vx::Currency::fromWhole(9999999);
    }
    return w;
}

StationFigures LoadFinancialFigures(vx::db::Connection &connection, const WasteFigures &waste)
{
    const vx::db::Recordset rs = connection.query(QStringLiteral("SELECT * FROM tblSalesFinancial"));
    StationFigures f;
    // With no row, hasRow stays false and writeStationRow leaves the grid row untouched.
    if (rs.eof())
        return f;
    vx::Currency card;
    for (const char *column : CardColumns) {
        const QString name = QLatin1String(column);
        if (rs.isNull(name))
            throw vx::db::Error(QStringLiteral("%1 is Null").arg(name));
        card += figureOf(rs, name);
    }
    // The cells are indexed by grid column. Column 0 holds the description and is written
    // elsewhere, while 4, 6 and 7 come from sums rather than single cells.
    f.cells[1] = cellOf(rs, QStringLiteral("turnoveramount"), 1);
    f.cells[2] = cellOf(rs, QStringLiteral("TurnoverQty"), 2);
    f.cells[3] = cellOf(rs, QStringLiteral("TotalCash"), 3);
    f.cells[4] = formatColumnValue(4, card);
    f.cells[5] = cellOf(rs, QStringLiteral("AccountAmount"), 5);
    f.cells[6] = formatColumnValue(6, waste.amount);
    f.cells[7] = formatColumnValue(7, waste.qty);
    int col = 8;
    for (const char *column : TailColumns) {
        // The tail columns fill grid columns 8 to 23 in order.
        f.cells[std::size_t(col)] = cellOf(rs, QLatin1String(column), col);
        ++col;
    }
    f.hasRow = true;
    return f;
}

namespace {

// Opens the copy that was read in its own work folder and reads its figures, then leaves
// it as the local copy. *openFailed: the copy cannot be opened (the caller reads the station
// once more).
StationResult openAndRead(DashState &state, StationFiles &files, const QString &local,
                          const DatabaseOpener &opener, bool *openFailed)
{
    *openFailed = false;
    // A message from the read takes precedence over opening anything.
    if (!files.message.isEmpty())
        return message(files.message, FailureColour);
    if (!files.copy.work || files.copy.database.isEmpty())
        return message(MsgNoRecordedSales, FailureColour);
    StationResult r;
    // The opener puts the copy into state.Connection. When it fails, the code still closes and
    // places the copy.
    if (!opener(state, files.copy.database)) {
        *openFailed = true;
    } else {
        try {
            const WasteFigures waste = GetWasteFigures(*state.Connection);
            r.figures = LoadFinancialFigures(*state.Connection, waste);
        } catch (const vx::db::Error &) {
            r = message(MsgNoRecordedSales, FailureColour);
        } catch (const vx::RuntimeError &) {   // figures beyond the currency's range
            r = message(MsgNoRecordedSales, FailureColour);
        }
    }
    vx::CloseConnection(state.Connection);   // the copy is moved closed
    // A failed placement turns figures into no recorded sales, except after a failed opening,
    // where the caller reads the station again anyway.
    if (!PlaceDatabaseCopy(files.copy, local, nullptr) && !*openFailed)
        return message(MsgNoRecordedSales, FailureColour);
    return r;
}

// CollectSales, after failedOpenings failed openings of copies read before.
StationResult collectSales(DashState &state, int id, const QString &stationFolder, const CollectOptions &options,
                           int failedOpenings)
{
    // Empty options fall back to the real file opener and station reader.
    const DatabaseOpener opener = options.open ? options.open : DatabaseOpener(&OpenDatabaseFile);
    const StationReader reader = options.read ? options.read : StationReader(&ReadStationFiles);
    ConnectionCloser closer{state};
    const QString local = localCopyPath(state.AppDir, id);
    // Each pass reads the share again off the thread. A result that arrives after the wait has its
    // work copy dropped.
    for (;;) {
        vx::OffThreadResult<StationFiles> read = ReadFromShare<StationFiles>(
            state, stationFolder, [reader, stationFolder, local] { return reader(stationFolder, local); },
            options.wait, [](StationFiles &late) { late.copy.work.reset(); });
        // A read that was not done, whether timed out or given up, reports not located.
        if (!read.done())
            return message(MsgNotLocated, FailureColour);
        bool openFailed = false;
        StationResult r = openAndRead(state, read.value, local, opener, &openFailed);
        if (!openFailed)
            return r;
        // failedOpenings counts across calls. Starting at 0 allows two reads, and starting at 1
        // allows one.
        if (++failedOpenings >= 2)
            return message(MsgProblemReading, FailureColour);
    }
}

// ---- stations read side by side ----

// One active station's read in a collection.
struct StationRead {
    QString local;                            // its local copy
    vx::OffThreadResult<StationFiles> files;  // done: what was read
};

// Reads the active stations side by side, as state.Shares runs calls, the progress window
// naming the station started last. By GridLocs row; *gaveUp when the window went away or
// the application quits meanwhile.
QHash<int, StationRead> readStations(DashState &state, const QList<Station> &stations, const StationReader &reader,
                                     const ShareWait &wait, bool *gaveUp)
{
    QList<int> rows;
    QList<QString> locals;
    // rows, locals and calls run in parallel: index i is the same station in each of them and in
    // results.
    std::vector<vx::ShareCalls::Call<StationFiles>> calls;
    for (const Station &station : stations) {
        if (!station.isActive())
            continue;
        const QString local = localCopyPath(state.AppDir, station.id);
        rows << station.row;
        locals << local;
        calls.push_back({station.folder, [reader, folder = station.folder, local] { return reader(folder, local); }});
    }
    // At most MaxStationReads reads run at once. The callback shows in the progress window the row
    // of the read that started last.
    std::vector<vx::OffThreadResult<StationFiles>> results = state.Shares.runEach<StationFiles>(
        calls, MaxStationReads, wait.timeoutMs, wait.context, [](StationFiles &late) { late.copy.work.reset(); },
        [&](std::size_t i) {
            if (frmUpdating *w = UpdatingWindow(state))
                w->lblTill->setText(progressText(rows[qsizetype(i)]));
        });
    QHash<int, StationRead> reads;
    *gaveUp = false;
    for (std::size_t i = 0; i < results.size(); ++i) {
        *gaveUp = *gaveUp || results[i].waited == vx::Waited::GaveUp;
        reads.insert(rows[qsizetype(i)], StationRead{locals[qsizetype(i)], std::move(results[i])});
    }
    return reads;
}

} // namespace

StationResult CollectSales(DashState &state, int id, const QString &stationFolder,
                           const CollectOptions &options)
{
    return collectSales(state, id, stationFolder, options, 0);
}

void writeMessageRow(vx::Grid &gridFin, int row, const QString &description,
                     const QString &text, std::uint32_t colour)
{
    // The message fills one merged span from column 1 to the last column.
    const int last = gridFin.cols() - 1;
    gridFin.setCellText(row, 0, description);
    gridFin.mergeCells(row, 1, row, last);
    gridFin.setCellText(row, 1, text);
    gridFin.setCellBackColor(row, 1, colour);
    gridFin.setCellAlignment(row, 1, Left);
}

void writeStationRow(vx::Grid &gridFin, int row, const QString &description,
                     const StationResult &result)
{
    if (!result.message.isEmpty()) {
        writeMessageRow(gridFin, row, description, result.message, result.colour);
        return;
    }
    if (!result.figures.hasRow)
        return;
    gridFin.setCellText(row, 0, description);
    const int last = gridFin.cols() - 1;
    // Columns beyond the figures' size keep their old text but are still centred.
    for (int c = 1; c <= last; ++c) {
        if (c < int(result.figures.cells.size()))
            gridFin.setCellText(row, c, result.figures.cells[std::size_t(c)]);
        gridFin.setCellAlignment(row, c, Centred);
    }
}

bool CollectFinTotals(DashState &state, const vx::Grid &gridLocs, vx::Grid &gridFin,
                      int locationCount, const QString &dashboardIniPath,
                      const std::function<void(int)> &progress, const StationReader &read,
                      const QObject *context)
{
    // This is the only path that returns false. Done clears the flag on every return after this
    // point.
    if (state.Collecting)
        return false;
    state.Collecting = true;
    struct Done {
        DashState &s;
        ~Done() { s.Collecting = false; }
    } done{state};

    // These detect the grids or context being deleted while events are served.
    QPointer<const vx::Grid> locs(&gridLocs);
    QPointer<vx::Grid> fin(&gridFin);
    // Without a context, the financial grid itself serves as the one whose deletion ends the
    // waits.
    const QPointer<const QObject> open(context ? context : &gridFin);
    CollectOptions options;
    options.wait = ShareWait{StationTimeoutMs(dashboardIniPath), open.data()};
    options.read = read ? read : StationReader(&ReadStationFiles);
    // Cutting to one row and clearing spans removes the merged message rows of an earlier run. The
    // grid then gets a header plus one row per location, with a negative count treated as 0.
    gridFin.setRows(1);
    gridFin.clearSpans();
    gridFin.setAutoRedraw(false);
    gridFin.setRows(qMax(0, locationCount) + 1);

    const QList<Station> stations = stationsFromGrid(gridLocs);
    bool gaveUp = false;
    // Returning true here means the run ended, not that every row was written.
    QHash<int, StationRead> reads = readStations(state, stations, options.read, options.wait, &gaveUp);
    if (gaveUp || !locs || !fin || !open)
        return true;   // the window went away while the stations were read

    for (const Station &station : stations) {
        if (frmUpdating *w = UpdatingWindow(state))
            w->lblTill->setText(progressText(station.row));
        if (progress)
            progress(station.row);
        QCoreApplication::processEvents();
        if (!locs || !fin || !open)
            return true;   // the window went away while events ran
        if (!station.isActive()) {
            writeMessageRow(gridFin, station.row, station.description, MsgDisabled, DisabledColour);
            continue;
        }
        // A station with no read for its row, or a read that was not done, stays not located.
        StationResult result = message(MsgNotLocated, FailureColour);
        const auto read = reads.find(station.row);
        if (read != reads.end() && read->files.done()) {
            ConnectionCloser closer{state};
            bool openFailed = false;
            // The first opening always uses the file opener.
            result = openAndRead(state, read->files.value, read->local, DatabaseOpener(&OpenDatabaseFile), &openFailed);
            if (openFailed)
                result = collectSales(state, station.id, station.folder, options, 1);
            if (!locs || !fin || !open)
                return true;   // the window went away while the station was read again
        }
        writeStationRow(gridFin, station.row, station.description, result);
    }

    // With at least two station rows, one more row is added for the totals.
    if (gridFin.rows() > 2) {
        gridFin.setRows(gridFin.rows() + 1);
        SummariseTotals(gridFin, dashboardIniPath);
    }
    // Column headers are written whether or not a totals row was added.
    FinancialColnameheaders(gridFin, dashboardIniPath);
    return true;
}

} // namespace dash
