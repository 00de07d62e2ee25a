// The recall window: the list of picked or completed orders, an order's lines, and the
// recall that puts an order back on its station's screen.
#include <QtTest>

#include "frmoldorders.h"
#include "screen_fixture.h"

#include <vx/colour.h>
#include <vx/messages.h>
#include <vx/screenshot.h>
#include <vx/twips.h>

using kdstest::Line;
using kdstest::Screen;
using kds::frmOldOrders;

namespace {

// Builds a top-level line with no comment; `picked` sets its picked flag. `modifier` differs only
// in the second field, 1 instead of 0. In the lines grid a modifier shows indented by two spaces,
// in red, with 2 in the last column where an item has 1.
Line item(const QString &d, bool picked = false) { return Line{d, 0, picked, {}}; }
Line modifier(const QString &d, bool picked = false) { return Line{d, 1, picked, {}}; }

// The columns of a picked or completed order as `addFinished` writes them to tblOrder. `company`
// is a QVariant so that a null DeliveryCo can be stored, as order A does.
struct Finished {
    QString tableNo, orderNo, cashier, customer;
    QVariant company;
    QString pickedTime, completeTime;   // empty: not picked / not completed
};

// Adds the order through the fixture, then overwrites its tblOrder row from `o`. An empty time is
// stored as NULL, and Completed is true only when completeTime is set. Returns the new order's ID,
// which the tests use to match grid rows.
int addFinished(Screen &sc, const Finished &o, const QList<Line> &lines = {item("Burger")})
{
    // A completed order counts as picked too. This is why every dispatch-list order, which has
    // both times, is stored picked.
    const bool picked = !o.pickedTime.isEmpty() || !o.completeTime.isEmpty();
    const int id = sc.addOrder(o.orderNo, lines, true, picked);
    sc.db.execute("UPDATE tblOrder SET TableNo = ?, Cashier = ?, CustName = ?, DeliveryCo = ?, PickedTime = ?, "
                  "Completed = ?, TimeComplete = ? WHERE ID = ?",
                  {o.tableNo, o.cashier, o.customer, o.company,
                   o.pickedTime.isEmpty() ? QVariant() : QVariant(o.pickedTime), !o.completeTime.isEmpty(),
                   o.completeTime.isEmpty() ? QVariant() : QVariant(o.completeTime), id});
    // A completed order's lines are also marked Complete and Picked, as they would be after
    // dispatch.
    if (!o.completeTime.isEmpty())
        sc.db.execute("UPDATE tblOrderItems SET Complete = ?, Picked = ? WHERE OrderID = ?", {true, true, id});
    return id;
}

// Returns the texts of row r from column 1 to the last column, so column 0 is never compared. With
// Grid1's 7 columns this gives 6 texts, starting with the ID.
QStringList row(const vx::Grid *g, int r)
{
    QStringList texts;
    for (int c = 1; c < g->cols(); ++c)
        texts << g->cellText(r, c);
    return texts;
}

// The window as the menu shows it; it deletes itself when it closes.
QPointer<frmOldOrders> open(Screen &sc)
{
    // The screen form is the parent. `state.frmOldOrders` is set as the menu sets it, so the tests
    // can check that closing the window clears it.
    auto *w = new frmOldOrders(sc.state, sc.form.get());
    w->Form_Load();
    sc.state.frmOldOrders = w;
    return w;
}

} // namespace

// Each slot builds its own Screen and database, so no order or shared state carries over between
// slots.
class TestRecall : public QObject {
    Q_OBJECT
private slots:
    void listOfTheStation_data();
    void listOfTheStation();
    void emptyList_data();
    void emptyList();
    void linesOfTheClickedOrder();
    void recall_data();
    void recall();
    void recallWithoutAChosenOrder();
    void recallFails();
    void closeRecallsNothing();
    void screenshot();
};

