/*
 * Builds and places the button bar's pop-up list, a vx::Grid whose row 0 is a hidden header and
 * whose data rows hold entries in column 1. FormatPopupGrid is applied once. FillPopup then sets
 * the rows and texts, and ShowPopupOver sizes the list through PopupHeightTwips and puts it above
 * the bar, over the button that opened it. ModeAfterPress tracks which button's list is open,
 * while MenuTexts and DeliveryCompanies supply the entries.
 */
#include "popupmenu.h"

#include <QWidget>
#include <vx/database.h>
#include <vx/grid.h>
#include <vx/twips.h>

namespace kds::popupmenu {

namespace {

constexpr std::uint32_t CellColour = 0xE0E0E0;
constexpr int TextColumn = 1;
constexpr int BarOverlapTwips = 130;
constexpr int FixedColumnWidth = 8;

} // namespace

QStringList MenuTexts()
{
    return {QStringLiteral("  Close App"), QStringLiteral("  No Stock"), QStringLiteral("  Low Stock"),
            QStringLiteral("  Insuffecient Stock"), QStringLiteral("  Recall an Order")};
}

std::int16_t ModeAfterPress(std::int16_t currentMode, std::int16_t buttonMode)
{
    // Example: pressing Menu while the mode is MenuOpen gives Closed. Pressing Filter then gives
    // FilterOpen, switching lists without a close in between.
    return currentMode == buttonMode ? Closed : buttonMode;
}

int PopupHeightTwips(int defaultRowHeight, int dataRows)
{
    // height x 15.1 x rows = height x rows x 151 / 10, rounded in whole numbers.
    const long long tenths = static_cast<long long>(defaultRowHeight) * dataRows * 151;
    // Whole tenths avoid floating point. Example: height 40 with 5 rows gives 30200 tenths,
    // exactly 3020 twips. Height 1 with 5 rows gives 755 tenths, and 75.5 rounds to the even 76.
    long long whole = tenths / 10;
    long long rest = tenths % 10;
    // C++ division truncates toward zero, so for a negative product the rest is moved into 0..9 to
    // round the same way as positive values.
    if (rest < 0) {
        whole -= 1;
        rest += 10;
    }
    if (rest > 5 || (rest == 5 && whole % 2 != 0))
        ++whole;
    return int(whole);
}

void FormatPopupGrid(vx::Grid *grid)
{
    grid->setCols(2);
    grid->setDefaultFont(QStringLiteral("Arial"), 9.75);
    grid->setDefaultRowHeight(40);
    grid->setExtendLastCol(true);
    // The fixed column 0 is a narrow margin; the entries take the rest of the width.
    grid->setColumnWidthUnits(0, FixedColumnWidth);
    grid->setSelectionModeCode(1);
    grid->setSelectionBackColor(CellColour);
    // The list is made as high as its rows: it never scrolls.
    grid->setScrollBars(false);
    grid->setFrameShape(QFrame::NoFrame);
}

void FillPopup(vx::Grid *grid, const QStringList &texts)
{
    // Dropping to one row first discards the previous rows before the new count is set.
    grid->setRows(1);
    grid->setRows(int(texts.size()) + 1);
    // Every cell gets the light grey, the header row and fixed column included.
    for (int r = 0; r < grid->rows(); ++r)
        for (int c = 0; c < grid->cols(); ++c)
            grid->setCellBackColor(r, c, CellColour);
    for (int i = 0; i < texts.size(); ++i)
        grid->setCellText(i + 1, TextColumn, texts[i]);
}

void ShowPopupOver(vx::Grid *grid, const QWidget *button, const QWidget *bar)
{
    QWidget *parent = grid->parentWidget();
    // rows() - 1 leaves the hidden header out of the height.
    const int height = PopupHeightTwips(grid->defaultRowHeight(), grid->rows() - 1);
    const int barTop = bar->mapTo(parent, QPoint(0, 0)).y();
    const int left = button->mapTo(parent, QPoint(0, 0)).x();
    grid->setAutoRedraw(false);
    // barTop is in pixels. It is turned into twips, the 130-twip overlap is added and the height
    // subtracted, so the list's bottom edge lies 130 twips below the bar's top.
    grid->setGeometry(left, vx::twips(barTop * vx::TwipsPerPixel + BarOverlapTwips - height), button->width(),
                      vx::twips(height));
    grid->setRowHeightUnits(0, 0);
    grid->show();
    // raise puts the list above its sibling widgets, the bar among them.
    grid->raise();
    grid->setAutoRedraw(true);
}

QStringList DeliveryCompanies(vx::db::Connection &connection)
{
    vx::db::Recordset rs = connection.query(
        QStringLiteral("SELECT DISTINCT(DELIVERYCO) from tblOrder WHERE COMPLETED = ? ORDER BY DELIVERYCO"), {false});
    QStringList companies;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const QVariant v = rs.value(0);
        // Rows come sorted by DELIVERYCO, and removeDuplicates keeps each text at its first place,
        // so the list stays in that order.
        companies << (v.isNull() ? QString() : v.toString());
    }
    // No company (Null) and the empty text are one entry.
    companies.removeDuplicates();
    return companies;
}

} // namespace kds::popupmenu
