// The eight-panel order screen as it looks with orders on its panels.
#include <QtTest>

#include "form2_fixture.h"

#include <vx/screenshot.h>

using form2test::IntList;
using form2test::Line;
using form2test::Order;
using form2test::Station;
using kds::Form2;

// One Qt Test slot that fills the order screen with realistic orders and saves a picture of it.
// The orders are left on the screen as they would appear during service.
class TestForm2 : public QObject {
    Q_OBJECT
private slots:
    void screenshot();
};

// Ten orders go into the database, and six of them are clicked onto panels, so panels 7 and 8 stay
// empty. The remaining four orders only appear in the list. Selecting panel 2 before the capture
// shows the selected-panel state in the picture.
void TestForm2::screenshot()
{
    // A picking station whose PICKING_AREA setting makes the area caption read "HOT KITCHEN", as
    // the load test of this screen checks.
    Station st(Station::Picking, {"PICKING_AREA=HOT KITCHEN"});
    // Copies the header fields and lines into an Order and returns the id that the station stores
    // it under. The lambda holds the station by reference, so it must not outlive st.
    const auto order = [&st](const QString &table, const QString &cashier, const QString &customer,
                             const QString &time, const QString &company, QList<Line> lines) {
        Order o;
        o.table = table;
        o.cashier = cashier;
        o.customer = customer;
        o.time = time;
        o.company = company;
        o.lines = std::move(lines);
        return st.add(o);
    };
    // Each Line reads as description, quantity, item type (1 for a modifier), picked flag and
    // comment, as the panel tests of this screen use them.
    const int a = order("12", "Maria", "", "11:02:13", "", {{"Cheeseburger", 2}, {"No pickles", 1, 1}, {"Fries large", 2, 0, true}, {"Cola 500ml", 2}});
    const int b = order("4", "Tom", "J. Smith", "11:04:50", "Uber Eats",
                        {{"Margherita 30cm", 1}, {"Extra cheese", 1, 1}, {"Garlic bread", 1}, {"Caesar salad", 1, 0, false, "Low Stock"}});
    // Order c has twelve lines, well over the six from which a panel shows its warning bar.
    const int c = order("Bar", "Sam", "Delivery: 14 Oak St", "11:07:02", "Mr D",
                        {{"Chicken wings 12", 1}, {"BBQ sauce", 1, 1}, {"Onion rings", 1}, {"Beef burger", 2}, {"Medium rare", 1, 1},
                         {"No tomato", 1, 1}, {"Sweet potato fries", 2}, {"Coleslaw", 2}, {"Apple pie", 1}, {"Ice cream", 1, 1},
                         {"Vanilla shake", 2}, {"Still water", 1}});
    const int d = order("7", "Maria", "", "11:05:31", "", {{"Fish & chips", 3}, {"Tartare sauce", 3, 1}, {"Mushy peas", 1}});
    const int e = order("2", "Tom", "", "11:08:40", "", {{"Pad thai", 1}, {"Spicy", 1, 1}, {"Spring rolls", 2}});
    const int g = order("9", "Anna", "Ms Patel", "11:09:15", "", {{"Veggie burger", 1}, {"Gluten free bun", 1, 1}, {"Side salad", 1}});
    order("15", "Anna", "", "11:10:05", "", {{"Espresso", 2}, {"Brownie", 1}});
    order("3", "Sam", "", "11:11:48", "Uber Eats", {{"Steak 250g", 1}, {"Well done", 1, 1}, {"Mash", 1}});
    order("21", "Maria", "Table booking: Lee", "11:12:30", "", {{"Soup of the day", 2}, {"Lasagne", 1}});
    order("6", "Tom", "", "11:14:02", "", {{"Club sandwich", 1}});

    Form2 &f = st.load();
    // Each pick puts the order on the next free panel in turn, so a through g end up on panels 1
    // to 6. Order f is never created.
    for (int id : {a, b, c, d, e, g})
        st.pick(id);
    // A single click on a panel's grid makes that panel the selected one.
    f.Grid(2)->clickCell(1, 2);
    QCOMPARE(st.panelIds(), (IntList{a, b, c, d, e, g, 0, 0}));
    // Panel 3 holds order c, whose line count raises the warning bar.
    QVERIFY(!f.panel[3].frmWarn->isHidden());
    QVERIFY(st.messages.shown.empty());
    vx::saveScreenshot(&f, QStringLiteral("orderwall"), QStringLiteral("Form2"));
}

QTEST_MAIN(TestForm2)
#include "test_form2.moc"
