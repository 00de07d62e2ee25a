#pragma once
// The one-station reports of the financial tab: the station's figures one under another,
// its sales journal and its voided lines. Plain functions build the report rows; the
// Show* routines fill the report window and show it.
#include <QString>
#include <QStringList>
#include <QList>

namespace vx { class Grid; }

namespace dash {

struct DashState;

// The GridFin row a report is made for: the active row, or -1 when there is none to
// report on (the caption row, the totals row of a grid of two or more stations, or a
// station's message row, whose column 1 starts with "X").
int reportRow(const vx::Grid &gridFin);

// ---- financial report ----
struct FinancialLine {
    QString description;   // caption of the GridFin column
    QString amount;        // the cell's text followed by three blanks
};
// One line per GridFin column 1 .. last, in column order (hidden columns included).
QList<FinancialLine> financialLines(const vx::Grid &gridFin, int row);

// ---- journal report ----
// The station's journal and its local copy.
QString journalSource(const QString &stationFolder);       // folder\Posdata\SalesJournal.txt
QString journalCopyPath(const QString &appDir);           // appDir\Posdata\SalesJournalTemp.txt
// Copies the station's journal into a work folder of this run's own (off the window's
// thread, stationfiles.h), reads its lines there into *lines and leaves it as the local copy
// (replaced each time). False with the reason when the station folder is empty, the journal
// does not lie inside the station folder, the station does not answer in time, or the copy
// or its reading fails; the local copy then stays as it was.
bool copyJournal(DashState &state, const QString &stationFolder, QStringList *lines, QString *error);
// The lines of the local copy, unchanged. False with the reason when it cannot be read.
bool readJournalCopy(const QString &appDir, QStringList *lines, QString *error);

// ---- void report ----
struct VoidLine {
    QString sdate, stime, description, qty, amount, cashier, authorisedBy, saleNo;
};
// The report's own work file appDir\Posdata\SalesVoidReport.mdb, so that the program's
// SalesDashboard.mdb (a station's own database when the program runs on a station) stays
// as it is.
QString voidWorkPath(const QString &appDir);
// Copies stationFolder\Posdata\Sales.mdb with its journal or write-ahead log over the work
// file (off the window's thread; stationfiles.h), opens
// it on the program's connection and reads tblVoid ordered by ID (a Null reads as the empty
// text); the connection is closed again. False with the reason when the folder is empty or
// Sales.mdb lies outside it, the station does not answer in time, or the copy, the opening
// or the query fails.
bool readVoids(DashState &state, const QString &stationFolder, QList<VoidLine> *lines,
               QString *error);

// ---- filling the report grid (Grid1 of frmFin) ----
void fillFinancialGrid(vx::Grid &grid, const QList<FinancialLine> &lines);
void fillJournalGrid(vx::Grid &grid, const QStringList &lines);
void fillVoidGrid(vx::Grid &grid, const QList<VoidLine> &lines);
void SetupTheVoidGrid(vx::Grid &grid);   // captions, widths and alignments of the void report

// ---- the three buttons of the financial tab ----
// Each does nothing for a row reportRow() rejects; otherwise builds its report into the
// report window (state.Report, created on first use), sets its title from GridLocs column
// 2 of the row and shows it. A failing journal or void report shows its message through the
// message service and no report.
void ShowFinancial(DashState &state, const vx::Grid &gridFin, const vx::Grid &gridLocs);
void CopyTheJournal(DashState &state, const vx::Grid &gridFin, const vx::Grid &gridLocs);
void ShowVoids(DashState &state, const vx::Grid &gridFin, const vx::Grid &gridLocs);

} // namespace dash