// Each expected row is the six texts of columns 1 to 6. The first entry is a letter that is
// replaced at run time by that order's database ID.
void TestRecall::listOfTheStation_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<QString>("timeHeader");
    QTest::addColumn<QList<QStringList>>("rows");

    // B, picked at 11:40:02, is listed above A, picked at 11:20:00. B has table 14, so the Order
    // No column shows "14". A has no table, so it shows its order number, 1041. C and D are
    // completed, so they are not on this list.
    QTest::newRow("picking: picked, not completed, latest picking first")
        << Screen::Picking << "Picked Time"
        << QList<QStringList>{{"B", "14", "Tom", "", "Speedy", "11:40:02"},
                              {"A", "1041", "Maria", "J. Smith", "", "11:20:00"}};
    // D, completed at 12:30:00, is listed above C, completed at 12:10:45. The time column shows
    // the completion time, not the picking time.
    QTest::newRow("dispatch: completed, latest completion first")
        << Screen::Dispatch << "Complete Time"
        << QList<QStringList>{{"D", "7", "Anna", "", "Bike & Co", "12:30:00"},
                              {"C", "1050", "Sam", "Ms Patel", "", "12:10:45"}};
}

void TestRecall::listOfTheStation()
{
    QFETCH(int, location);
    QFETCH(QString, timeHeader);
    QFETCH(QList<QStringList>, rows);

    Screen sc(location);
    vx::MessageScript messages;
    QMap<QString, int> ids;
    // `ids` maps each letter to its order's database ID, so the data rows can name orders before
    // their IDs exist.
    ids["A"] = addFinished(sc, {"", "1041", "Maria", "J. Smith", QVariant(), "11:20:00", ""});   // no table: order no
    ids["B"] = addFinished(sc, {"14", "1042", "Tom", "", "Speedy", "11:40:02", ""});
    ids["C"] = addFinished(sc, {"", "1050", "Sam", "Ms Patel", "", "11:00:00", "12:10:45"});
    ids["D"] = addFinished(sc, {"7", "1051", "Anna", "", "Bike & Co", "10:00:00", "12:30:00"});
    // With no times set, this order is stored neither picked nor completed.
    addFinished(sc, {"9", "1060", "Lee", "", "", "", ""});   // open: on neither list
    sc.state.OrderRecalled = true;                            // left by an earlier showing

    QPointer<frmOldOrders> w = open(sc);

    QCOMPARE(w->windowTitle(), QStringLiteral("Close Orders"));
    // Loading the window clears the flag that an earlier recall left set.
    QVERIFY(!sc.state.OrderRecalled);
    QCOMPARE(w->Grid1->cols(), 7);
    // One header row plus one row for each listed order.
    QCOMPARE(w->Grid1->rows(), rows.size() + 1);
    QCOMPARE(row(w->Grid1, 0), (QStringList{"ID", "Order No", "Cashier", "Customer", "Delivery Co", timeHeader}));
    for (int r = 1; r <= rows.size(); ++r) {
        QStringList expected = rows[r - 1];
        expected[0] = QString::number(ids[expected[0]]);
        QCOMPARE(row(w->Grid1, r), expected);
    }
    // The ID column has zero width, so the ID is kept in the grid without being seen. Other tests
    // read it from column 1 to learn which order a row holds.
    QCOMPARE(w->Grid1->columnWidthUnits(1), 0);
    QCOMPARE(w->Grid1->columnWidthUnits(2), 100);
    QCOMPARE(w->Grid1->columnWidthUnits(3), 150);
    QCOMPARE(w->Grid1->columnWidthUnits(5), 150);
    QVERIFY(!w->Grid1->isHidden());
    QVERIFY(!w->cmdNewOrder->isHidden());
    // The lines frame stays hidden until an order's row is clicked.
    QVERIFY(w->Frame1->isHidden());
    QVERIFY(!sc.state.KdsConnection);
    QVERIFY(messages.shown.empty());
    // The window was never closed, so it is deleted directly rather than through a deferred
    // delete.
    delete w;
}

void TestRecall::emptyList_data()
{
    QTest::addColumn<int>("location");
    QTest::newRow("picking, only open and completed orders") << Screen::Picking;
    QTest::newRow("dispatch, only open and picked orders") << Screen::Dispatch;
}

