// The eight-panel screen's load, its order list and the filling of its panels.
#include "form2.h"

#include "frmdisplay.h"
#include "mdmain.h"
#include "module1.h"
#include "orderscreen.h"
#include "orderstore.h"
#include "panellayout.h"

#include <QPointer>
#include <memory>
#include <vx/colour.h>
#include <vx/messages.h>
#include <vx/twips.h>

namespace kds {

namespace {

namespace layout = panellayout;

// Back colour of the whole form, set in Form_Load.
constexpr std::uint32_t Grey = 0x808080;
// Row back colours of the order list; loadList applies UnviewedRow only on a picking station, and
// PickedRow afterwards so a picked row shows PickedRow even when unviewed.
constexpr std::uint32_t UnviewedRow = 0xC0C0FF;   // light red
constexpr std::uint32_t PickedRow = 0xFFFF80;     // light cyan
// Twips; fillPanel keeps the customer label's right edge here, whatever the length of the name.
constexpr int CustRight = 3750;                   // right edge of the customer caption

// A label that sizes itself to its text and keeps its right edge.
void setRightAligned(QLabel *l, const QString &text, int rightTwips)
{
    // The label is sized to its text first, because the new left edge is the right edge minus the
    // fitted width; the y position is left as it was.
    l->setText(text);
    l->adjustSize();
    l->move(vx::twips(rightTwips) - l->width(), l->y());
}

// After a grid was refilled the active cell stays where it was, when that cell is left.
void keepActiveCell(vx::Grid *g)
{
    // Reapplies the active cell only when the refill left it inside the grid; when it would fall
    // outside, nothing is called.
    if (g->activeRow() < g->rows() && g->activeCol() < g->cols())
        g->setActiveCell(g->activeRow(), g->activeCol());
}

// Sizes the label to its text but, unlike setRightAligned, leaves its left edge where it is.
void setSized(QLabel *l, const QString &text)
{
    l->setText(text);
    l->adjustSize();
}

} // namespace

// Builds the look first, then checks the database and reads the station role, then loads the list,
// formats the grids, sets the area caption and timer, and finally lays out the window.
void Form2::Form_Load()
{
    // 1. Look.
    setWindowTitle(QString());
    vx::setBackColour(this, Grey);
    SetFramebackCol();
    SetTransparentCol();
    // The button bar is a strip 1095 twips high across the full width at the window's foot.
    Picture2->setGeometry(0, height() - vx::twips(1095), width(), vx::twips(1095));

    // 2..4. Database, role, order list, grids.
    CheckForDtabase(state);
    // LOCATION 1 marks a picking station (see the checks below and in LoadOrders); the last
    // argument passed is 1.
    state.StationLocation = ReadNumberSetting(state, QStringLiteral("LOCATION"), 1);
    // A list read that times out leaves the list empty until the import tick reads it.
    const QPointer<Form2> alive(this);
    // LoadOrders waits on the kitchen database, and the form may be deleted during that wait; the
    // QPointer turns null then, and the method returns without touching any member.
    LoadOrders();
    if (!alive)
        return;
    FormatGrids();

    // 5. Role: the import tick runs on a picking station only.
    const bool picking = state.StationLocation == 1;
    // The caption is set and sized before Form_Resize so the layout sees its final width.
    lblArea->setText(orderscreen::AreaCaption(state, picking));
    if (picking)
        Timer1.start();
    else
        Timer1.stop();
    lblArea->adjustSize();
    Form_Resize();

    // 6. The list reaches down to the window's foot.
    Frame10->resize(Frame10->width(), height() - vx::twips(200));
}

void Form2::SetFramebackCol()
{
    // Panels run from 1 to PanelCount; index 0 of the panel array is not used.
    for (int n = 1; n <= PanelCount; ++n)
        vx::setBackColour(Frame(n), vx::colours::White);
}

void Form2::SetTransparentCol()
{
    for (int n = 1; n <= PanelCount; ++n) {
        const Form2Panel &p = panel[n];
        // With auto-fill off, these captions draw over the panel's white back instead of their
        // own.
        for (QLabel *l : {p.lblTableNo, p.lblID, p.lblTime, p.lblCashier, p.lblCust})
            l->setAutoFillBackground(false);
    }
}

void Form2::FormatGrids()
{
    orderscreen::FormatOrderList(Grid0);
    for (int n = 1; n <= PanelCount; ++n)
        orderscreen::FormatPanelGrid(Grid(n), state);
    // Formatting the panel grids is followed by a reset of every frame to white.
    SetFramebackCol();
}

// Builds the list query from the role, the pending list mode and the filter text, then clears both
// so a filter applies to this one load only; returns loadList's result.
bool Form2::LoadOrders()
{
    const bool picking = state.StationLocation == 1;
    const form2::Query q = form2::OrderListQuery(picking, listMode, menuText);
    listMode = form2::ListModeNone;
    menuText.clear();
    return loadList(q);
}

bool Form2::loadList(const form2::Query &q)
{
    const bool picking = state.StationLocation == 1;
    sqlText = q.sql;
    // pendingList keeps the query while the read is outstanding; it is reset only once onDatabase
    // returns a value, so on the false return below it stays set.
    pendingList = q;   // until it is read
    // The lambda captures the shared pointer by value, so the recordset lives as long as the work
    // does, even when this call returns first.
    const auto rows = std::make_shared<vx::db::Recordset>();
    const std::optional<QString> error =
        kitchen.onDatabase([q, rows](vx::db::Connection &c) { *rows = c.query(q.sql, q.params); });
    // No value means the read did not complete; the list is left untouched and false is returned.
    if (!error)
        return false;
    pendingList.reset();
    vx::db::Recordset rs;
    // A non-empty string is an error: the list is cut to its header row while the message shows,
    // and rs stays empty, so the refill below leaves only the header.
    if (!error->isEmpty()) {
        Grid0->setRows(1);
        vx::MessageService::msgBox(QStringLiteral("Error reading the orders. ") + *error, vx::MsgButtons::Ok,
                                   vx::MsgIcon::Exclamation);
    } else {
        rs = std::move(*rows);
    }

    Grid0->setAutoRedraw(false);
    Grid0->setRows(1);
    // Row 0 is the header, so 3 orders give 4 rows with data in rows 1 to 3; setting 1 first drops
    // the old data rows.
    Grid0->setRows(rs.recordCount() + 1);
    // rowCounter is a member that fillPanel reuses; here it tracks the grid row of the current
    // record.
    rowCounter = 1;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext(), ++rowCounter) {
        const int r = rowCounter;
        Grid0->setCellText(r, ColOrderId, QString::number(rs.integer(QStringLiteral("id"))));
        Grid0->setCellText(r, ColTableNo, rs.text(QStringLiteral("TABLENO")));
        Grid0->setCellText(r, ColCompany, rs.text(QStringLiteral("DELIVERYCO")));
        if (picking) {
            Grid0->setCellText(r, ColTime, rs.text(QStringLiteral("TimeOrder")));
            // On a picking station every row is coloured, white once viewed.
            const std::uint32_t back = rs.yesNo(QStringLiteral("Viewed")) ? vx::colours::White : UnviewedRow;
            for (int c = ColTime; c <= ColCompany; ++c)
                Grid0->setCellBackColor(r, c, back);
        }
        // Picked colouring runs after the viewed colouring, so it overrides it; on other stations
        // it is the only row colour.
        if (rs.yesNo(QStringLiteral("PICKED"))) {
            for (int c = ColTime; c <= ColCompany; ++c)
                Grid0->setCellBackColor(r, c, PickedRow);
        }
    }
    keepActiveCell(Grid0);
    Grid0->setAutoRedraw(true);

