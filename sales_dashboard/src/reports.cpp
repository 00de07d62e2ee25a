/*
 * Builds the three one-station reports of the financial tab. The row comes from reportRow and must
 * also exist in the station list. The financial report reads the GridFin row directly. The journal
 * and void reports first copy files from the station's share inside stationReport, which allows
 * one reading at a time and drops the result when the main window went away during the wait. The
 * fill* functions rebuild Grid1 of the report window, and showReport titles it and brings it to
 * the front.
 */
#include "reports.h"

#include "dashstate.h"
#include "frmreport.h"
#include "mdmain.h"
#include "mdopendatabase.h"
#include "stationfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <vx/grid.h>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/safefile.h>
#include <vx/textfile.h>
#include <vx/twips.h>

namespace dash {

namespace {

const QString CrLf = QStringLiteral("\r\n");

// How long a station may take for a report: the time-out of DASHBOARD_CONFIG.INI. The
// report's wait gives up when the main window (which holds the grids) is closed.
ShareWait reportWait(DashState &state)
{
    // The time-out is read from the ini file for each report, so a changed STATION_TIMEOUT applies
    // to the next report without a restart.
    return ShareWait{StationTimeoutMs(DashboardIniFile(state)), state.MainOpen.data()};
}

// The report grid emptied and sized anew: fresh cells, default widths and alignments.
void resetGrid(vx::Grid &grid, int rows, int cols)
{
    // Shrinking to zero rows and columns first discards the cells and formatting of the previous
    // report, so a financial report keeps none of the void report's widths or alignments.
    grid.setRows(0);
    grid.setCols(0);
    grid.setCols(cols);
    grid.setRows(rows);
    grid.setDefaultFont(QStringLiteral("Arial"), 9);   // the journal's Courier New ends with it
}

QString stationName(const vx::Grid &gridLocs, int row) { return gridLocs.cellText(row, 2); }
QString stationFolder(const vx::Grid &gridLocs, int row) { return gridLocs.cellText(row, 3); }

// The row to report on, also present in the station list; -1 when there is none.
int stationRow(const vx::Grid &gridFin, const vx::Grid &gridLocs)
{
    // reportRow bounds the row to GridFin; it must also lie inside GridLocs, whose columns 2 and 3
    // give the name and folder for the same row index.
    const int r = reportRow(gridFin);
    return r > 0 && r < gridLocs.rows() ? r : -1;
}

void showReport(frmFin &w, const QString &title)
{
    w.lblInfo->setText(title);
    w.show();
    w.raise();
    w.activateWindow();
}

} // namespace

int reportRow(const vx::Grid &gridFin)
{
    // Example: caption row 0, stations in rows 1 to 3 and totals in row 4, so rows() is 5. Active
    // row 4 gives -1; row 2 gives 2 unless its column 1 starts with X. With only two rows there is
    // no totals check, and row 1 is reported.
    const int r = gridFin.activeRow();
    if (r <= 0 || r >= gridFin.rows())
        return -1;
    if (gridFin.rows() > 2 && r == gridFin.rows() - 1)
        return -1;   // the totals row
    if (gridFin.cellText(r, 1).startsWith(QLatin1Char('X')))
        return -1;   // a station that was not read
    return r;
}

QList<FinancialLine> financialLines(const vx::Grid &gridFin, int row)
{
    QList<FinancialLine> lines;
    // Column 0 is skipped. Each later column gives one line, with its caption from row 0 and its
    // amount from the chosen row.
    for (int k = 1; k < gridFin.cols(); ++k)
        lines.append({gridFin.cellText(0, k), gridFin.cellText(row, k) + QStringLiteral("   ")});
    return lines;
}

QString journalSource(const QString &stationFolder)
{
    return vx::paths::join(stationFolder, QStringLiteral("\\Posdata\\SalesJournal.txt"));
}

QString journalCopyPath(const QString &appDir)
{
    return vx::paths::join(appDir, QStringLiteral("\\Posdata\\SalesJournalTemp.txt"));
}

bool copyJournal(DashState &state, const QString &stationFolder, QStringList *lines, QString *error)
{
    QString why;
    const QString copy = journalCopyPath(state.AppDir);
    auto failed = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Copied and read in a work folder of this run's own, then left as the local copy.
    vx::files::LockedTempDir work(QFileInfo(copy).absolutePath(), StationCopyPrefix);
    // The work folder is made in the local copy's own folder, so ReplaceFile only moves the file
    // out of it. If the folder cannot be made, its status gives the reason and the local copy is
    // untouched.
    if (!work.isValid())
        return failed(work.status().text());
    const QString inWork = work.filePath(QFileInfo(copy).fileName());
    if (!CopyStationFile(state, stationFolder, QStringLiteral("\\Posdata\\SalesJournal.txt"), inWork, JournalLimit,
                         reportWait(state), &why))
        return failed(why);
    const std::optional<QStringList> read = vx::text::readLines(inWork);
    // A read failure returns before ReplaceFile, so the local copy stays as the last good one;
    // *lines is set only after the move succeeded.
    if (!read)
        return failed(QStringLiteral("%1 cannot be read.").arg(inWork));
    if (!ReplaceFile(inWork, copy, &why))
        return failed(why);
    if (lines)
        *lines = *read;
    return true;
}

bool readJournalCopy(const QString &appDir, QStringList *lines, QString *error)
{
    // The copy is read as it stands, with no station access and no wait; *lines is left unchanged
    // on failure.
    const std::optional<QStringList> read = vx::text::readLines(journalCopyPath(appDir));
    if (!read) {
        if (error)
            *error = QStringLiteral("%1 cannot be read.").arg(journalCopyPath(appDir));
        return false;
    }
    *lines = *read;
    return true;
}

QString voidWorkPath(const QString &appDir)
{
    return vx::paths::join(appDir, QStringLiteral("\\Posdata\\SalesVoidReport.mdb"));
}

bool readVoids(DashState &state, const QString &stationFolder, QList<VoidLine> *lines,
               QString *error)
{
    QString why;
    const QString work = voidWorkPath(state.AppDir);
    // The connection is closed before the reason is reported, so a failed report does not leave
    // the copy open on state.Connection.
    auto fail = [&](const QString &reason) {
        vx::CloseConnection(state.Connection);
        if (error)
            *error = reason;
        return false;
    };
    DatabaseCopy copy;
    if (!CopyStationDatabase(state, stationFolder, QStringLiteral("\\Posdata\\Sales.mdb"), work, SalesDatabaseLimit,
                             reportWait(state), &copy, &why))
        return fail(why);
    // Read in the copy's own work folder, then left as the work file.
    struct Leave {
        DashState &state;
        DatabaseCopy &copy;
        QString work;
        // Runs on every way out after a successful copy, including failed opening and failed
        // query. The connection is closed before PlaceDatabaseCopy moves the copy over the work
        // file; a placing failure is not reported.
        ~Leave()
        {
            vx::CloseConnection(state.Connection);
            PlaceDatabaseCopy(copy, work, nullptr);
        }
    } leave{state, copy, work};
    if (!OpenDatabaseFile(state, copy.database))
        return fail(QStringLiteral("The copy of %1\\Posdata\\Sales.mdb cannot be opened.").arg(stationFolder));
    QList<VoidLine> read;
    try {
        vx::db::Recordset rs = state.Connection->query(
            QStringLiteral("select * from tblVoid order by ID"));
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            // Fields are read by name; a Null gives the empty text and any other value its
            // QVariant text form.
            auto text = [&](const char *name) {
                const QVariant v = rs.value(QLatin1String(name));
                return v.isNull() ? QString() : v.toString();
            };
            read.append({text("sdate"), text("stime"), text("Description"), text("qty"),
                         text("amount"), text("cashier"), text("authorisedby"), text("saleno")});
        }
        rs.close();
    } catch (const vx::db::Error &e) {
        return fail(e.description());
    }
    vx::CloseConnection(state.Connection);
    *lines = read;
    return true;
}

