/*
 * Builds the widgets and grid formats that both order screens share, with positions given in twips
 * and converted through vx. ButtonBar makes the bar, SharedBarButtons fills it through BarButton,
 * and AreaLabel with AreaCaption supply its green area text from KDS.INI. FormatOrderList and
 * FormatPanelGrid prepare the grids once, and ShowOrderLine then writes one record of
 * orderstore::OrderWithLines into a panel row, using panellayout's text rules. Each widget is
 * created with the given parent, which deletes it along with itself.
 */
#include "orderscreen.h"

#include "orderstore.h"
#include "panellayout.h"

#include <vx/colour.h>
#include <vx/formkit.h>
#include <vx/ini.h>
#include <vx/twips.h>

namespace kds::orderscreen {

vx::Button *BarButton(QWidget *bar, const QString &name, const QString &caption, int left, int width)
{
    auto *b = new vx::Button(caption, bar);
    b->setObjectName(name);
    b->setGeometry(vx::twipsRect(left, 135, width, 825));
    b->setBackColor(BarColour);
    b->setForeColor(vx::colours::White);
    return b;
}

QWidget *ButtonBar(QWidget *screen)
{
    auto *bar = new QWidget(screen);
    bar->setObjectName(QStringLiteral("Picture2"));
    vx::setBackColour(bar, BarColour);
    return bar;
}

std::tuple<vx::Button *, vx::Button *, vx::Button *, vx::Button *, vx::Button *>
SharedBarButtons(QWidget *bar, const QString &refreshName)
{
    // Each left leaves a 45-twip gap after the previous button: 180 + 2835 = 3015, so the next
    // starts at 3060; 3060 + 1125 = 4185, so the next is at 4230, and so on up to 6570.
    vx::Button *menu = BarButton(bar, QStringLiteral("cmdMenu"), QStringLiteral("Menu"), 180, 2835);
    vx::Button *done = BarButton(bar, QStringLiteral("cmdDone"), QStringLiteral("Mark as Complete"), 3060, 1125);
    vx::Button *refresh = BarButton(bar, refreshName, QStringLiteral("Refresh"), 4230, 1125);
    vx::Button *clear = BarButton(bar, QStringLiteral("cmdClear"), QStringLiteral("Clear Screen"), 5400, 1125);
    vx::Button *filter = BarButton(bar, QStringLiteral("cmdFilter"), QStringLiteral("Filter"), 6570, 2340);
    filter->setDropDown(true);
    return {menu, done, refresh, clear, filter};
}

QLabel *Label(QWidget *parent, const QString &name, int left, int top)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->move(vx::twips(left), vx::twips(top));
    return l;
}

QLabel *AreaLabel(QWidget *bar)
{
    QLabel *l = Label(bar, QStringLiteral("lblArea"), 15120, 315);
    l->setFont(vx::pointFont(QStringLiteral("Arial"), 15.75));
    vx::setTextColour(l, vx::colours::Green);
    return l;
}

QString AreaCaption(const KdsState &s, bool picking)
{
    return picking ? vx::ReadINI(s.iniFile(), QStringLiteral("SETTINGS"), QStringLiteral("PICKING_AREA"),
                                 QStringLiteral("PICKING"))
                   : vx::ReadINI(s.iniFile(), QStringLiteral("SETTINGS"), QStringLiteral("DISPATCH_AREA"),
                                 QStringLiteral("DISPATCH"));
}

void FormatOrderList(vx::Grid *list)
{
    // Redraw is off while the header texts change and the cells merge, and is turned back on
    // before the column settings.
    list->setAutoRedraw(false);
    list->setCellText(0, 1, QStringLiteral("ORDERS"));
    list->setCellText(0, 2, QString());
    list->mergeCells(0, 1, 0, 3);
    list->setAutoRedraw(true);
    for (int c = 1; c <= 3; ++c)
        list->setColumnAlignment(c, 10);
    list->setColumnWidthUnits(0, 0);
    list->setColumnWidthUnits(1, 0);
}

void FormatPanelGrid(vx::Grid *grid, const KdsState &s)
{
    // Only quantity and description take widths from the settings. Line id, mark and kind stay in
    // the grid at width 0 as hidden cell data.
    grid->setColumnWidthUnits(ColLineId, 0);
    grid->setColumnWidthUnits(ColQty, s.QtyColumnWidth);
    grid->setColumnWidthUnits(ColDescription, s.DescColumnWidth);
    grid->setColumnWidthUnits(ColMark, 0);
    grid->setColumnWidthUnits(ColKind, 0);
    grid->setDefaultRowHeight(s.GridRowHeight);
    // Row 0 is the header row, hidden at height 0.
    grid->setRowHeightUnits(0, 0);
    grid->setDefaultFont(QStringLiteral("Arial Narrow"), s.GridFontSize);
    grid->setColumnAlignment(ColQty, 10);
}

void ShowOrderLine(vx::Grid *grid, int row, const vx::db::Recordset &rs)
{
    namespace layout = panellayout;
    // A Null id leaves the cell empty; that happens in the single row of an order without lines.
    const QVariant lineId = rs.value(orderstore::LineIdField);
    grid->setCellText(row, ColLineId, lineId.isNull() ? QString() : QString::number(lineId.toLongLong()));
    grid->setCellText(row, ColQty, layout::QuantityText(rs.value(QStringLiteral("Qty"))));
    const QString description = rs.text(QStringLiteral("Description"));
    // IsMainLine treats Null as a modifier. The Null row of an order without lines therefore gets
    // the indented red format and kind "2".
    if (layout::IsMainLine(rs.value(QStringLiteral("ItemType")))) {
        grid->setCellText(row, ColDescription, description);
        grid->setCellText(row, ColKind, QStringLiteral("1"));
    } else {
        grid->setCellText(row, ColDescription, QStringLiteral("  ") + description);
        grid->setCellForeColor(row, ColDescription, vx::colours::Red);
        grid->setCellText(row, ColKind, QStringLiteral("2"));
    }
    const bool picked = rs.yesNo(QStringLiteral("Picked"));
    grid->setCellText(row, ColMark, picked ? QStringLiteral("X") : QString());
    // The colour goes only on quantity and description, because the mark column is hidden.
    const std::uint32_t back = picked ? PickedLine : vx::colours::White;
    grid->setCellBackColor(row, ColQty, back);
    grid->setCellBackColor(row, ColDescription, back);
    // This test runs after the picked mark, so a commented line shows "!" instead of "X" even when
    // it is picked, and its green background stays.
    if (!rs.text(QStringLiteral("comment")).isEmpty()) {
        grid->setCellText(row, ColMark, QStringLiteral("!"));
        grid->setCellFontBold(row, ColMark, true);
        grid->setCellForeColor(row, ColMark, vx::colours::Red);
    }
}

} // namespace kds::orderscreen
