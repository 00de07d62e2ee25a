// The order screen's load, its order list, paging and rebuilds.
#include "frmdisplay.h"

#include "frmlargescreen.h"
#include "mdmain.h"
#include "module1.h"
#include "orderscreen.h"
#include "panellayout.h"

#include <vx/colour.h>
#include <vx/messages.h>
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
    HiddenWhileRefilling(const HiddenWhileRefilling &) = delete;
    HiddenWhileRefilling &operator=(const HiddenWhileRefilling &) = delete;
private:
    QWidget *m_w;
};

// Shows the page that starts at list row startRow on empty panels (page up / page down).
void showPageFrom(frmDisplay &f, std::int16_t startRow)
{
    f.ResetAllFrames();
    f.usedSlots = 0;
    f.screenRow = 1;
    f.currentPanel = 1;
    HiddenWhileRefilling hidden(f.Frame0);
    f.ReadAndDisplayOrders(startRow);
}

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
    state.StationLocation = ReadNumberSetting(state, QStringLiteral("LOCATION"), 1);
    ExtractOrderFromDB(false);
    FormatGrids();

    // 5. Screen state.
    resetScreenState();

    // 6. The exchange folders are reached through state.ordersFolder() / resultFolder().

    // 7. Role: area caption and the poll timer of the station kind.
    const bool picking = state.StationLocation == 1;
    lblArea->setText(orderscreen::AreaCaption(state, picking));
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
    InitialDisplayofOrders();

    // 10. "New Orders" stays as created (hidden, disabled); the splash window goes.
    if (state.frmSplash) {
        state.frmSplash->close();
        state.frmSplash->deleteLater();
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

void frmDisplay::ExtractOrderFromDB(bool)
{
    OpenConnection(state);
    ClosesConnection closes(state);
    const bool picking = state.StationLocation == 1;
    QVariantList params;
    if (!picking) {
        orderQuery = QStringLiteral("SELECT ") + OrderColumns
                     + QStringLiteral("from tblOrder WHERE COMPLETED = 0 Order by ID asc");
    } else if (filterMode == 2) {
        orderQuery = QStringLiteral("SELECT ") + OrderColumns + QStringLiteral("from tblOrder WHERE COMPLETED = 0 ");
        if (!filterCompany.isEmpty()) {
            orderQuery += QStringLiteral("AND deliveryco = ? ");
            params << filterCompany;
        }
        orderQuery += QStringLiteral("Order by id asc");
    } else {
        orderQuery = QStringLiteral("SELECT ") + OrderColumns
                     + QStringLiteral("from tblOrder WHERE COMPLETED = 0 and PICKED = 0 Order by id asc");
    }
    try {
        state.KdsRecordset = state.KdsConnection->query(orderQuery, params);
    } catch (const vx::db::Error &e) {
        // The rebuild that follows shows no order rather than a list that may be stale.
        Grid0->setRows(1);
        vx::CloseConnection(state.KdsConnection);
        vx::MessageService::msgBox(QStringLiteral("Error reading the orders. ") + e.description(),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
        return;
    }
    if (state.KdsRecordset.recordCount() == 0) {
        state.KdsRecordset.close();
        state.KdsRecordset = vx::db::Recordset();
        Grid0->setRows(1);
    } else {
        LoadOrders();
    }
}

void frmDisplay::LoadOrders()
{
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
    pageHistory.fill(0);
    pageHistory[1] = 1;
    nextStartRow = 1;
    usedSlots = 0;
    screenRow = 1;
    currentPanel = 1;
    pageNumber = 1;
    ReadAndDisplayOrders(1);
}

void frmDisplay::ReadAndDisplayOrders(std::int16_t startRow)
{
    nextStartRow = startRow;
    const int lastRow = Grid0->rows() - 1;
    layout::PageFill fill;
    QString failure;
    {
        OpenConnection(state);
        ClosesConnection closes(state);
        fill = layout::FillPage(startRow, lastRow, panelCount, [this, &failure](int row, int panelNo) {
            currentPanel = std::int16_t(panelNo);
            const std::int32_t orderId = Grid0->cellText(row, 0).toInt();
            try {
                LoadItems(orderId);
            } catch (const vx::db::Error &e) {
                failure = QStringLiteral("Error reading the lines of order %1. ").arg(orderId) + e.description();
                return false;
            }
            return PositionTheGrid(Frame(panelNo));
        });
    }
    currentPanel = std::int16_t(fill.panelsShown + 1);
    nextStartRow = std::int16_t(fill.nextStartRow);
    pageHistory[std::size_t(pageNumber)] = startRow;
    cmdPageDown->setEnabled(layout::OrdersRemain(nextStartRow, lastRow));
    if (!failure.isEmpty())
        vx::MessageService::msgBox(failure, vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
}

void frmDisplay::RefreshWindow()
{
    HiddenWhileRefilling hidden(Frame0);
    ResetAllFrames();
    usedSlots = 0;
    ExtractOrderFromDB(false);
    InitialDisplayofOrders();
}

void frmDisplay::LoadNewOrders()
{
    ResetAllFrames();
    currentPanel = 1;
    resetScreenState();
    HiddenWhileRefilling hidden(Frame0);
    ExtractOrderFromDB(false);
    InitialDisplayofOrders();
}

void frmDisplay::ClearScreen()
{
    CloseLargeScreen(state);
    GridMenu->hide();
    for (int n = 1; n <= PanelCount; ++n) {
        OrderPanel &p = panel[n];
        p.Frame->hide();
        for (QLabel *l : {p.lblTableNo, p.lblID, p.lblTime, p.lblCashier, p.lblCust})
            l->setText(QString());
    }
}

void frmDisplay::cmdPageDown_Click()
{
    if (!layout::OrdersRemain(nextStartRow, Grid0->rows() - 1))
        return;
    if (!layout::PageAllowed(pageNumber + 1)) {
        vx::MessageService::msgBox(QStringLiteral("The screen shows at most %1 pages of orders. "
                                                  "Complete the orders shown to see the later ones.")
                                       .arg(layout::MaxPages),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
        return;
    }
    ++pageNumber;
    showPageFrom(*this, nextStartRow);
}

void frmDisplay::cmdPageUp_Click()
{
    if (pageNumber <= 1)
        return;
    --pageNumber;
    backStartRow = pageHistory[std::size_t(pageNumber)];
    showPageFrom(*this, backStartRow);
}

void frmDisplay::cmdRefresh_Click() { RefreshWindow(); }

void frmDisplay::cmdNew_Click() { LoadNewOrders(); }

void frmDisplay::cmdClear_Click() { ClearScreen(); }

} // namespace kds
