#pragma once
// What the two order screens (frmDisplay, Form2) build alike: the button bar's buttons, the
// captions, the order list's head, the panel grids' format and their order lines.
#include "kdsstate.h"

#include <QLabel>
#include <QString>
#include <cstdint>
#include <tuple>
#include <vx/button.h>
#include <vx/database.h>
#include <vx/grid.h>

namespace kds::orderscreen {

// Columns of a panel grid.
constexpr int ColLineId = 0, ColQty = 1, ColDescription = 2, ColMark = 3, ColKind = 4;

constexpr std::uint32_t BarColour = 0x645A45;     // the button bar and its buttons (slate)
constexpr std::uint32_t PickedLine = 0x80FF80;    // quantity and description of a picked line

// A button of the bar: top 135, height 825 twips, white on the bar's colour.
vx::Button *BarButton(QWidget *bar, const QString &name, const QString &caption, int left, int width);

// A screen's button bar "Picture2", in the bar's colour; the screen places it.
QWidget *ButtonBar(QWidget *screen);

// The buttons both screens' bars start with, left to right: "Menu", "Mark as Complete",
// "Refresh" (named refreshName), "Clear Screen" and "Filter" with its drop-down part.
std::tuple<vx::Button *, vx::Button *, vx::Button *, vx::Button *, vx::Button *>
SharedBarButtons(QWidget *bar, const QString &refreshName);

// A caption at a place given in twips.
QLabel *Label(QWidget *parent, const QString &name, int left, int top);

// The area caption on the bar: lblArea, Arial 15.75 in green, at (15120, 315) twips until the
// window places it at the bar's right end.
QLabel *AreaLabel(QWidget *bar);

// The station's area caption from KDS.INI: PICKING_AREA ("PICKING") on a picking station,
// DISPATCH_AREA ("DISPATCH") on a dispatch station.
QString AreaCaption(const KdsState &s, bool picking);

// The order list's head: "ORDERS" over columns 1..3, centred, the id and time columns hidden.
void FormatOrderList(vx::Grid *list);

// A panel grid's columns, row heights and font from the settings: quantity and description
// shown, the rest hidden, quantities centred.
void FormatPanelGrid(vx::Grid *grid, const KdsState &s);

// Row `row` of a panel grid from the current record of orderstore::OrderWithLines: line id,
// quantity, description (a modifier line indented, in red), kind ("1" main, "2" modifier),
// "X" and green for a picked line, a bold red "!" for a line with a comment.
void ShowOrderLine(vx::Grid *grid, int row, const vx::db::Recordset &rs);

} // namespace kds::orderscreen
