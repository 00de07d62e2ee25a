// The order screen's load, its order list, paging and rebuilds.
#include "frmdisplay.h"

#include "frmlargescreen.h"
#include "mdmain.h"
#include "module1.h"
#include "orderscreen.h"
#include "orderstore.h"
#include "panellayout.h"

#include <QPointer>
#include <vx/colour.h>
#include <vx/messages.h>
#include <vx/offthread.h>
#include <vx/paths.h>
#include <vx/twips.h>

namespace kds {

namespace {

namespace layout = panellayout;

// Hides the panels' container while a rebuild refills it and shows it again on every way
// out, errors included.
class HiddenWhileRefilling {
public:
    explicit HiddenWhileRefilling(QWidget *w) : m_w(w) { m_w->hide(); }
    ~HiddenWhileRefilling() { m_w->show(); }
    // Copying is deleted because each copy's destructor would show the container again while the
    // original still expects it hidden.
    HiddenWhileRefilling(const HiddenWhileRefilling &) = delete;
    HiddenWhileRefilling &operator=(const HiddenWhileRefilling &) = delete;
private:
    QWidget *m_w;
};

// Shows the page that starts at list row startRow on empty panels (page up / page down).
void showPageFrom(frmDisplay &f, std::int16_t startRow, const frmDisplay::PageRows &rows)
{
    // The slot counters go back to the first panel, but pageNumber is left alone: the caller sets
    // it before this runs, because fillPage records startRow in pageHistory under the current
    // pageNumber.
    f.ResetAllFrames();
    f.usedSlots = 0;
    f.screenRow = 1;
    f.currentPanel = 1;
    // Declared after the reset so the container is hidden only while fillPage runs. It is shown
    // again when this function returns, even if fillPage throws.
    HiddenWhileRefilling hidden(f.Frame0);
    f.fillPage(startRow, rows);
}

// The trailing space is needed because the queries append "from tblOrder" directly, giving
// "...DELIVERYCO from tblOrder".
const QString OrderColumns = QStringLiteral(
    "ID, TABLENO,ORDERNO, CASHIER, TIMEORDER,PICKED,COMPLETED,VIEWED,CUSTNAME,DELIVERYCO ");

} // namespace

void frmDisplay::Form_Load()
{
    // 1. Look.
    setWindowTitle(QString());
    vx::setBackColour(this, vx::RGB(128, 128, 128));
    SetFramebackCol();
    SetTransparentCol();
    Picture2->setGeometry(0, height() - vx::twips(1095), width(), vx::twips(1095));

    // 2..4. Database, role, order list, grids.
    CheckForDtabase(state);
    // This is read before the rows because orderListQuery picks its filter from StationLocation,
    // where 1 means the picking station.
    state.StationLocation = ReadNumberSetting(state, QStringLiteral("LOCATION"), 1);
    // The list and page 1 are read off the window's thread; a read that times out leaves the
    // screen empty until the polls find the folder answering and rebuild it.
    const QPointer<frmDisplay> alive(this);
    const std::optional<PageRows> rows = readRows(true, 1, true);
    // Running the read may let events be processed, so the window can be closed and deleted by the
    // time it returns.
    if (!alive)
        return;
    // readRows leaves rebuildPending set when the read times out; Timer1_Timer then calls
    // RefreshWindow once the status strip is hidden again.
    if (rows)
        applyList(*rows);
    else
        rebuildPending = true;
    FormatGrids();

    // 5. Screen state.
    resetScreenState();

    // 6. The exchange folders are reached through state.ordersFolder() / resultFolder().

    // 7. Role: area caption and the poll timer of the station kind.
    const bool picking = state.StationLocation == 1;
    lblArea->setText(orderscreen::AreaCaption(state, picking));
    // The picking station polls the order folder through Timer1 (checkFornewOrders); every other
    // station uses Timer2 only.
    if (picking) {
        Timer2.stop();
        Timer1.start();
    } else {
        Timer1.stop();
        Timer2.start();
    }
    lblArea->adjustSize();
    Form_Resize();

    // 8. Alert sound.
    alertSound = StoreSound(vx::paths::join(state.AppDir, QStringLiteral("\\SoundFile.wav")));

    // 9. Page 1.
    if (rows)
        startPages(*rows);

    // 10. "New Orders" stays as created (hidden, disabled); the splash window goes.
    if (state.frmSplash) {
        state.frmSplash->close();
        state.release(state.frmSplash);
        // The pointer is cleared after release so that no later code touches the released splash
        // window.
        state.frmSplash = nullptr;
    }
}

void frmDisplay::resetScreenState()
{
    slotsPerRow = layout::SlotsPerRow;
    slotsOfOrder = 0;
    usedSlots = 0;
    screenRow = 1;
    backStartRow = 1;
    pageNumber = 1;
    panelCount = PanelCount;
}

// There are three cases. A non-picking station gets every uncompleted order. A picking station
// with filterMode 2 gets uncompleted orders, limited to one delivery company when filterCompany is
// set. Otherwise a picking station gets orders that are neither completed nor picked. All are
// sorted by id.
frmDisplay::ListQuery frmDisplay::orderListQuery() const
{
    ListQuery q;
    const bool picking = state.StationLocation == 1;
    if (!picking) {
        q.sql = QStringLiteral("SELECT ") + OrderColumns + QStringLiteral("from tblOrder WHERE COMPLETED = 0 Order by ID asc");
    } else if (filterMode == 2) {
        q.sql = QStringLiteral("SELECT ") + OrderColumns + QStringLiteral("from tblOrder WHERE COMPLETED = 0 ");
        if (!filterCompany.isEmpty()) {
            // The company is bound as a parameter, not pasted into the SQL text.
            q.sql += QStringLiteral("AND deliveryco = ? ");
            q.params << filterCompany;
        }
        q.sql += QStringLiteral("Order by id asc");
    } else {
        q.sql = QStringLiteral("SELECT ") + OrderColumns
                + QStringLiteral("from tblOrder WHERE COMPLETED = 0 and PICKED = 0 Order by id asc");
    }
    return q;
}

// This runs on the worker with its own connection and touches no widget. A failure to open the
// database sets noDatabase, and a failure of the list query sets listError; in both cases listRead
// stays false. A failure while reading lines keeps the orders read before it and stops there.
frmDisplay::PageRows frmDisplay::ReadRows(const QString &databaseFile, const std::optional<ListQuery> &list,
                                          QList<std::int32_t> ids, int startRow, int count)
{
    PageRows r;
    vx::db::Connection c;
    try {
        c.open(vx::JetConnectionText(databaseFile));
    } catch (const vx::db::Error &e) {
        r.noDatabase = e.description();
        return r;
    }
    if (list) {
        try {
            r.list = c.query(list->sql, list->params);
        } catch (const vx::db::Error &e) {
            r.listError = e.description();
            return r;
        }
        r.listRead = true;
        // When a list is read, the page's ids come from that list and any ids passed in are
        // dropped.
        ids.clear();
        const int id = r.list.fieldIndex(QStringLiteral("ID"));
        // startRow is 1-based, so move takes startRow - 1. For example, startRow 7 with count 6
        // takes the 7th through 12th ids, or fewer at the end of the list.
        for (r.list.move(startRow - 1); !r.list.eof() && ids.size() < count; r.list.moveNext())
            ids << std::int32_t(r.list.value(id).toLongLong());
        // The list is rewound so LoadOrders can walk it from the first record.
        r.list.moveFirst();
    }
    for (const std::int32_t orderId : std::as_const(ids)) {
        try {
            r.orders.emplace_back(orderId, orderstore::OrderWithLines(c, orderId));
        } catch (const vx::db::Error &e) {
            r.linesError = QStringLiteral("Error reading the lines of order %1. ").arg(orderId) + e.description();
            break;
        }
    }
    return r;
}

std::optional<frmDisplay::PageRows> frmDisplay::readRows(bool withList, std::int16_t startRow, bool withLines)
{
    std::optional<ListQuery> list;
    QList<std::int32_t> ids;
    // With withLines false, count is 0, so only the list is read and no order lines.
    const int count = withLines ? panelCount : 0;
    if (withList) {
        list = orderListQuery();
        orderQuery = list->sql;
    } else {
        // Row 0 of Grid0 is the header. The ids come from column 0, starting at startRow.
        for (int row = startRow; row < Grid0->rows() && ids.size() < count; ++row)
            ids << Grid0->cellText(row, 0).toInt();
    }
    // The database's path is resolved by the job: resolving lists folders of the share.
    const bool rebuild = withList && withLines;
    // The flag is cleared only after a successful read, so a time-out leaves a rebuild pending for
    // Timer1_Timer.
    if (rebuild)
        rebuildPending = true;   // until it is read
    std::optional<PageRows> rows = kitchen.run<PageRows>(
        [kdsPath = state.KdsPath, list, ids, startRow, count] {
            return ReadRows(KdsState::databaseFileOf(kdsPath), list, ids, startRow, count);
        });
    if (!rows)
        return std::nullopt;
    // A database that cannot be opened is reported here, and the rows are still returned; their
    // listRead is false.
    if (rows->noDatabase)
        ConnectionFailed(state, *rows->noDatabase);
    if (rebuild)
        rebuildPending = false;
    return rows;
}

void frmDisplay::applyList(const PageRows &rows)
{
    if (!rows.listRead) {
        // The rebuild that follows shows no order rather than a list that may be stale.
        Grid0->setRows(1);
        vx::MessageService::msgBox(QStringLiteral("Error reading the orders. ") + rows.listError,
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
        return;
    }
    if (rows.list.recordCount() == 0) {
        Grid0->setRows(1);
        return;
    }
    // LoadOrders takes the list from state.KdsRecordset, then closes it and clears it.
    state.KdsRecordset = rows.list;
    LoadOrders();
}

void frmDisplay::ExtractOrderFromDB(bool)
{
    if (const std::optional<PageRows> rows = readRows(true, 1, false))
        applyList(*rows);
}

void frmDisplay::LoadOrders()
{
    // Each list load resets the filter, so filterMode 2 applies to only one list read.
    filterMode = 0;
    filterCompany.clear();
    vx::db::Recordset &rs = state.KdsRecordset;
    const bool picking = state.StationLocation == 1;
    if (rs.recordCount() > 0) {
        const int id = rs.fieldIndex(QStringLiteral("ID")), tableNo = rs.fieldIndex(QStringLiteral("TABLENO")),
                  orderNo = rs.fieldIndex(QStringLiteral("ORDERNO")), company = rs.fieldIndex(QStringLiteral("DELIVERYCO")),
                  time = rs.fieldIndex(QStringLiteral("TIMEORDER")), viewed = rs.fieldIndex(QStringLiteral("VIEWED"));
        const auto text = [&rs](int field) { return rs.text(field); };
        Grid0->setAutoRedraw(false);
        // There is one grid row per order plus the header row 0.
        Grid0->setRows(rs.recordCount() + 1);
        int row = 1;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext(), ++row) {
            const QString number = text(orderNo);
            // Columns 0..4: id, time (picking), order or table number, company, viewed (picking).
            Grid0->setRowTexts(row, 0,
                               {QString::number(rs.value(id).toLongLong()), picking ? text(time) : QString(),
                                number.isEmpty() ? text(tableNo) : number, text(company),
                                picking ? (rs.yesNo(viewed) ? QStringLiteral("1") : QStringLiteral("0")) : QString()});
        }
        Grid0->setAutoRedraw(true);
    } else {
        Grid0->setRows(1);
    }
    rs.close();
    state.KdsRecordset = vx::db::Recordset();
}

void frmDisplay::InitialDisplayofOrders()
{
    if (const std::optional<PageRows> rows = readRows(false, 1, true))
        startPages(*rows);
}

void frmDisplay::startPages(const PageRows &rows)
{
    // pageHistory[n] holds the first list row of page n; page 1 always starts at row 1.
    pageHistory.fill(0);
    pageHistory[1] = 1;
    nextStartRow = 1;
    usedSlots = 0;
    screenRow = 1;
    currentPanel = 1;
    pageNumber = 1;
    fillPage(1, rows);
}

void frmDisplay::ReadAndDisplayOrders(std::int16_t startRow)
{
    if (const std::optional<PageRows> rows = readRows(false, startRow, true))
        fillPage(startRow, *rows);
}

void frmDisplay::fillPage(std::int16_t startRow, const PageRows &rows)
{
    nextStartRow = startRow;
    const int lastRow = Grid0->rows() - 1;
    std::size_t next = 0;   // the rows' order for the next list row
    const layout::PageFill fill = layout::FillPage(startRow, lastRow, panelCount, [&](int row, int panelNo) {
        currentPanel = std::int16_t(panelNo);
        const std::int32_t orderId = Grid0->cellText(row, 0).toInt();
        // rows.orders follows the list order from startRow, so next advances in step with the
        // rows. A mismatch means the read stopped at an order whose lines failed, and that row
        // gets no items.
        if (next >= rows.orders.size() || rows.orders[next].first != orderId)
            return false;   // not read: the order after a failed read
        ShowItems(orderId, rows.orders[next++].second);
        return PositionTheGrid(Frame(panelNo));
    });
    // currentPanel now points to the first panel left free on this page.
    currentPanel = std::int16_t(fill.panelsShown + 1);
    nextStartRow = std::int16_t(fill.nextStartRow);
    // The start row is recorded so that Page Up can return to this page.
    pageHistory[std::size_t(pageNumber)] = startRow;
    // Page Down stays enabled only while list rows remain from nextStartRow to the grid's last
    // row.
    cmdPageDown->setEnabled(layout::OrdersRemain(nextStartRow, lastRow));
    if (!rows.linesError.isEmpty())
        vx::MessageService::msgBox(rows.linesError, vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
}

void frmDisplay::RefreshWindow()
{
    // Read first: a read that times out leaves the panels as they are.
    const std::optional<PageRows> rows = readRows(true, 1, true);
    if (!rows)
        return;
    // The container is hidden before the panels are cleared, so a half-emptied screen is never
    // shown.
    HiddenWhileRefilling hidden(Frame0);
    ResetAllFrames();
    usedSlots = 0;
    applyList(*rows);
    startPages(*rows);
}

void frmDisplay::LoadNewOrders()
{
    const std::optional<PageRows> rows = readRows(true, 1, true);
    if (!rows)
        return;
    ResetAllFrames();
    currentPanel = 1;
    // Unlike RefreshWindow, this also restores panelCount, slotsPerRow and the paging counters
    // before refilling.
    resetScreenState();
    HiddenWhileRefilling hidden(Frame0);
    applyList(*rows);
    startPages(*rows);
}

void frmDisplay::ClearScreen()
{
    CloseLargeScreen(state);
    GridMenu->hide();
    for (int n = 1; n <= PanelCount; ++n) {
        OrderPanel &p = panel[n];
        p.Frame->hide();
        // Only the panels are cleared: Grid0 and the paging state stay as they were.
        for (QLabel *l : {p.lblTableNo, p.lblID, p.lblTime, p.lblCashier, p.lblCust})
            l->setText(QString());
    }
}

void frmDisplay::cmdPageDown_Click()
{
    if (!layout::OrdersRemain(nextStartRow, Grid0->rows() - 1))
        return;
    // The page limit is checked before reading, so no read is made for a page that will not be
    // shown.
    if (!layout::PageAllowed(pageNumber + 1)) {
        vx::MessageService::msgBox(QStringLiteral("The screen shows at most %1 pages of orders. "
                                                  "Complete the orders shown to see the later ones.")
                                       .arg(layout::MaxPages),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
        return;
    }
    // pageNumber changes only after a successful read, so a time-out leaves the current page and
    // its history unchanged.
    const std::int16_t start = nextStartRow;
    const std::optional<PageRows> rows = readRows(false, start, true);
    if (!rows)
        return;
    ++pageNumber;
    showPageFrom(*this, start, *rows);
}

void frmDisplay::cmdPageUp_Click()
{
    if (pageNumber <= 1)
        return;
    // The previous page's start row comes from pageHistory, which fillPage wrote when that page
    // was shown.
    const std::int16_t start = pageHistory[std::size_t(pageNumber - 1)];
    const std::optional<PageRows> rows = readRows(false, start, true);
    if (!rows)
        return;
    --pageNumber;
    backStartRow = start;
    showPageFrom(*this, backStartRow, *rows);
}

void frmDisplay::cmdRefresh_Click() { RefreshWindow(); }

void frmDisplay::cmdNew_Click() { LoadNewOrders(); }

void frmDisplay::cmdClear_Click() { ClearScreen(); }

} // namespace kds
