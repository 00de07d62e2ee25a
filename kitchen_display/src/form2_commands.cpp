// The eight-panel screen's selection, line marking, "Mark as Complete", the button bar and
// the enlarged view.
#include "form2.h"

#include "frmdisplay.h"
#include "frmlargescreen.h"
#include "module1.h"
#include "orderstore.h"
#include "popupmenu.h"

#include <vx/colour.h>
#include <vx/messages.h>

namespace kds {

namespace {

const QString PickedMark = QStringLiteral("X");

} // namespace

void Form2::closeLargeScreen()
{
    CloseLargeScreen(state);
}

void Form2::SetFrameCol(std::int16_t panelNo)
{
    if (panelNo < 1 || panelNo > PanelCount)
        return;
    GridMenu->hide();
    for (int n = 1; n <= PanelCount; ++n)
        vx::setBackColour(Frame(n), vx::colours::White);
    vx::setBackColour(Frame(panelNo), vx::colours::Yellow);
    selectedPanel = QString::number(panelNo);
    currentPanel = panelNo;
    closeLargeScreen();
}

void Form2::MarkItem(const QString &comment)
{
    // The line belongs to the order of the panel clicked last.
    const int n = selectedPanel.toInt();
    if (n < 1 || n > PanelCount || Frame(n)->isHidden())
        return;
    vx::Grid *g = Grid(n);
    const int row = g->activeRow();
    currentPanelGrid = g;
    currentPanelRow = row;
    if (row < 1 || g->cellText(row, ColKind) != QLatin1String("1"))
        return;   // header or modifier line
    const std::int32_t orderId = frmDisplay::captionOrderId(panel[n].lblID->text());
    bool lineOk = false;
    const qlonglong lineId = g->cellText(row, ColLineId).trimmed().toLongLong(&lineOk);
    if (orderId == 0 || !lineOk)
        return;

    const bool picked = comment.isEmpty() && g->cellText(row, ColMark) != PickedMark;
    OpenConnection(state);
    try {
        vx::db::Connection &c = *state.KdsConnection;
        {
            vx::db::Transaction marking(c);
            orderstore::MarkLine(c, lineId, picked, comment);
            checkIfAllPicked(orderId);
            marking.commit();
        }
        vx::db::Recordset rs = orderLines(orderId);
        fillPanel(std::int16_t(n), rs);
    } catch (const vx::db::Error &e) {
        vx::MessageService::msgBox(QStringLiteral(" Error :") + e.description());
    }
    vx::CloseConnection(state.KdsConnection);
}

void Form2::checkIfAllPicked(std::int32_t orderId)
{
    // On the connection the caller holds open, inside its transaction.
    orderstore::MarkPickedWhenAllPicked(*state.KdsConnection, orderId);
}

bool Form2::MarkJobDone()
{
    if (currentPanel < 1 || currentPanel > PanelCount)
        return false;
    const Form2Panel &p = panel[currentPanel];
    const std::int32_t orderId = frmDisplay::captionOrderId(p.lblID->text());
    if (p.Frame->isHidden() || orderId == 0)
        return false;   // no order on the panel

    // The step that failed: its message and title.
    struct Step {
        const char *text;
        const char *title;
    };
    static constexpr Step GetOrder{"There was an error getting the order id. Mark each item individually", "ERROR 1"};
    static constexpr Step PickOrder{"There was an error updating the order id. Mark each item individually", "ERROR 2"};
    static constexpr Step PickLines{"There was an error updating the order ITEMS. Mark each item individually", "ERROR 3"};
    const Step *step = &GetOrder;

    OpenConnection(state);
    vx::db::Connection &c = *state.KdsConnection;
    try {
        if (c.query(QStringLiteral("SELECT ID, TABLENO FROM tblOrder WHERE id = ?"), {orderId}).recordCount() == 0)
            throw vx::db::Error(QStringLiteral("Order %1 is no longer in the kitchen database.").arg(orderId));
        // The order and its lines are stored picked together or not at all.
        step = &PickOrder;
        vx::db::Transaction picking(c);
        orderstore::MarkOrderPicked(c, orderId);
        step = &PickLines;
        orderstore::SetLinesPicked(c, orderId, true);
        picking.commit();
    } catch (const vx::db::Error &e) {
        vx::CloseConnection(state.KdsConnection);
        vx::MessageService::msgBox(QString::fromLatin1(step->text) + QStringLiteral("\r\n\r\n") + e.description(),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, QString::fromLatin1(step->title));
        return false;
    }
    vx::CloseConnection(state.KdsConnection);
    LoadItems(orderId, true);
    return true;
}

void Form2::ClearScreen()
{
    closeLargeScreen();
    GridMenu->hide();
    for (int n = 1; n <= PanelCount; ++n) {
        Form2Panel &p = panel[n];
        p.Frame->hide();
        for (QLabel *l : {p.lblTableNo, p.lblID, p.lblTime, p.lblCashier, p.lblCust})
            l->setText(QString());
        p.Grid->setRows(1);
        p.Grid->setRows(form2::ClearedGridRows);
    }
}

void Form2::CloseForm()
{
    closeLargeScreen();
    Timer1.stop();
    close();
    deleteLater();
}

void Form2::cmdDone_Click()
{
    GridMenu->hide();
    if (currentPanel == 0)
        return;
    MarkJobDone();
    closeLargeScreen();
    LoadOrders();
}

void Form2::cmdNewOrder_Click()
{
    closeLargeScreen();
    GridMenu->hide();
    for (int n = 1; n <= PanelCount; ++n)
        Frame(n)->hide();
    LoadOrders();
}

void Form2::cmdClear_Click()
{
    ClearScreen();
}

void Form2::cmdMenu_Click()
{
    closeLargeScreen();
    listMode = form2::ListModeMenu;
    if (!GridMenu->isHidden())
        GridMenu->hide();
    else
        ShowMenu();
}

void Form2::cmdFilter_Click()
{
    closeLargeScreen();
    if (!GridMenu->isHidden())
        GridMenu->hide();
    else
        ShowFilter();
}

void Form2::GridMenu_Click()
{
    const int row = GridMenu->activeRow();
    const QString text = GridMenu->cellText(row, 1);
    GridMenu->hide();
    if (row < 1 || row >= GridMenu->rows())
        return;
    if (listMode == form2::ListModeFilter) {
        menuText = text;
        LoadOrders();
        return;
    }
    menuText = text.trimmed();
    if (menuText == QLatin1String("Close App"))
        CloseForm();
    else
        MarkItem(menuText);
}

void Form2::ShowMenu()
{
    popupmenu::FillPopup(GridMenu, popupmenu::MenuTexts());
    popupmenu::ShowPopupOver(GridMenu, cmdMenu, Picture2);
}

void Form2::ShowFilter()
{
    LoadDelCo();
    listMode = form2::ListModeFilter;
    menuText.clear();   // no company is chosen until a row is clicked
    popupmenu::ShowPopupOver(GridMenu, cmdFilter, Picture2);
}

void Form2::LoadDelCo()
{
    QStringList companies;
    OpenConnection(state);
    try {
        companies = popupmenu::DeliveryCompanies(*state.KdsConnection);
    } catch (const vx::db::Error &e) {
        vx::MessageService::msgBox(QStringLiteral("Error reading the delivery companies. ") + e.description(),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
    }
    vx::CloseConnection(state.KdsConnection);
    popupmenu::FillPopup(GridMenu, companies);
}

void Form2::MyButton2_Click()
{
    CloseForm();
}

void Form2::Picture2_Click()
{
    GridMenu->hide();
}

void Form2::cmdBig_Click(std::int16_t panelNo)
{
    SetFrameCol(panelNo);
    SetLargeScreen(std::uint8_t(panelNo));
}

void Form2::SetLargeScreen(std::uint8_t panelNo)
{
    if (panelNo < 1 || panelNo > PanelCount)
        return;
    state.LargeScreenPanel = panelNo;
    auto *view = qobject_cast<frmLargeScreen *>(state.frmLargeScreen.data());
    if (!view) {
        view = new frmLargeScreen(state, *this);
        state.frmLargeScreen = view;
        view->Form_Load();
    }
    const Form2Panel &p = panel[panelNo];
    vx::Grid *source = p.Grid;
    view->Grid1->setRows(source->rows());
    for (int r = 1; r < source->rows(); ++r)
        for (int c = ColLineId; c <= ColKind; ++c)
            view->Grid1->setCellText(r, c, source->cellText(r, c));
    view->lblCashier1->setText(p.lblCashier->text());
    view->lblCashier1->adjustSize();
    view->lblTableNo1->setText(p.lblTableNo->text());
    view->lblTableNo1->adjustSize();
    view->lblTime1->setText(p.lblTime->text());
    view->lblID1->setText(p.lblID->text());
    view->show();
}

} // namespace kds
