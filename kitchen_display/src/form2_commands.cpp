// The eight-panel screen's selection, line marking, "Mark as Complete", the button bar and
// the enlarged view.
#include "form2.h"

#include "frmdisplay.h"
#include "frmlargescreen.h"
#include "module1.h"
#include "orderstore.h"
#include "popupmenu.h"

#include <QPointer>
#include <memory>
#include <vx/colour.h>
#include <vx/messages.h>

namespace kds {

namespace {

// Text in ColMark of a picked line; any other text counts as not picked.
const QString PickedMark = QStringLiteral("X");

} // namespace

// The enlarged view is held in state, so closing it goes through there.
void Form2::closeLargeScreen()
{
    CloseLargeScreen(state);
}

// Out-of-range numbers are ignored. Every panel turns white, then only the chosen one turns
// yellow. Both selectedPanel (read by MarkItem) and currentPanel (read by MarkJobDone) are set.
// Any open enlarged view is closed; cmdBig_Click reopens one right after this.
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
    // selectedPanel is "" before any selection, which toInt turns into 0 and so rejected here.
    if (n < 1 || n > PanelCount || Frame(n)->isHidden())
        return;
    vx::Grid *g = Grid(n);
    const int row = g->activeRow();
    currentPanelGrid = g;
    currentPanelRow = row;
    // Only lines whose ColKind reads "1" can be marked; row 0 is the grid header.
    if (row < 1 || g->cellText(row, ColKind) != QLatin1String("1"))
        return;   // header or modifier line
    // 0 when the hidden label holds no order id, and the line is then left alone.
    const std::int32_t orderId = frmDisplay::captionOrderId(panel[n].lblID->text());
    bool lineOk = false;
    const qlonglong lineId = g->cellText(row, ColLineId).trimmed().toLongLong(&lineOk);
    if (orderId == 0 || !lineOk)
        return;

    // An empty comment toggles: a line showing "X" becomes unpicked, any other becomes picked. A
    // non-empty comment always stores the line unpicked.
    const bool picked = comment.isEmpty() && g->cellText(row, ColMark) != PickedMark;
    // The line and the order's picked state are stored together or not at all, and the order
    // read again, off the window's thread; a time-out leaves the line as it was.
    const auto rows = std::make_shared<vx::db::Recordset>();
    const std::optional<QString> error =
        kitchen.onDatabase([lineId, picked, comment, orderId, rows](vx::db::Connection &c) {
            {
                // The transaction ends at this block, so the order is read again only after the
                // commit.
                vx::db::Transaction marking(c);
                orderstore::MarkLine(c, lineId, picked, comment);
                checkIfAllPicked(c, orderId);
                marking.commit();
            }
            *rows = orderstore::OrderWithLines(c, orderId);
        });
    if (!error)
        return;
    if (!error->isEmpty()) {
        vx::MessageService::msgBox(QStringLiteral(" Error :") + *error);
        return;
    }
    // The wait let other clicks run, so the panel is refilled only if it still shows this order.
    if (Frame(n)->isHidden() || frmDisplay::captionOrderId(panel[n].lblID->text()) != orderId)
        return;   // the panel shows another order now
    fillPanel(std::int16_t(n), *rows);
}

// Runs on the caller's connection, so it joins the transaction MarkItem opened.
void Form2::checkIfAllPicked(vx::db::Connection &c, std::int32_t orderId)
{
    orderstore::MarkPickedWhenAllPicked(c, orderId);
}