void fillFinancialGrid(vx::Grid &grid, const QList<FinancialLine> &lines)
{
    // One row per line plus the caption row, and three columns: hidden column 0, description and
    // amount. Example: 12 GridFin columns give 11 lines and so 12 rows.
    resetGrid(grid, int(lines.size()) + 1, 3);
    for (int k = 1; k <= lines.size(); ++k) {
        grid.setCellText(k, 1, lines[k - 1].description);
        grid.setCellText(k, 2, lines[k - 1].amount);
    }
    grid.setColumnWidthUnits(0, 0);
    grid.setColumnWidthUnits(1, 300);
    grid.setColumnWidthUnits(2, 150);
    grid.setColumnAlignment(2, 14);
    grid.setAutoRedraw(true);
    grid.setCellText(0, 1, QStringLiteral("Description"));
    grid.setCellText(0, 2, QStringLiteral("Amount"));
    grid.setDefaultRowHeight(35);
    grid.setRowHeightUnits(0, 35);
    // Only the width is set, to 7125 twips; the height stays as it was.
    grid.resize(vx::twips(7125), grid.height());
}

void fillJournalGrid(vx::Grid &grid, const QStringList &lines)
{
    resetGrid(grid, int(lines.size()) + 1, 2);
    for (int k = 1; k <= lines.size(); ++k)
        grid.setCellText(k, 1, lines[k - 1]);
    grid.setDefaultFont(QStringLiteral("Courier New"), 9);
    grid.setColumnWidthUnits(0, 0);
    grid.setAutoRedraw(true);
}

