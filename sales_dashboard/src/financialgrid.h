#pragma once
// Layout of the financial grid GridFin: captions, widths, row heights and font from section
// GENERAL of DASHBOARD_CONFIG.INI, and the totals row of a grid of two or more stations.
#include <QString>
#include <QStringList>
#include <vx/currency.h>

namespace vx { class Grid; }

namespace dash {

constexpr int FinColumns = 24;          // columns 0 .. 23
constexpr int FinFirstColumnWidth = 140;
constexpr int FinHiddenColumn = 19;     // "Promo Item": width 0, still summed

// Captions of columns 1 .. 23 (index 0 is column 1).
const QStringList &finCaptions();
// True for the count columns (2, 7, 9, 11, 13, 14), written "0"; the rest "0.00".
bool isCountColumn(int col);
// "0": the nearest whole number (halves away from zero).
QString formatCount(double value);
QString formatCount(vx::Currency value);
// A value in the format of its column.
QString formatColumnValue(int col, double value);
QString formatColumnValue(int col, vx::Currency value);

// Section GENERAL of DASHBOARD_CONFIG.INI, read on every layout. A missing key gives its
// default; a value that is not a number (empty, letters) or not above 0 gives the default
// too (row heights: whole numbers; the font size may have decimals).
struct GridSettings {
    int rowHeightTop = 30;
    int rowHeightData = 25;
    QString font = QStringLiteral("ARIAL");
    double fontSize = 9;
};
GridSettings readGridSettings(const QString &dashboardIniPath);

// The sum of column col over rows firstRow .. lastRow, in the currency type: each cell adds
// the number its text starts with (the leading-number rule, read exactly; "X..." messages
// and empty cells add 0). Throws the Overflow error (vx::RuntimeError 6) when the sum lies
// beyond the currency's range.
vx::Currency sumColumn(const vx::Grid &grid, int col, int firstRow, int lastRow);

// Writes "TOTALS" and the column sums into the grid's last row (the caller has added it).
// A sum beyond the currency's range is shown as the error's description, "Overflow".
void SummariseTotals(vx::Grid &gridFin, const QString &dashboardIniPath);
// Captions, widths, wrap, row heights, font; then switches the grid's redraw on.
void FinancialColnameheaders(vx::Grid &gridFin, const QString &dashboardIniPath);

} // namespace dash