// Each station gets one open order, plus one order that belongs on the other station's list.
// Nothing is left for its own list.
void TestRecall::emptyList()
{
    QFETCH(int, location);
    Screen sc(location);
    addFinished(sc, {"1", "1", "Tom", "", "", "", ""});
    if (location == Screen::Picking)
        addFinished(sc, {"2", "2", "Tom", "", "", "10:00:00", "10:30:00"});
    else
        addFinished(sc, {"2", "2", "Tom", "", "", "10:00:00", ""});

    QPointer<frmOldOrders> w = open(sc);

    // With no rows, the grid and the Recall button are hidden. Only the menu button stays,
    // captioned "Close".
    QVERIFY(w->Grid1->isHidden());
    QVERIFY(w->cmdNewOrder->isHidden());
    QVERIFY(!w->cmdMenu->isHidden());
    QCOMPARE(w->cmdMenu->caption(), QStringLiteral("Close"));
    QVERIFY(!sc.state.KdsConnection);
    delete w;
}

void TestRecall::linesOfTheClickedOrder()
{
    Screen sc(Screen::Picking);
    const int first = addFinished(sc, {"1", "1", "Tom", "", "", "10:00:00", ""},
                                  {item("Burger", true), modifier("No pickles", true), item("Chips", true)});
    // A null Qty leaves the quantity cell empty, as the Chips row shows. Burger's Qty of 2 shows
    // as "2".
    sc.db.execute("UPDATE tblOrderItems SET Qty = ? WHERE OrderID = ? AND Description = ?", {QVariant(), first, "Chips"});
    sc.db.execute("UPDATE tblOrderItems SET Qty = ? WHERE OrderID = ? AND Description = ?", {2, first, "Burger"});
    // `bare` was picked at 11:00:00, later than `first` at 10:00:00. So `bare` is on row 1 and
    // `first` on row 2.
    const int bare = addFinished(sc, {"2", "2", "Tom", "", "", "11:00:00", ""}, {});   // no lines
    QPointer<frmOldOrders> w = open(sc);
    QCOMPARE(w->Grid1->cellText(2, 1), QString::number(first));

    // A click on any cell of a data row loads that order's lines into Grid2 and shows Frame1.
    w->Grid1->clickCell(2, 3);

    QVERIFY(!w->Frame1->isHidden());
    const vx::Grid *g = w->Grid2;
    QCOMPARE(g->rows(), 4);
    const QVariantList lineIds = sc.lines(first, "ID");
    // The columns are: line ID, quantity, description (a modifier indented by two spaces), an
    // empty column, then 1 for an item or 2 for a modifier.
    const QList<QStringList> expected{{lineIds[0].toString(), "2", "Burger", "", "1"},
                                      {lineIds[1].toString(), "1", "  No pickles", "", "2"},
                                      {lineIds[2].toString(), "", "Chips", "", "1"}};
    for (int r = 1; r <= 3; ++r)
        QCOMPARE((QStringList{g->cellText(r, 0), g->cellText(r, 1), g->cellText(r, 2), g->cellText(r, 3),
                              g->cellText(r, 4)}),
                 expected[r - 1]);
    QCOMPARE(g->cellForeColor(2, 2), std::uint32_t(vx::colours::Red));
    QCOMPARE(g->cellForeColor(3, 2), std::uint32_t(vx::colours::Black));
    QCOMPARE(g->columnWidthUnits(1), 50);
    // Grid2's last shown column is stretched, so only a lower bound is fixed.
    QVERIFY(g->columnWidthUnits(2) >= 200);   // the last shown column, extended to the grid's edge
    QCOMPARE(g->columnAlignment(1), 10);
    QVERIFY(!sc.state.KdsConnection);

    // An order without lines: one empty row.
    w->Grid1->clickCell(1, 2);
    QCOMPARE(w->Grid1->cellText(1, 1), QString::number(bare));
    QCOMPARE(g->rows(), 2);
    QCOMPARE((QStringList{g->cellText(1, 0), g->cellText(1, 1), g->cellText(1, 2), g->cellText(1, 4)}),
             (QStringList{"", "", "", ""}));

    // The header row hides the lines.
    w->Grid1->clickCell(0, 2);
    QVERIFY(w->Frame1->isHidden());
    delete w;
}

