#pragma once
// Rules of the order screen's panels, as plain functions that the order screen applies:
// where a panel goes on the two screen rows of five slots, how a long order spreads over
// a panel's four grids, how wide a panel gets, how a page is filled, and the texts of a
// panel line. Positions and widths are in twips.
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <vector>

namespace kds::panellayout {

constexpr int SlotsPerRow = 5;
constexpr int ScreenRows = 2;
constexpr int PanelWidth = 3840;      // a one-slot panel
constexpr int SlotWidth = 3870;       // a panel and the gap after it
constexpr int SecondRowTop = 5130;
constexpr int GridGap = 50;           // between two grids of a wide panel
constexpr int SpreadRow = 10;         // the line in this row starts the next grid
constexpr int MaxPages = 200;         // pages the page history holds

// Slots taken so far on the screen being filled.
struct SlotCursor {
    int usedSlots = 0;   // in the current screen row, 0..5
    int screenRow = 1;   // 1 or 2
};

struct SlotPlacement {
    bool fits = false;
    int left = 0;
    int top = 0;
};

// Places a panel of `slotCount` slots (1..4) at the cursor and takes its slots. When the
// current screen row has too few free slots the panel goes to the start of screen row 2;
// when that happens in row 2 the screen is full: the result does not fit and the cursor
// goes back to screen row 1.
SlotPlacement PlaceInSlots(SlotCursor &cursor, int slotCount);

// Width of a panel whose order spread over `extraGrids` grids beside its first (0..3):
// 3840, 7610, 11490, 15270.
int FrameWidth(int extraGrids);
// Slots such a panel takes: 1..4.
int SlotsOf(int extraGrids);

// Column 2 (description) and column 4 (kind: "1" main line, "2" modifier line) of one row
// of a panel's first grid.
struct GridLine {
    QString description;
    QString kind;
};

// How an order of more than nine lines spreads over a panel's grids. Rows count from 1
// (row 0 is the header row); `lines` of grid k lists, for its rows 1, 2, ..., the rows of
// the first grid whose line it shows.
struct ColumnSplit {
    std::array<std::vector<int>, 4> lines;
    std::array<int, 4> rows{};   // row count of each grid that took part, header row included
    int hiddenFrom = 0;          // first row of the first grid shown at height 0; 0 when none
    int extraGrids = 0;          // grids after the first that received lines, 0..3
};

// While the tenth row of a grid has a description, the block that starts with the main
// line of that row (a main line and its modifier lines stay together) moves to the next
// grid, at most into the fourth. The first grid keeps the moved rows at height 0; the
// second and third are cut back to the rows before their block. A grid that receives a
// block gets as many rows as the grid it came from. When every line from the top to the
// tenth is a modifier line, the block starts at the first line.
ColumnSplit SplitIntoColumns(const std::vector<GridLine> &lines);

struct PageFill {
    int nextStartRow = 1;   // first list row not shown
    int panelsShown = 0;
};

// Fills one page: the orders of list rows startRow..lastRow go into panels 1..panelCount
// in turn. loadAndPlace(row, panel) fills the panel with the order of that list row and
// places it; false when it could not (no room left on the screen, or the order could not
// be read): that row is then the first of the next page.
PageFill FillPage(int startRow, int lastRow, int panelCount,
                  const std::function<bool(int row, int panel)> &loadAndPlace);

// Page down has something to show: the next start row is a list row.
bool OrdersRemain(int nextStartRow, int lastRow);
// The page history has room for this page number (1..200).
bool PageAllowed(int pageNumber);

// Texts of a panel line and its header.
// A line is a main line when its item type is 0 (an empty text counts as 0); an order
// without lines has a row whose item type is Null, which shows as a blank modifier line.
bool IsMainLine(const QVariant &itemType);
// The quantity as the panel shows it: "" when empty, whole numbers without decimals.
QString QuantityText(const QVariant &qty);
// The order time "hh:mm" (24-hour) of a stored time of day ("HH:MM:SS", also with a date
// before it); "" when empty or not a time.
QString TimeCaption(const QVariant &timeOrder);

} // namespace kds::panellayout
