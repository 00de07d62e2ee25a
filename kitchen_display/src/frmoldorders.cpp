/*
 * Runs the recall window. Form_Load clears OrderRecalled, then LoadClosedOrders reads the list and
 * ExtractPicked puts it in Grid1. A click on a row reads that order's lines
 * (ExtractClosedOrderFromDB) and shows them in Grid2 (LoadOrdDetail). Recall resets the order in
 * one transaction (RecalPicked) and unloads the window as accepted, with OrderRecalled telling the
 * caller whether the reset was done. Every database call goes through onKitchenDatabase, and after
 * each one a QPointer check stops work if the window was deleted while waiting. state.KdsRecordset
 * is used only as scratch and is emptied after each fill.
 */
#include "frmoldorders.h"

#include "frmdisplay.h"
#include "module1.h"
#include "orderscreen.h"
#include "orderstore.h"
#include "panellayout.h"

#include <QCoreApplication>
#include <QPointer>
#include <memory>
#include <vx/colour.h>
#include <vx/messages.h>
#include <vx/twips.h>

namespace kds {

namespace {

namespace layout = panellayout;

// Columns of the order list.
constexpr int ColId = 1, ColOrderNo = 2, ColCashier = 3, ColCustomer = 4, ColCompany = 5, ColTime = 6;

// A null database value becomes an empty string rather than the text of a null.
QString textOf(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

void readError(const QString &what, const QString &description)
{
    vx::MessageService::msgBox(what + description, vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
}

vx::Button *barButton(QWidget *bar, const QString &name, const QString &caption, int left, std::uint32_t pressed)
{
    vx::Button *b = orderscreen::BarButton(bar, name, caption, left, 2205);
    b->setFont(QFont(QStringLiteral("Arial"), 12));
    b->setPressedColor(pressed);
    return b;
}

} // namespace

frmOldOrders::frmOldOrders(KdsState &s, QWidget *parent) : QDialog(parent), state(s)
{
    setObjectName(QStringLiteral("frmOldOrders"));
    setWindowTitle(QStringLiteral("Close Orders"));
    setModal(true);
    // The window deletes itself when closed, which is why methods check a QPointer after any call
    // that may serve events.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(vx::twips(16140), vx::twips(8775));

    Grid1 = new vx::Grid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setGeometry(vx::twipsRect(225, 180, 11670, 7350));
    Grid1->setCols(6);
    Grid1->setRows(1);
    Grid1->setDefaultFont(QStringLiteral("Arial"), 12);
    Grid1->setDefaultRowHeight(38);
    Grid1->setGridColor(0xC0C0C0);
    Grid1->setExtendLastCol(true);
    Grid1->setSelectionModeCode(1);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(vx::twipsRect(12105, 180, 5055, 7365));
    vx::setBackColour(Frame1, vx::colours::White);
    Frame1->hide();

    Grid2 = new vx::Grid(Frame1);
    Grid2->setObjectName(QStringLiteral("Grid2"));
    Grid2->setGeometry(vx::twipsRect(0, 0, 3795, 7305));
    Grid2->setCols(5);
    // The 30 rows are only a starting size; LoadOrdDetail sets the real count.
    Grid2->setRows(30);
    Grid2->setDefaultFont(QStringLiteral("Arial"), 8.25);
    Grid2->setDefaultRowHeight(30);
    Grid2->setGridColor(vx::colours::White);
    Grid2->setScrollBars(false);
    Grid2->setExtendLastCol(true);
    Grid2->setSelectionModeCode(1);

    Picture2 = orderscreen::ButtonBar(this);
    Picture2->setGeometry(vx::twipsRect(0, 7680, 16140, 1095));
    cmdMenu = barButton(Picture2, QStringLiteral("cmdMenu"), QStringLiteral("Close"), 180, 0x404040);
    cmdNewOrder = barButton(Picture2, QStringLiteral("cmdNewOrder"), QStringLiteral("Recall"), 2565, 0x808080);

    connect(Grid1, &vx::Grid::Click, this, state.handler(this, &frmOldOrders::Grid1_Click));
    connect(cmdMenu, &vx::Button::Click, this, state.handler(this, &frmOldOrders::cmdMenu_Click));
    connect(cmdNewOrder, &vx::Button::Click, this, state.handler(this, &frmOldOrders::cmdNewOrder_Click));
}

void frmOldOrders::Form_Load()
{
    // Reset first, so closing without a successful recall reports nothing recalled.
    state.OrderRecalled = false;
    if (LoadClosedOrders())
        ExtractPicked();
}

std::optional<QString> frmOldOrders::onKitchenDatabase(std::function<void(vx::db::Connection &)> work)
{
    auto *owner = qobject_cast<frmDisplay *>(parentWidget());
    // Without a frmDisplay parent there is no way to reach the database; the result is the same as
    // a timeout.
    if (!owner)
        return std::nullopt;
    const QPointer<frmOldOrders> alive(this);
    std::optional<QString> error = owner->writeOffThread(std::move(work));
    // The window may be deleted during the wait. Returning nothing then tells the caller not to
    // touch members.
    if (!alive)
        return std::nullopt;
    return error;
}

bool frmOldOrders::LoadClosedOrders()
{
    QVariantList params;
    // A picking station lists orders that are picked but not completed, newest pick first, with
    // the higher ID first on equal times.
    if (picking()) {
        sql = QStringLiteral("SELECT ID, TABLENO,ORDERNO, CASHIER, PICKEDTIME,PICKED,COMPLETED,VIEWED,CUSTNAME,DELIVERYCO "
                             "from tblOrder WHERE COMPLETED = ? and PICKED = ? Order by PICKEDTIME desc, ID desc");
        params = {false, true};
    } else {
        sql = QStringLiteral("SELECT ID, TABLENO,ORDERNO, CASHIER, TimeComplete,COMPLETED,VIEWED,CUSTNAME,DELIVERYCO "
                             "from tblOrder WHERE COMPLETED = ? Order by TimeComplete desc, ID desc");
        params = {true};
    }
    // The lambda holds the shared pointer by value, so the recordset it fills stays valid for
    // whichever side uses it last.
    auto rows = std::make_shared<vx::db::Recordset>();
    const QPointer<frmOldOrders> alive(this);
    const std::optional<QString> error =
        onKitchenDatabase([rows, query = sql, params](vx::db::Connection &c) { *rows = c.query(query, params); });
    if (!alive)
        return false;
    // listUnanswered is true only when there was no answer at all: a timeout or no owning screen.
    listUnanswered = !error;
    state.KdsRecordset = vx::db::Recordset();
    // There are three outcomes. No answer leaves the recordset empty. A description shows the
    // message and leaves it empty. An empty description takes the rows.
    if (error && !error->isEmpty())
        readError(QStringLiteral("Error reading the orders. "), *error);
    else if (error)
        state.KdsRecordset = std::move(*rows);
    // An empty list, for whatever reason, hides the grid and Recall. Returning false makes
    // Form_Load skip ExtractPicked.
    if (state.KdsRecordset.recordCount() < 1) {
        state.KdsRecordset.close();
        state.KdsRecordset = vx::db::Recordset();
        cmdNewOrder->hide();
        Grid1->hide();
        return false;
    }
    return true;
}

void frmOldOrders::ExtractPicked()
{
    vx::db::Recordset &rs = state.KdsRecordset;
    const QString timeField = picking() ? QStringLiteral("PICKEDTIME") : QStringLiteral("TimeComplete");
    Grid1->setAutoRedraw(false);
    // Row 0 is the header, so 12 orders need 13 rows. The columns run 0 to ColTime (6), so the
    // grid needs 7.
    Grid1->setRows(rs.recordCount() + 1);
    Grid1->setCols(7);
    int row = 1;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext(), ++row) {
        Grid1->setCellText(row, ColId, textOf(rs.value(QStringLiteral("ID"))));
        const QString tableNo = rs.text(QStringLiteral("TABLENO"));
        // An order without a table number shows its order number instead.
        Grid1->setCellText(row, ColOrderNo, tableNo.isEmpty() ? rs.text(QStringLiteral("ORDERNO")) : tableNo);
        Grid1->setCellText(row, ColCashier, rs.text(QStringLiteral("CASHIER")));
        Grid1->setCellText(row, ColCustomer, rs.text(QStringLiteral("CUSTNAME")));
        Grid1->setCellText(row, ColCompany, rs.text(QStringLiteral("DELIVERYCO")));
        Grid1->setCellText(row, ColTime, rs.text(timeField));
    }
    Grid1->setCellText(0, ColId, QStringLiteral("ID"));
    Grid1->setCellText(0, ColOrderNo, QStringLiteral("Order No"));
    Grid1->setCellText(0, ColCashier, QStringLiteral("Cashier"));
    Grid1->setCellText(0, ColCustomer, QStringLiteral("Customer"));
    Grid1->setCellText(0, ColCompany, QStringLiteral("Delivery Co"));
    Grid1->setCellText(0, ColTime, picking() ? QStringLiteral("Picked Time") : QStringLiteral("Complete Time"));
    // The ID column is hidden by zero width but still read by Grid1_Click and RecalPicked.
    Grid1->setColumnWidthUnits(ColId, 0);
    Grid1->setColumnWidthUnits(ColOrderNo, 100);
    Grid1->setColumnWidthUnits(ColCashier, 150);
    Grid1->setColumnWidthUnits(ColCustomer, 150);
    Grid1->setColumnWidthUnits(ColCompany, 150);
    Grid1->setColumnWidthUnits(ColTime, 100);
    Grid1->setAutoRedraw(true);
    rs.close();
    state.KdsRecordset = vx::db::Recordset();
}

void frmOldOrders::Grid1_Click()
{
    // Hidden first, so a click on the header row leaves the detail closed.
    Frame1->hide();
    if (Grid1->activeRow() >= 1) {
        ExtractClosedOrderFromDB();
        Frame1->show();
    }
}

void frmOldOrders::ExtractClosedOrderFromDB()
{
    QVariantList params;
    if (picking()) {
        sql = QStringLiteral("SELECT ID, TABLENO, CASHIER, TIMEORDER,PICKED,COMPLETED,VIEWED,CUSTNAME,DELIVERYCO "
                             "from tblOrder WHERE COMPLETED = ? and PICKED = ? Order by id asc");
        params = {false, true};
    } else {
        sql = QStringLiteral("SELECT ID, TABLENO, CASHIER, TIMEORDER,PICKED,COMPLETED,VIEWED,CUSTNAME,DELIVERYCO "
                             "from tblOrder WHERE COMPLETED = ? Order by id asc");
        params = {true};
    }
    bool ok = false;
    // The id comes from the hidden column; ok is false when the cell is empty or not a number.
    const std::int32_t id = Grid1->cellText(Grid1->activeRow(), ColId).trimmed().toInt(&ok);
    // The order's lines are read in the same visit to the database, when the list is not empty.
    auto lines = std::make_shared<std::optional<vx::db::Recordset>>();
    const std::optional<QString> error =
        onKitchenDatabase([lines, query = sql, params, id, ok](vx::db::Connection &c) {
            vx::db::Recordset rs = c.query(query, params);
            const bool any = rs.recordCount() > 0;
            rs.close();
            if (any && ok)
                *lines = orderstore::OrderWithLines(c, id);
        });
    // No answer changes nothing in the detail grid.
    if (!error)
        return;   // timed out (named by the screen) or the window went away
    state.KdsRecordset = vx::db::Recordset();
    if (!error->isEmpty()) {
        readError(QStringLiteral("Error reading the lines of the order. "), *error);
        return;
    }
    // lines stays empty when the list was empty or the id did not parse, and then Grid2 is not
    // refilled.
    if (*lines)
        LoadOrdDetail(std::move(**lines));
}

void frmOldOrders::LoadOrdDetail(vx::db::Recordset lines)
{
    state.KdsRecordset = std::move(lines);
    vx::db::Recordset &rs = state.KdsRecordset;
    // Setting one row first drops the previous order's rows. Three lines then give four rows, with
    // row 0 kept as a header.
    Grid2->setRows(1);
    Grid2->setRows(rs.recordCount() + 1);
    Grid2->setAutoRedraw(false);
    int row = 1;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext(), ++row) {
        const QVariant lineId = rs.value(orderstore::LineIdField);
        // A null line id means the order came back without lines; its row is left empty.
        if (lineId.isNull())
            continue;   // an order without lines: one empty row
        Grid2->setCellText(row, 0, QString::number(lineId.toLongLong()));
        Grid2->setCellText(row, 1, layout::QuantityText(rs.value(QStringLiteral("Qty"))));
        const QString description = rs.text(QStringLiteral("Description"));
        // Main lines show plain with kind "1" in hidden column 4. Any other line is indented two
        // spaces, in red, with kind "2".
        if (layout::IsMainLine(rs.value(QStringLiteral("ItemType")))) {
            Grid2->setCellText(row, 2, description);
            Grid2->setCellText(row, 4, QStringLiteral("1"));
        } else {
            Grid2->setCellText(row, 2, QStringLiteral("  ") + description);
            Grid2->setCellForeColor(row, 2, vx::colours::Red);
            Grid2->setCellText(row, 4, QStringLiteral("2"));
        }
    }
    Grid2->setColumnWidthUnits(0, 0);
    Grid2->setColumnWidthUnits(1, 50);
    Grid2->setColumnWidthUnits(2, 200);
    Grid2->setColumnWidthUnits(3, 0);
    Grid2->setColumnWidthUnits(4, 0);
    Grid2->setColumnAlignment(1, 10);
    Grid2->setAutoRedraw(true);
    rs.close();
    state.KdsRecordset = vx::db::Recordset();
}

void frmOldOrders::RecalPicked()
{
    const auto fail = [this](const QString &description) {
        vx::MessageService::msgBox(QStringLiteral("The order could not be recalled. \r\n") + description);
        state.OrderRecalled = false;
    };
    bool ok = false;
    // The chosen order's id comes from the hidden ID column of the active row.
    const std::int32_t id = Grid1->cellText(Grid1->activeRow(), ColId).trimmed().toInt(&ok);
    if (!ok) {
        // With no order row chosen, the id does not parse and nothing is sent to the database.
        fail(QStringLiteral("Type mismatch"));   // no order row chosen
        return;
    }
    const bool pickingStation = picking();
    const std::optional<QString> error = onKitchenDatabase([id, pickingStation](vx::db::Connection &c) {
        // Both updates of either branch are committed together, so the order and its lines are
        // reset as one.
        vx::db::Transaction recall(c);
        if (pickingStation) {
            // Recalling on a picking station clears Picked and PickedTime and unpicks the lines.
            // Elsewhere it clears Completed on the order and on its items.
            c.execute(QStringLiteral("UPDATE tblOrder SET Picked = ?, PickedTime = ? WHERE id = ?"), {false, QVariant(), id});
            orderstore::SetLinesPicked(c, id, false);
        } else {
            c.execute(QStringLiteral("UPDATE tblOrder SET Completed = ? WHERE id = ?"), {false, id});
            c.execute(QStringLiteral("UPDATE tblOrderItems SET Complete = ? WHERE OrderID = ?"), {false, id});
        }
        recall.commit();
    });
    if (!error) {
        // On a timeout nothing is known to have been recalled, so the caller is told nothing was.
        state.OrderRecalled = false;   // timed out (named by the screen): nothing recalled
        return;
    }
    if (!error->isEmpty()) {
        fail(*error);
        return;
    }
    state.OrderRecalled = true;
}

void frmOldOrders::cmdNewOrder_Click()
{
    const QPointer<frmOldOrders> alive(this);
    // RecalPicked can show a message box, during which the window may be deleted. The window
    // unloads as accepted even when the recall failed; OrderRecalled carries the outcome.
    RecalPicked();
    if (!alive)
        return;
    unload(QDialog::Accepted);
    QCoreApplication::processEvents();
}

void frmOldOrders::cmdMenu_Click() { unload(QDialog::Rejected); }

void frmOldOrders::unload(int result)
{
    // The registration is cleared only when it names this window, so a newer window's registration
    // is kept.
    if (state.frmOldOrders == this)
        state.frmOldOrders = nullptr;
    done(result);
    state.release(this);
}

} // namespace kds