void fillVoidGrid(vx::Grid &grid, const QList<VoidLine> &lines)
{
    // Column 0 stays empty; the eight VoidLine fields fill columns 1 to 8 in the order
    // SetupTheVoidGrid's captions follow.
    resetGrid(grid, int(lines.size()) + 1, 9);
    for (int k = 1; k <= lines.size(); ++k) {
        const VoidLine &v = lines[k - 1];
        const QString cells[8] = {v.sdate,  v.stime,   v.description,  v.qty,
                                  v.amount, v.cashier, v.authorisedBy, v.saleNo};
        for (int c = 0; c < 8; ++c)
            grid.setCellText(k, c + 1, cells[c]);
    }
    SetupTheVoidGrid(grid);
}

void SetupTheVoidGrid(vx::Grid &grid)
{
    // captions[c - 1] names column c, so this list must keep the order of fillVoidGrid's cells
    // array.
    static const char *const captions[8] = {"Date",   "Time",    "Description",  "QTY",
                                            "Amount", "Cashier", "Authorisedby", "Saleno"};
    for (int c = 1; c <= 8; ++c)
        grid.setCellText(0, c, QString::fromLatin1(captions[c - 1]));
    grid.setColumnWidthUnits(3, 200);
    grid.setColumnWidthUnits(6, 150);
    grid.setColumnWidthUnits(7, 150);
    for (int c = 1; c <= 8; ++c)
        grid.setColumnAlignment(c, 10);
    grid.setColumnAlignment(3, 6);
    grid.setCellAlignment(0, 3, 10);
    grid.setDefaultRowHeight(30);
    grid.setRowHeightUnits(0, 35);
    grid.resize(vx::twips(14460), grid.height());
    grid.setAutoRedraw(true);
}

void ShowFinancial(DashState &state, const vx::Grid &gridFin, const vx::Grid &gridLocs)
{
    // There is no station wait and no ReportReading guard here, because the figures come from
    // GridFin itself.
    const int r = stationRow(gridFin, gridLocs);
    if (r < 0)
        return;
    frmFin &w = reportWindow(state);
    fillFinancialGrid(*w.Grid1, financialLines(gridFin, r));
    showReport(w, QStringLiteral("Financial Report for ") + stationName(gridLocs, r));
}

