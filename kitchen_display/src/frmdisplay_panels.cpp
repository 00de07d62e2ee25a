// The order panels: formatting, filling one panel with one order, spreading a long order
// over the panel's grids and placing the panel on the screen.
#include "frmdisplay.h"

#include "orderscreen.h"
#include "panellayout.h"

#include <vx/colour.h>
#include <vx/twips.h>

namespace kds {

namespace {

namespace layout = panellayout;

// ShowItems paints a panel's frame in this colour when the order's viewed flag is off, and in
// white when it is on.
constexpr std::uint32_t UnviewedFrameColour = vx::RGB(0, 0, 255);
using orderscreen::ColDescription, orderscreen::ColKind, orderscreen::ColLineId, orderscreen::ColQty;

} // namespace

void frmDisplay::FormatGrids()
{
    orderscreen::FormatOrderList(Grid0);
    for (int n = 1; n <= PanelCount; ++n) {
        vx::setBackColour(Frame(n), vx::colours::White);
        for (vx::Grid *g : panel[n].Grid) {
            // Each panel's grids are formatted alike, so the copies that SetupMultipleCols makes
            // from the first grid land in matching columns.
            orderscreen::FormatPanelGrid(g, state);
            // Lines beyond a grid's height are reached through cmdUp1 / cmdDown1 only.
            g->setScrollBars(false);
        }
    }
}

void frmDisplay::ResetAllFrames()
{
    for (int n = 1; n <= panelCount; ++n) {
        QFrame *frame = Frame(n);
        vx::setBackColour(frame, vx::colours::White);
        // The width goes back to that of a single grid because SetupMultipleCols widens the frame
        // of a spread order; the panel stays hidden until PositionTheGrid shows it again.
        frame->resize(vx::twips(layout::PanelWidth), frame->height());
        frame->hide();
        panel[n].cmdTick->hide();
    }
}

void frmDisplay::SetTransparentCol()
{
    for (int n = 1; n <= PanelCount; ++n) {
        const OrderPanel &p = panel[n];
        // These labels stop painting their own background, so the frame colour set through
        // setBackColour shows behind them.
        for (QLabel *l : {p.lblTableNo, p.lblID, p.lblTime, p.lblCashier, p.lblCust, p.lblDel})
            l->setAutoFillBackground(false);
    }
}

void frmDisplay::SetFramebackCol()
{
    for (int n = 1; n <= PanelCount; ++n)
        vx::setBackColour(Frame(n), vx::colours::White);
}

// Fills the first grid of currentPanel, which the caller must set beforehand, with the recordset's
// lines, and takes the header captions from the first record.
void frmDisplay::ShowItems(std::int32_t orderId, vx::db::Recordset rs)
{
    const int lineCount = rs.recordCount();
    OrderPanel &p = panel[currentPanel];

    currentPanelGrid = p.Grid[0];
    vx::Grid *g = currentPanelGrid;
    g->setAutoRedraw(false);
    // Cutting to the header row first drops the old order's lines; five lines then give rows 0 to
    // 5.
    g->setRows(1);
    g->setRows(lineCount + 1);
    g->setReadOnly(false);

    rs.moveFirst();
    if (!rs.eof()) {
        const QString orderNo = rs.text(QStringLiteral("OrderNo"));
        p.lblTableNo->setText(orderNo.isEmpty() ? rs.text(QStringLiteral("TableNo")) : orderNo);
        p.lblCashier->setText(rs.text(QStringLiteral("Cashier")));
        p.lblTime->setText(layout::TimeCaption(rs.value(QStringLiteral("TimeOrder"))));
        p.lblCust->setText(rs.text(QStringLiteral("CustName")));
        p.lblID->setText(QString::number(rs.integer(QStringLiteral("id"))));
        // SetFrameCol stores the viewed state only when this caption reads "0".
        p.lblView->setText(rs.yesNo(QStringLiteral("viewed")) ? QStringLiteral("-1") : QStringLiteral("0"));
    } else {
        // The order went away after the list was read: an empty panel.
        for (QLabel *l : {p.lblTableNo, p.lblCashier, p.lblTime, p.lblCust})
            l->clear();
        // The id stays on the panel, and "-1" keeps SetFrameCol from storing a viewed state for an
        // order that is gone.
        p.lblID->setText(QString::number(orderId));
        p.lblView->setText(QStringLiteral("-1"));
    }
    p.lblTableNo->adjustSize();
    p.lblID->adjustSize();
    p.lblCashier->adjustSize();

    listRow = 1;
    const int viewed = rs.fieldIndex(QStringLiteral("viewed"));
    for (; !rs.eof(); rs.moveNext(), ++listRow) {
        orderscreen::ShowOrderLine(g, listRow, rs);
        // The frame colour is set once, on the record whose position equals lineCount - 1.
        if (rs.position() == lineCount - 1)   // the order's flag, on every line alike
            vx::setBackColour(p.Frame, rs.yesNo(viewed) ? vx::colours::White : UnviewedFrameColour);
    }
    g->setReadOnly(true);
    g->setTopRow(1);
    g->setAutoRedraw(true);

    // An order of up to SpreadRow - 1 lines fills one slot. SetupMultipleCols sets slotsOfOrder
    // for a longer order.
    if (lineCount <= layout::SpreadRow - 1) {
        slotsOfOrder = 1;
    } else {
        slotsOfOrder = 0;
        SetupMultipleCols();
    }
}

void frmDisplay::SetupMultipleCols()
{
    OrderPanel &p = panel[currentPanel];
    vx::Grid *first = p.Grid[0];
    std::vector<layout::GridLine> lines;
    lines.reserve(std::size_t(first->rows()));
    for (int r = 1; r < first->rows(); ++r)
        lines.push_back({first->cellText(r, ColDescription), first->cellText(r, ColKind)});
    // SplitIntoColumns decides, from each line's description and kind, which rows of the first
    // grid move into grids 1 to extraGrids.
    const layout::ColumnSplit split = layout::SplitIntoColumns(lines);

    for (int k = 1; k <= split.extraGrids; ++k) {
        vx::Grid *dest = p.Grid[std::size_t(k)];
        dest->setAutoRedraw(false);
        dest->setRows(1);
        dest->setRows(split.rows[std::size_t(k)]);
        int row = 1;
        for (int from : split.lines[std::size_t(k)]) {
            for (int c = ColLineId; c <= ColKind; ++c)
                dest->setCellText(row, c, first->cellText(from, c));
            dest->setCellBackColor(row, ColQty, first->cellBackColor(from, ColQty));
            dest->setCellBackColor(row, ColDescription, first->cellBackColor(from, ColDescription));
            // The text colour is not copied with the cells, so lines of kind "2" are given their
            // red description again here.
            if (first->cellText(from, ColKind) == QLatin1String("2"))
                dest->setCellForeColor(row, ColDescription, vx::colours::Red);
            ++row;
        }
        dest->setReadOnly(true);
        dest->setTopRow(1);
        dest->setAutoRedraw(true);
    }
    if (split.hiddenFrom > 0) {
        // These lines stay in the first grid at height 0, which lets cmdPrint_Click still find
        // every line of the order there.
        for (int r = split.hiddenFrom; r < first->rows(); ++r)
            first->setRowHeightUnits(r, 0);
    }

    // All three further grids are placed in a row to the right of the one before, spaced by
    // GridGap, whether or not they hold lines. The frame is only widened when some grids are used.
    for (int k = 1; k < 4; ++k) {
        const vx::Grid *before = p.Grid[std::size_t(k - 1)];
        p.Grid[std::size_t(k)]->setGeometry(before->x() + before->width() + vx::twips(layout::GridGap),
                                            before->y(), before->width(), before->height());
    }
    if (split.extraGrids > 0)
        p.Frame->resize(vx::twips(layout::FrameWidth(split.extraGrids)), p.Frame->height());
    slotsOfOrder = std::uint8_t(layout::SlotsOf(split.extraGrids));
}

bool frmDisplay::PositionTheGrid(QFrame *frame)
{
    // The cursor that PlaceInSlots advanced is written back even when the order does not fit. On
    // false the frame is neither moved nor shown.
    layout::SlotCursor cursor{usedSlots, screenRow};
    const layout::SlotPlacement placement = layout::PlaceInSlots(cursor, slotsOfOrder);
    usedSlots = std::uint8_t(cursor.usedSlots);
    screenRow = std::uint8_t(cursor.screenRow);
    if (!placement.fits)
        return false;
    frame->move(vx::twips(placement.left), vx::twips(placement.top));
    frame->show();
    return true;
}

void frmDisplay::Form_Resize()
{
    // Keeps lblArea 300 twips in from the window's right edge at every resize.
    lblArea->move(width() - lblArea->width() - vx::twips(300), lblArea->y());
}

} // namespace kds