// Works on currentPanel, not selectedPanel; both are set together by SetFrameCol.
bool Form2::MarkJobDone()
{
    if (currentPanel < 1 || currentPanel > PanelCount)
        return false;
    const std::int16_t n = currentPanel;
    const Form2Panel &p = panel[n];
    const std::int32_t orderId = frmDisplay::captionOrderId(p.lblID->text());
    if (p.Frame->isHidden() || orderId == 0)
        return false;   // no order on the panel

    // The step that failed: its message and title.
    struct Step {
        const char *text;
        const char *title;
    };
    // The three messages match the three steps in order; step records which one the work reached.
    static constexpr Step GetOrder{"There was an error getting the order id. Mark each item individually", "ERROR 1"};
    static constexpr Step PickOrder{"There was an error updating the order id. Mark each item individually", "ERROR 2"};
    static constexpr Step PickLines{"There was an error updating the order ITEMS. Mark each item individually", "ERROR 3"};
    // What the work did: the step it was at (none once stored) and the order read again.
    struct Done {
        // Starts at GetOrder, so an error from the first query reports as ERROR 1.
        const Step *step = &GetOrder;
        vx::db::Recordset rows;
        QString rowsError;
    };
    // Shared for the same reason as in MarkItem: the work may end after the wait has given up.
    const auto done = std::make_shared<Done>();
    const std::optional<QString> error = kitchen.onDatabase([orderId, done](vx::db::Connection &c) {
        // A missing row is turned into an error so it reports through ERROR 1 like a failed read.
        if (c.query(QStringLiteral("SELECT ID, TABLENO FROM tblOrder WHERE id = ?"), {orderId}).recordCount() == 0)
            throw vx::db::Error(QStringLiteral("Order %1 is no longer in the kitchen database.").arg(orderId));
        // The order and its lines are stored picked together or not at all.
        done->step = &PickOrder;
        vx::db::Transaction picking(c);
        orderstore::MarkOrderPicked(c, orderId);
        done->step = &PickLines;
        orderstore::SetLinesPicked(c, orderId, true);
        picking.commit();
        // Set only after the commit, so a non-null step always means nothing was stored.
        done->step = nullptr;
        // A failed re-read is caught here so the stored result is not reported as a failed store.
        try {
            done->rows = orderstore::OrderWithLines(c, orderId);
        } catch (const vx::db::Error &e) {
            done->rowsError = e.description();
        }
    });
    if (!error)
        return false;
    if (done->step) {
        vx::MessageService::msgBox(QString::fromLatin1(done->step->text) + QStringLiteral("\r\n\r\n") + *error,
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation,
                                   QString::fromLatin1(done->step->title));
        return false;
    }
    // The order is stored by now, so a failed re-read shows a message but still returns true.
    if (!done->rowsError.isEmpty()) {
        vx::MessageService::msgBox(QStringLiteral("Error reading the lines of order %1. ").arg(orderId) + done->rowsError,
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
    } else if (!p.Frame->isHidden() && frmDisplay::captionOrderId(p.lblID->text()) == orderId) {
        fillPanel(n, done->rows);   // the panel still shows the order
    }
    return true;
}

// Hides all panels and empties their labels and grids, but reads and stores nothing.
void Form2::ClearScreen()
{
    closeLargeScreen();
    GridMenu->hide();
    for (int n = 1; n <= PanelCount; ++n) {
        Form2Panel &p = panel[n];
        p.Frame->hide();
        for (QLabel *l : {p.lblTableNo, p.lblID, p.lblTime, p.lblCashier, p.lblCust})
            l->setText(QString());
        // Dropping to the header row first clears the old lines before the grid grows back to
        // ClearedGridRows.
        p.Grid->setRows(1);
        p.Grid->setRows(form2::ClearedGridRows);
    }
}

// The timer is stopped first so no import tick runs on a closing window; the window is released
// from state last.
void Form2::CloseForm()
{
    closeLargeScreen();
    Timer1.stop();
    close();
    state.release(this);
}

// Without a selected panel the button only closes the popup.
void Form2::cmdDone_Click()
{
    GridMenu->hide();
    if (currentPanel == 0)
        return;
    // MarkJobDone waits on the kitchen folder and may show a message box, during which the window
    // can be closed and deleted.
    const QPointer<Form2> alive(this);
    MarkJobDone();
    if (!alive)
        return;
    closeLargeScreen();
    // The list is reloaded whether or not the order was stored.
    LoadOrders();
}

// The panels are hidden, not emptied; the list is then read again.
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
    // Set before toggling, so a later popup click is taken as a menu row even when the popup had
    // been the company filter.
    listMode = form2::ListModeMenu;
    if (!GridMenu->isHidden())
        GridMenu->hide();
    else
        ShowMenu();
}

void Form2::cmdFilter_Click()
{
    closeLargeScreen();
    // Unlike the menu, listMode is changed only once ShowFilter has read the companies.
    if (!GridMenu->isHidden())
        GridMenu->hide();
    else
        ShowFilter();
}

void Form2::GridMenu_Click()
{
    const int row = GridMenu->activeRow();
    // The text is read before the popup hides; rows out of range are skipped just below.
    const QString text = GridMenu->cellText(row, 1);
    GridMenu->hide();
    // Row 0 is the header and rows() is one past the last row.
    if (row < 1 || row >= GridMenu->rows())
        return;
    if (listMode == form2::ListModeFilter) {
        // The company is kept untrimmed here, and LoadOrders filters on it.
        menuText = text;
        LoadOrders();
        return;
    }
    // Any menu row other than "Close App" becomes the comment for the active line, which MarkItem
    // stores unpicked.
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
    // False only after a time-out or a closed window; the popup then stays hidden.
    if (!LoadDelCo())
        return;   // the company list is shown once it is read
    listMode = form2::ListModeFilter;
    menuText.clear();   // no company is chosen until a row is clicked
    popupmenu::ShowPopupOver(GridMenu, cmdFilter, Picture2);
}

bool Form2::LoadDelCo()
{
    const auto companies = std::make_shared<QStringList>();
    // The companies are read off the window's thread into shared storage that the window reads
    // afterwards.
    const std::optional<QString> error = kitchen.onDatabase(
        [companies](vx::db::Connection &c) { *companies = popupmenu::DeliveryCompanies(c); });
    if (!error)
        return false;
    // A read error shows a message, and the popup is then filled with an empty list and still
    // shown.
    if (!error->isEmpty()) {
        companies->clear();
        vx::MessageService::msgBox(QStringLiteral("Error reading the delivery companies. ") + *error,
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
    }
    popupmenu::FillPopup(GridMenu, *companies);
    return true;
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
    // SetFrameCol closes any enlarged view, so this always fills a fresh or reused view after it.
    SetLargeScreen(std::uint8_t(panelNo));
}

void Form2::SetLargeScreen(std::uint8_t panelNo)
{
    if (panelNo < 1 || panelNo > PanelCount)
        return;
    // Kept in state so the enlarged view knows which panel it mirrors.
    state.LargeScreenPanel = panelNo;
    // Null when no view exists yet or the stored one is gone; a new one is then built and loaded
    // once.
    auto *view = qobject_cast<frmLargeScreen *>(state.frmLargeScreen.data());
    if (!view) {
        view = new frmLargeScreen(state, *this);
        state.frmLargeScreen = view;
        view->Form_Load();
    }
    const Form2Panel &p = panel[panelNo];
    vx::Grid *source = p.Grid;
    // Same row count as the panel; then rows from 1 up and columns ColLineId through ColKind are
    // copied cell by cell, leaving the header alone.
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