namespace {

// Marks a report as being read; not started when one is read already (a click during its
// wait).
struct ReportReading {
    DashState &state;
    bool started;
    // started is false when a report is already being read. The destructor then leaves the flag
    // alone, so only the outer reading clears it.
    explicit ReportReading(DashState &s) : state(s), started(!s.ReadingReport) { state.ReadingReport = true; }
    ~ReportReading()
    {
        if (started)
            state.ReadingReport = false;
    }
};

// A report of the station selected in GridFin, one at a time (a click while one is read or
// its message shows is ignored): read(folder, &error) waits for the station; then, unless
// the main window went away meanwhile, show(read's answer, error, the station's name).
void stationReport(DashState &state, const vx::Grid &gridFin, const vx::Grid &gridLocs,
                   const std::function<bool(const QString &folder, QString *error)> &read,
                   const std::function<void(bool ok, const QString &error, const QString &name)> &show)
{
    const int r = stationRow(gridFin, gridLocs);
    if (r < 0)
        return;
    const ReportReading reading(state);
    if (!reading.started)
        return;
    const QString name = stationName(gridLocs, r);
    // Both are guarded pointers taken before the wait, because the grid can be deleted with its
    // window and MainOpen can go away while read waits.
    const QPointer<const vx::Grid> window(&gridFin);
    const QPointer<const QObject> mainOpen(state.MainOpen);
    const bool hadMain = !mainOpen.isNull();
    QString error;
    const bool ok = read(stationFolder(gridLocs, r), &error);
    if (!window || (hadMain && !mainOpen))
        return;   // the main window went away or was closed while the station was read
    show(ok, error, name);
}

} // namespace

void CopyTheJournal(DashState &state, const vx::Grid &gridFin, const vx::Grid &gridLocs)
{
    // The lines are read where they were copied, so the report never shows a journal another
    // copy of the program placed meanwhile: the reading has no failure of its own.
    QStringList lines;
    // Both lambdas share lines by reference: copyJournal fills it, and the show step uses it only
    // when copied is true.
    stationReport(
        state, gridFin, gridLocs,
        [&](const QString &folder, QString *error) { return copyJournal(state, folder, &lines, error); },
        [&](bool copied, const QString &error, const QString &name) {
            if (!copied) {
                // On failure no report window is made or changed; the reason from copyJournal
                // follows the fixed text on a new line.
                vx::MessageService::msgBox(
                    QStringLiteral("An error occurred(ERR) trying to copy the file. Error ") + CrLf + error,
                    vx::MsgButtons::Ok);
                return;
            }
            frmFin &w = reportWindow(state);
            fillJournalGrid(*w.Grid1, lines);
            showReport(w, QStringLiteral("Journal Report for ") + name);
        });
}

void ShowVoids(DashState &state, const vx::Grid &gridFin, const vx::Grid &gridLocs)
{
    QList<VoidLine> lines;
    stationReport(
        state, gridFin, gridLocs,
        [&](const QString &folder, QString *error) { return readVoids(state, folder, &lines, error); },
        [&](bool read, const QString &error, const QString &name) {
            if (!read) {
                vx::MessageService::msgBox(QStringLiteral("The voids of %1 cannot be read.").arg(name)
                                               + CrLf + CrLf + error,
                                           vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
                return;
            }
            frmFin &w = reportWindow(state);
            fillVoidGrid(*w.Grid1, lines);
            // The window is widened to 14940 twips to hold the void grid, which SetupTheVoidGrid
            // makes 14460 twips wide; the height is kept.
            w.resize(vx::twips(14940), w.height());
            showReport(w, QStringLiteral("Void Report for ") + name);
        });
}

} // namespace dash