    // The row count includes the header, so the up and down buttons appear once the list holds
    // ListPageRows or more orders.
    const bool scroll = Grid0->rows() > form2::ListPageRows;
    cmdUP0->setVisible(scroll);
    cmdDOWN0->setVisible(scroll);
    // True even after an error message, since the read itself returned.
    return true;
}

// currentPanel is set to 0 so that, when every panel is shown, CheckWhichGridToLoadInto falls back
// to panel 1.
void Form2::Grid0_Click()
{
    GridMenu->hide();
    currentPanel = 0;
    const int row = Grid0->activeRow();
    // The header row and clicks outside the data rows skip straight to reloading the list.
    if (row >= 1 && row < Grid0->rows()) {
        const std::int32_t orderId = frmDisplay::captionOrderId(Grid0->cellText(row, ColOrderId));
        const QString tableNo = Grid0->cellText(row, ColTableNo);
        // A caption holding no number gives 0, and then nothing is loaded or marked.
        if (orderId != 0) {
            // A table already shown in a panel is only highlighted; otherwise its lines are
            // loaded, and a read that did not complete stops here.
            if (!IsVisible(tableNo) && !LoadItems(orderId, false))
                return;
            if (!MarkAsPicked(orderId))
                return;
        }
    }
    // The reload shows the new viewed colouring; the large screen closes only once that reload
    // completed.
    if (!LoadOrders())
        return;
    closeLargeScreen();
}

bool Form2::IsVisible(const QString &tableNo)
{
    // Only a shown panel holds an order; a hidden one keeps its captions after "Refresh".
    for (int n = 1; n <= PanelCount; ++n) {
        // Matching is on the table number text, and the first shown panel that matches wins, so
        // two orders for one table only highlight the lower panel.
        if (!Frame(n)->isHidden() && panel[n].lblTableNo->text() == tableNo) {
            SetFrameCol(std::int16_t(n));
            return true;
        }
    }
    return false;
}