void TestRecall::recall_data()
{
    QTest::addColumn<int>("location");
    QTest::newRow("picking station") << Screen::Picking;
    QTest::newRow("dispatch station") << Screen::Dispatch;
}

void TestRecall::recall()
{
    QFETCH(int, location);
    const bool picking = location == Screen::Picking;
    Screen sc(location);
    vx::MessageScript messages;
    // Two orders of the station's list; the second (listed first) is recalled.
    const Finished done{"1", "1", "Tom", "", "", "10:00:00", picking ? "" : "10:30:00"};
    const int kept = addFinished(sc, done, {item("Soup", true)});
    Finished later = done;
    // The later picking time, plus the later completion time for dispatch, puts `later` on row 1
    // above `kept` in either list.
    later.pickedTime = "10:05:00";
    if (!picking)
        later.completeTime = "10:40:00";
    const int id = addFinished(sc, later, {item("Burger", true), modifier("No pickles", true)});
    QPointer<frmOldOrders> w = open(sc);
    w->Grid1->clickCell(1, 2);
    QCOMPARE(w->Grid1->cellText(1, 1), QString::number(id));

    // The order of row 1 is chosen by the click above, and Recall acts on it.
    w->cmdNewOrder->performClick();

    QVERIFY(sc.state.OrderRecalled);
    QVERIFY(messages.shown.empty());
    // A picking recall clears Picked and PickedTime on the order and Picked on each line. A set
    // flag reads back as -1.
    if (picking) {
        QCOMPARE(sc.order(id, "Picked").toInt(), 0);
        QVERIFY(sc.order(id, "PickedTime").isNull());
        QCOMPARE(sc.lines(id, "Picked"), (QVariantList{0, 0}));
        QCOMPARE(sc.order(id, "Completed").toInt(), 0);
    } else {
        // A dispatch recall clears Completed on the order and Complete on its lines. It keeps
        // TimeComplete and every picking value.
        QCOMPARE(sc.order(id, "Completed").toInt(), 0);
        QCOMPARE(sc.lines(id, "Complete"), (QVariantList{0, 0}));
        QCOMPARE(sc.order(id, "TimeComplete").toString(), QStringLiteral("10:40:00"));   // kept
        QCOMPARE(sc.order(id, "Picked").toInt(), -1);
        QCOMPARE(sc.order(id, "PickedTime").toString(), QStringLiteral("10:05:00"));
        QCOMPARE(sc.lines(id, "Picked"), (QVariantList{-1, -1}));
    }
    QCOMPARE(sc.order(id, "Viewed").toInt(), -1);   // never goes back
    // The other order is untouched.
    QCOMPARE(sc.order(kept, "Picked").toInt(), -1);
    QCOMPARE(sc.order(kept, "Completed").toInt(), picking ? 0 : -1);
    // "Recall" closes the window.
    QVERIFY(!sc.state.frmOldOrders);
    QVERIFY(w->isHidden());
    QCOMPARE(w->result(), int(QDialog::Accepted));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());
    QVERIFY(!sc.state.KdsConnection);
}

// Nothing is selected, so Recall is pressed with the active row still on the header.
void TestRecall::recallWithoutAChosenOrder()
{
    Screen sc(Screen::Picking);
    vx::MessageScript messages;
    const int id = addFinished(sc, {"1", "1", "Tom", "", "", "10:00:00", ""});
    QPointer<frmOldOrders> w = open(sc);
    QCOMPARE(w->Grid1->activeRow(), 0);   // nothing chosen until a click

    w->cmdNewOrder->performClick();

    QCOMPARE(int(messages.shown.size()), 1);
    // Exactly one OK message with the application's title is shown. Nothing is recalled, and the
    // window still closes.
    QCOMPARE(messages.shown[0].text, QStringLiteral("The order could not be recalled. \r\nType mismatch"));
    QCOMPARE(messages.shown[0].buttons, vx::MsgButtons::Ok);
    QCOMPARE(messages.shown[0].title, vx::MessageService::appTitle());
    QVERIFY(!sc.state.OrderRecalled);
    QCOMPARE(sc.order(id, "Picked").toInt(), -1);
    QVERIFY(w->isHidden());   // closed all the same
    QVERIFY(!sc.state.frmOldOrders);
}

