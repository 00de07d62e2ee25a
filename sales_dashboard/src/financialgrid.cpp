/*
 * Lays out the financial grid and fills its totals row. readGridSettings reads section GENERAL of
 * the dashboard ini again on every layout, falling back to the struct defaults. The formatting
 * helpers write count columns as whole numbers and every other column as money. SummariseTotals
 * adds rows 1 .. last-1 of each column in the currency type and writes the sums into the last row.
 * Setting the grid's font resets per-cell fonts, so the totals row is styled after the font: by
 * SummariseTotals, and again by FinancialColnameheaders when the grid already has a totals row.
 */
#include "financialgrid.h"

#include <vx/colour.h>
#include <vx/grid.h>
#include <vx/ini.h>
#include <vx/numbers.h>
#include <vx/runtimeerror.h>

#include <QFont>
#include <QTableWidgetItem>
#include <cmath>

namespace dash {

namespace {

const QString General = QStringLiteral("GENERAL");
// Alignment code used for the cells of the totals row.
constexpr int Centred = 10;

// Gives the fallback unless the trimmed text is a whole number above 0; "12" gives 12, while "0",
// "-3", "12.5" and "" give the fallback, since toInt rejects decimals.
int positiveInt(const QString &text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok && v > 0 ? v : fallback;
}

// Like positiveInt but accepts decimals, so a FONTSIZE of "9.5" gives 9.5, while "0" or "abc" give
// the fallback.
double positiveNumber(const QString &text, double fallback)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && v > 0 ? v : fallback;
}

bool hasTotalsRow(const vx::Grid &grid)
{
    // Caption row, two or more stations, totals row.
    const int last = grid.rows() - 1;
    // At least four rows: the caption row, two stations and the totals row. A one-station grid has
    // no totals row, so its row 2 is never styled as totals.
    return grid.rows() >= 4 && grid.cellText(last, 0) == QLatin1String("TOTALS");
}

// Bold at FONTSIZE + 1 on the button face for the sums; "TOTALS" bold and italic at the
// grid's size. Applied after the grid's font is set, which resets per-cell fonts.
void styleTotalsRow(vx::Grid &grid, const GridSettings &settings)
{
    const int last = grid.rows() - 1;
    // Column 0 holds the "TOTALS" label and is styled separately below.
    for (int c = 1; c < grid.cols(); ++c) {
        grid.setCellAlignment(last, c, Centred);
        grid.setCellFontBold(last, c, true);
        grid.setCellFontSize(last, c, settings.fontSize + 1);
        grid.setCellBackColor(last, c, vx::colours::ButtonFace);
    }
    grid.setCellFontBold(last, 0, true);
    // The cell may not have an item yet; in that case only setCellFontBold applies and no italic
    // is set.
    if (QTableWidgetItem *it = grid.item(last, 0)) {
        QFont f = it->font();
        f.setBold(true);
        f.setItalic(true);
        it->setFont(f);
    }
}

} // namespace

const QStringList &finCaptions()
{
    static const QStringList captions{
        QStringLiteral("Turnover Amount"),  QStringLiteral("No.Of Sales"),
        QStringLiteral("Total Cash"),       QStringLiteral("Total Card"),
        QStringLiteral("Total Account"),    QStringLiteral("Waste Amount"),
        QStringLiteral("Waste Qty"),        QStringLiteral("Refund Amount"),
        QStringLiteral("Refund Qty"),       QStringLiteral("Cancel Sale Amount"),
        QStringLiteral("Cancel Sale Qty"),  QStringLiteral("Void Amount"),
        QStringLiteral("Void Qty"),         QStringLiteral("NoSale"),
        QStringLiteral("Account Payment"),  QStringLiteral("Discount Amount"),
        QStringLiteral("Staff Discount"),   QStringLiteral("Minus Amount"),
        QStringLiteral("Promo Item"),       QStringLiteral("Voucher Amount"),
        QStringLiteral("Layby Amount"),     QStringLiteral("Payout Amount"),
        QStringLiteral("Receive Cash Amount"),
    };
    return captions;
}

bool isCountColumn(int col)
{
    switch (col) {
    case 2: case 7: case 9: case 11: case 13: case 14:
        return true;
    default:
        return false;
    }
}

QString formatCount(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // For example, 2.5 gives 3 and -2.5 gives -3; a NaN or infinity already gave "0" above.
    const double whole = std::round(value);   // halves away from zero
    // A value such as -0.3 rounds to -0.0; comparing it with 0 turns it into 0.0, so "-0" is never
    // written.
    return QString::number(whole == 0 ? 0.0 : whole, 'f', 0);
}

