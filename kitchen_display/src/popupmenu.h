#pragma once
// The pop-up list of the order screens' button bar: the menu's rows, the list of delivery
// companies, and the placing of the list just above the bar over the button that opened it.
#include <QString>
#include <QStringList>
#include <cstdint>

class QWidget;
namespace vx { class Grid; }
namespace vx::db { class Connection; }

namespace kds::popupmenu {

// Pop-up modes: which button opened the list last (0: none, or closed by a choice or by a
// second press of the same button).
constexpr std::int16_t Closed = 0;
constexpr std::int16_t MenuOpen = 1;
constexpr std::int16_t FilterOpen = 2;

// Rows of the menu, 1..5, as shown (each text starts with two blanks).
enum MenuRow { CloseApp = 1, NoStock = 2, LowStock = 3, InsufficientStock = 4, RecallOrder = 5 };
QStringList MenuTexts();

// What a press of a pop-up's button leaves: pressed again while its own list is open, the
// list closes (Closed); otherwise the button's list opens (its mode).
std::int16_t ModeAfterPress(std::int16_t currentMode, std::int16_t buttonMode);

// Height of the list in twips: the default row height (grid units) x 15.1 x the data rows,
// to the nearest whole number, halves to the even neighbour.
int PopupHeightTwips(int defaultRowHeight, int dataRows);

// The list's look: 2 columns, Arial 9.75, default row height 40, the last column filling
// the width, whole rows selected. Applied once to a new list grid.
void FormatPopupGrid(vx::Grid *grid);

// Gives the list a header row and one row per text (in column 1, light grey cells).
void FillPopup(vx::Grid *grid, const QStringList &texts);

// Shows the list for its data rows: the row 0 hidden, left edge and width those of `button`
// (a control on `bar`), top at the bar's top + 130 twips - the height. The list and the bar
// share a parent. Drawing is suspended meanwhile.
void ShowPopupOver(vx::Grid *grid, const QWidget *button, const QWidget *bar);

// The delivery companies of the orders not completed, once each; an order without a company
// gives the empty text. Throws vx::db::Error.
QStringList DeliveryCompanies(vx::db::Connection &connection);

} // namespace kds::popupmenu