void TestRecall::recallFails()
{
    Screen sc(Screen::Picking);
    vx::MessageScript messages;
    const int id = addFinished(sc, {"1", "1", "Tom", "", "", "10:00:00", ""}, {item("Burger", true)});
    QPointer<frmOldOrders> w = open(sc);
    w->Grid1->clickCell(1, 2);
    // From here the fixture makes updates of order lines fail, so only the recall's own writes are
    // hit.
    sc.failLineUpdates();

    w->cmdNewOrder->performClick();

    QCOMPARE(int(messages.shown.size()), 1);
    // The message joins a fixed lead to the failure's text with a CRLF.
    QCOMPARE(messages.shown[0].text, QStringLiteral("The order could not be recalled. \r\norder lines are locked"));
    QVERIFY(!sc.state.OrderRecalled);
    // Nothing of the order changed: its row and its lines are one update.
    QCOMPARE(sc.order(id, "Picked").toInt(), -1);
    QCOMPARE(sc.order(id, "PickedTime").toString(), QStringLiteral("10:00:00"));
    QCOMPARE(sc.lines(id, "Picked"), QVariantList{-1});
    QVERIFY(w->isHidden());
    QVERIFY(!sc.state.KdsConnection);
}

// "Close" after choosing an order must leave the order and the recall flag unchanged.
void TestRecall::closeRecallsNothing()
{
    Screen sc(Screen::Dispatch);
    vx::MessageScript messages;
    const int id = addFinished(sc, {"1", "1", "Tom", "", "", "10:00:00", "10:30:00"});
    QPointer<frmOldOrders> w = open(sc);
    w->Grid1->clickCell(1, 2);

    w->cmdMenu->performClick();

    QVERIFY(!sc.state.OrderRecalled);
    QCOMPARE(sc.order(id, "Completed").toInt(), -1);
    QVERIFY(w->isHidden());
    // Closing through the menu button ends the dialog as Rejected, where Recall ends it as
    // Accepted.
    QCOMPARE(w->result(), int(QDialog::Rejected));
    QVERIFY(!sc.state.frmOldOrders);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());
    QVERIFY(messages.shown.empty());
}

void TestRecall::screenshot()
{
    Screen sc(Screen::Dispatch);
    // Of the five completed orders, `shown` has the earliest completion, 11:09:55. It is therefore
    // listed last, on row 5.
    const int shown = addFinished(sc, {"12", "1041", "Maria", "J. Smith", "Speedy Couriers", "11:04:10", "11:09:55"},
                                  {item("Cheeseburger", true), modifier("No pickles", true), item("Fries large", true),
                                   item("Cola 500ml", true)});
    addFinished(sc, {"", "1042", "Tom", "", "", "11:06:30", "11:12:40"},
                {item("Margherita 30cm", true), modifier("Extra cheese", true)});
    addFinished(sc, {"7", "1043", "Anna", "Ms Patel", "Bike & Co", "11:10:02", "11:18:21"},
                {item("Fish & chips", true)});
    addFinished(sc, {"Bar", "1044", "Sam", "Table booking: Lee", "", "11:15:47", "11:24:03"},
                {item("Chicken wings 12", true), modifier("BBQ sauce", true)});
    addFinished(sc, {"3", "1046", "Maria", "", "Speedy Couriers", "11:20:00", "11:31:16"}, {item("Steak 250g", true)});
    // Gives Cola a quantity of 2, so the saved picture shows a quantity other than 1.
    sc.db.execute("UPDATE tblOrderItems SET Qty = ? WHERE OrderID = ? AND Description = ?", {2, shown, "Cola 500ml"});
    QPointer<frmOldOrders> w = open(sc);
    w->Grid1->clickCell(5, 2);   // the oldest completion
    QCOMPARE(w->Grid1->cellText(5, 1), QString::number(shown));
    // The window is saved with the shown order's four lines open in the lines frame.
    vx::saveScreenshot(w, QStringLiteral("orderwall"), QStringLiteral("frmOldOrders"));
    delete w;
}

QTEST_MAIN(TestRecall)
#include "test_recall.moc"