QString formatCount(vx::Currency value)
{
    // The currency holds a scaled integer. Splitting it by division and remainder avoids adding
    // half a unit, which could leave the 64-bit range at its ends.
    const qint64 raw = value.raw();
    const qint64 half = vx::Currency::Scale / 2;
    // Halves away from zero, without leaving the 64-bit range at its ends.
    qint64 whole = raw / vx::Currency::Scale;
    const qint64 rest = raw % vx::Currency::Scale;
    // C++ division truncates toward zero, so rest takes the sign of raw. For 2.5, whole is 2 and
    // rest is exactly half, giving 3; for -2.5, whole is -2 and rest is -half, giving -3.
    if (rest >= half)
        ++whole;
    else if (rest <= -half)
        --whole;
    return QString::number(whole);
}

QString formatColumnValue(int col, double value)
{
    return isCountColumn(col) ? formatCount(value) : vx::FormatMoney(value);
}

QString formatColumnValue(int col, vx::Currency value)
{
    return isCountColumn(col) ? formatCount(value) : vx::FormatMoney(value);
}

GridSettings readGridSettings(const QString &dashboardIniPath)
{
    // Starts from the struct defaults, which are also the fallbacks when a key is present but
    // invalid.
    GridSettings s;
    s.rowHeightTop = positiveInt(
        vx::ReadINI(dashboardIniPath, General, QStringLiteral("ROWHEIGHT_TOP"), 30), s.rowHeightTop);
    s.rowHeightData = positiveInt(
        vx::ReadINI(dashboardIniPath, General, QStringLiteral("ROWHEIGHT_DATA"), 25), s.rowHeightData);
    const QString font =
        vx::ReadINI(dashboardIniPath, General, QStringLiteral("FONT"), QStringLiteral("ARIAL"));
    // A blank FONT value keeps "ARIAL" rather than setting an empty font name.
    if (!font.trimmed().isEmpty())
        s.font = font.trimmed();
    s.fontSize = positiveNumber(
        vx::ReadINI(dashboardIniPath, General, QStringLiteral("FONTSIZE"), QStringLiteral("9")),
        s.fontSize);
    return s;
}

vx::Currency sumColumn(const vx::Grid &grid, int col, int firstRow, int lastRow)
{
    vx::Currency sum;
    // An overflow while adding throws out of this loop, leaving the caller to handle it.
    for (int r = firstRow; r <= lastRow; ++r)
        sum += vx::Currency::fromText(grid.cellText(r, col));
    return sum;
}

void SummariseTotals(vx::Grid &gridFin, const QString &dashboardIniPath)
{
    const int last = gridFin.rows() - 1;
    // A grid with only the caption row, or with no rows, has no row to hold totals.
    if (last < 1)
        return;
    // The last row is overwritten, so it must already have been added by the caller and is
    // excluded from the sums.
    gridFin.setCellText(last, 0, QStringLiteral("TOTALS"));
    for (int c = 1; c < gridFin.cols(); ++c) {
        QString total;
        // The exception is caught per column, so an overflow in one column still lets the other
        // columns get their sums.
        try {
            total = formatColumnValue(c, sumColumn(gridFin, c, 1, last - 1));
        } catch (const vx::RuntimeError &e) {
            total = e.description();
        }
        gridFin.setCellText(last, c, total);
    }
    // Styling comes after the texts are written, and it reads the ini again for the font size.
    styleTotalsRow(gridFin, readGridSettings(dashboardIniPath));
}

void FinancialColnameheaders(vx::Grid &gridFin, const QString &dashboardIniPath)
{
    const GridSettings settings = readGridSettings(dashboardIniPath);
    // The column count only grows here and is never reduced.
    if (gridFin.cols() < FinColumns)
        gridFin.setCols(FinColumns);
    const QStringList &captions = finCaptions();
    // The 23 captions fill columns 1 .. 23; the caption of column 0 is left as it is.
    for (int c = 1; c <= captions.size(); ++c)
        gridFin.setCellText(0, c, captions.at(c - 1));
    // The column is hidden by a width of 0 but still summed by SummariseTotals.
    gridFin.setColumnWidthUnits(FinHiddenColumn, 0);
    gridFin.setColumnWidthUnits(0, FinFirstColumnWidth);
    // Long captions wrap onto several lines of the caption row.
    gridFin.setWordWrap(true);
    // The default height applies to every row, so the caption row's height comes after it.
    gridFin.setDefaultRowHeight(settings.rowHeightData);
    gridFin.setRowHeightUnits(0, settings.rowHeightTop);
    // This call resets per-cell fonts, which is why the totals row is styled again below.
    gridFin.setDefaultFont(settings.font, settings.fontSize);
    if (hasTotalsRow(gridFin))
        styleTotalsRow(gridFin, settings);
    gridFin.setAutoRedraw(true);
}

} // namespace dash