// With keepPanel false the order gets a fresh panel; with it true it refills currentPanel as it
// stands.
bool Form2::LoadItems(std::int32_t orderId, bool keepPanel)
{
    const auto rows = std::make_shared<vx::db::Recordset>();
    const std::optional<QString> error = kitchen.onDatabase(
        [orderId, rows](vx::db::Connection &c) { *rows = orderstore::OrderWithLines(c, orderId); });
    // A read that did not complete returns false before any panel is cleared.
    if (!error)
        return false;
    // A ninth order clears the panels first.
    if (!keepPanel && !Frame(PanelCount)->isHidden())
        ClearScreen();
    if (!error->isEmpty()) {
        vx::MessageService::msgBox(QStringLiteral("Error reading the lines of order %1. ").arg(orderId) + *error,
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
        // True after a reported error, so Grid0_Click still goes on to mark the order.
        return true;
    }
    vx::db::Recordset rs = std::move(*rows);
    if (!keepPanel)
        CheckWhichGridToLoadInto(rs.recordCount());
    // The range check guards panel[] when currentPanel was never set to a panel.
    if (currentPanel >= 1 && currentPanel <= PanelCount)
        fillPanel(currentPanel, rs);
    return true;
}

void Form2::CheckWhichGridToLoadInto(int lineCount)
{
    // Takes the lowest hidden panel; for example, with panels 1 to 3 shown the order goes into
    // panel 4.
    for (int n = 1; n <= PanelCount; ++n) {
        if (Frame(n)->isHidden()) {
            currentPanel = std::int16_t(n);
            Frame(n)->show();
            // The warning bar shows only for orders with more than WarnAbove lines.
            panel[n].frmWarn->setVisible(lineCount > form2::WarnAbove);
            return;
        }
    }
    // With no hidden panel the current one is reused, or panel 1 when none was chosen.
    if (currentPanel == 0)
        currentPanel = 1;
}

void Form2::SetGridSel(std::int16_t panelNo)
{
    GridMenu->hide();
    currentPanelGrid = Grid(panelNo);
    // Records the active row before fillPanel refills the grid.
    currentPanelRow = currentPanelGrid->activeRow();
}

void Form2::fillPanel(std::int16_t panelNo, vx::db::Recordset &rs)
{
    // Called first so currentPanelRow holds the row selected before the refill.
    SetGridSel(panelNo);
    Form2Panel &p = panel[panelNo];
    vx::Grid *g = p.Grid;
    g->setAutoRedraw(false);
    g->setRows(1);
    g->setRows(rs.recordCount() + 1);
    // Writable only during the fill; set read-only again after the lines.
    g->setReadOnly(false);

    rs.moveFirst();
    // Captions come from the first record; with no record the panel's captions are blanked rather
    // than left from an earlier order.
    if (!rs.eof()) {
        setSized(p.lblTableNo, rs.text(QStringLiteral("TableNo")));
        setSized(p.lblCashier, rs.text(QStringLiteral("Cashier")));
        p.lblTime->setText(layout::TimeCaption(rs.value(QStringLiteral("TimeOrder"))));
        setRightAligned(p.lblCust, rs.text(QStringLiteral("CustName")), CustRight);
        p.lblID->setText(QString::number(rs.integer(QStringLiteral("id"))));
    } else {
        // The order is gone from the database.
        for (QLabel *l : {p.lblTableNo, p.lblCashier, p.lblTime, p.lblCust, p.lblID})
            l->clear();
    }

    rowCounter = 1;
    // Continues from the record the captions were read from, so that record also fills line row 1.
    for (; !rs.eof(); rs.moveNext(), ++rowCounter)
        orderscreen::ShowOrderLine(g, rowCounter, rs);
    g->setReadOnly(true);
    // The panel opens scrolled to its first line.
    g->setTopRow(1);
    keepActiveCell(g);
    g->setAutoRedraw(true);
}

// Only a wait that did not complete gives false; a reported database error still gives true, and
// the caller goes on to reload the list.
bool Form2::MarkAsPicked(std::int32_t orderId)
{
    // A failure leaves the order unviewed; the list shows it so.
    return kitchen.onDatabase([orderId](vx::db::Connection &c) { orderstore::MarkOrderViewed(c, orderId); })
        .has_value();
}

void Form2::cmdUP0_Click()
{
    // Scrolls back one page of ListPageRows rows.
    Grid0->setTopRow(Grid0->topRow() - form2::ListPageRows);
}

void Form2::cmdDOWN0_Click()
{
    // Scrolls forward one page of ListPageRows rows.
    Grid0->setTopRow(Grid0->topRow() + form2::ListPageRows);
}

} // namespace kds
