// The eight-panel order screen's line marking, pop-up menu, "Mark as Complete" and "Clear Screen".
#include <QtTest>

#include "form2_fixture.h"

#include <vx/colour.h>

using form2test::ColourList;
using form2test::IntList;
using form2test::Line;
using form2test::Order;
using form2test::Station;
using kds::Form2;
using namespace form2test::colours;

// Qt Test cases for the commands of the order screen. Each case builds its own Station, loads the
// form and drives it through clicks, then reads the stored order and line fields back through the
// fixture.
class TestForm2Commands : public QObject {
    Q_OBJECT
private slots:
    void markingALine_data();
    void markingALine();
    void orderPickedThroughItsMainLines();
    void markingNeedsASelection();
    void markGoesToTheClickedPanel();
    void failedMarkIsReported();
    void menuComments_data();
    void menuComments();
    void menuOpensAndCloses();
    void closeApp();
    void markJobDone();
    void markJobDoneTakesThePanelsOrder();
    void markJobDoneWithoutAnOrderDoesNothing();
    void markJobDoneFailures_data();
    void markJobDoneFailures();
    void clearScreen();
};

// ---- marking ----------------------------------------------------------------------------

void TestForm2Commands::markingALine_data()
{
    // Row is a 1-based grid row, where row 0 is the header. Line index row - 1 in the stored lines
    // belongs to it.
    QTest::addColumn<int>("row");
    QTest::addColumn<QVariantList>("picked");     // stored Picked of the three lines afterwards
    QTest::addColumn<QString>("mark");            // the clicked row's mark afterwards

    // Lines: Burger (main), No onion (modifier of Burger), Chips (main, picked), Cola (main, comment).
    QTest::newRow("main line is picked") << 1 << QVariantList{-1, 0, -1, 0} << "X";
    // Row 3 is Chips, which is stored picked (-1), so a double-click stores it as 0 and clears its
    // "X".
    QTest::newRow("picked main line is unpicked") << 3 << QVariantList{0, 0, 0, 0} << "";
    // Row 2 is a modifier. Every Picked value stays as stored, including Chips' -1, and no mark
    // appears.
    QTest::newRow("modifier line changes nothing") << 2 << QVariantList{0, 0, -1, 0} << "";
    // Row 4 is Cola, which carries the comment "No Stock". Picking it stores -1 and empties the
    // comment in the same step.
    QTest::newRow("line with a comment is picked, comment cleared") << 4 << QVariantList{0, 0, -1, -1} << "X";
}

// The first click selects panel 1 and the double-click toggles the line. The test then checks the
// stored Picked values of all four lines, the mark and back colour of the row, and the comment of
// that line.
void TestForm2Commands::markingALine()
{
    QFETCH(int, row);
    QFETCH(QVariantList, picked);
    QFETCH(QString, mark);

    Station st;
    const int id = st.add("12", {{"Burger"}, {"No onion", 1, 1}, {"Chips", 1, 0, true}, {"Cola", 1, 0, false, "No Stock"}});
    Form2 &f = st.load();
    st.pick(id);
    // The plain click is required beforehand. Without a selected panel a double-click changes
    // nothing, as markingNeedsASelection shows.
    f.Grid(1)->clickCell(row, Form2::ColDescription);   // selects the panel
    QCOMPARE(f.selectedPanel, QString("1"));

    f.Grid(1)->doubleClickCell(row, Form2::ColDescription);
    QCOMPARE(st.lines(id, "Picked"), picked);
    QCOMPARE(f.Grid(1)->cellText(row, Form2::ColMark), mark);
    // A picked row is painted LightGreen; any other row is painted White.
    QCOMPARE(f.Grid(1)->cellBackColor(row, Form2::ColDescription), mark == "X" ? LightGreen : vx::colours::White);
    // The modifier row leaves Cola's "No Stock" in place. Every other row checks that the clicked
    // line's own comment is empty.
    if (row != 2)
        QCOMPARE(st.lines(id, "Comment").value(row - 1).toString(), QString());
    else
        QCOMPARE(st.lines(id, "Comment").value(3).toString(), QString("No Stock"));
    // In each data row, at least one main line is still unpicked afterwards, so the order itself
    // stays at 0.
    QCOMPARE(st.order(id, "Picked").toInt(), 0);
    QVERIFY(st.messages.shown.empty());
}

// Chips is already picked, so picking Burger leaves only the modifier "No onion" unpicked. The
// order still becomes picked (-1), which shows that only main lines count toward it. Its
// PickedTime stays empty.
void TestForm2Commands::orderPickedThroughItsMainLines()
{
    Station st;
    const int id = st.add("12", {{"Burger"}, {"No onion", 1, 1}, {"Chips", 1, 0, true}});
    Form2 &f = st.load();
    st.pick(id);
    f.Grid(1)->clickCell(1, 2);
    f.Grid(1)->doubleClickCell(1, 2);
    QCOMPARE(st.order(id, "Picked").toInt(), -1);
    QCOMPARE(st.order(id, "PickedTime").toString(), QString());
    QVERIFY(!f.Frame(1)->isHidden());   // the panel stays

    // Unpicking a line does not take the order back.
    f.Grid(1)->doubleClickCell(1, 2);
    // The second double-click stores Burger as 0 again.
    QCOMPARE(st.lines(id, "Picked").value(0).toInt(), 0);
    QCOMPARE(st.order(id, "Picked").toInt(), -1);
}

// Panel 1 is loaded but never clicked, so selectedPanel is unset and the double-click has nothing
// to act on.
void TestForm2Commands::markingNeedsASelection()
{
    Station st;
    const int id = st.add("12", {{"Burger"}});
    Form2 &f = st.load();
    st.pick(id);
    f.Grid(1)->doubleClickCell(1, 2);   // the panel was loaded, never clicked
    QCOMPARE(st.lines(id, "Picked"), QVariantList{0});
    QCOMPARE(f.Grid(1)->cellText(1, Form2::ColMark), QString());
}

// Checks that the menu's comment goes to the selected panel (1), even when the most recently
// loaded panel (3) is the current one.
void TestForm2Commands::markGoesToTheClickedPanel()
{
    Station st;
    const int a = st.add("1", {{"Burger"}});
    const int b = st.add("2", {{"Pizza"}});
    const int c = st.add("3", {{"Soup"}});
    Form2 &f = st.load();
    st.pick(a);
    st.pick(b);
    f.Grid(1)->clickCell(1, 2);   // the user selects panel 1 and its line
    st.pick(c);                   // then puts another order on panel 3
    QCOMPARE(f.currentPanel, std::int16_t(3));

    f.cmdMenu->performClick();
    // Row 2 of the menu is "  No Stock", as menuComments_data lists.
    f.GridMenu->clickCell(2, 1);   // "  No Stock"
    QCOMPARE(st.lines(a, "Comment"), QVariantList{"No Stock"});
    QCOMPARE(st.lines(c, "Comment"), QVariantList{QString()});
    // A line with a comment shows "!" in its mark column.
    QCOMPARE(f.Grid(1)->cellText(1, Form2::ColMark), QString("!"));
    QCOMPARE(f.panel[3].lblID->text(), QString::number(c));
    QCOMPARE(f.Grid(3)->cellText(1, Form2::ColDescription), QString("Soup"));
}

// Once the fixture makes line updates fail, a mark shows one message, " Error :order lines are
// locked". Neither the stored lines and order nor the grid change.
void TestForm2Commands::failedMarkIsReported()
{
    Station st;
    const int id = st.add("12", {{"Burger"}, {"Chips"}});
    Form2 &f = st.load();
    st.pick(id);
    f.Grid(1)->clickCell(1, 2);
    st.failLineUpdates();

    f.Grid(1)->doubleClickCell(1, 2);
    QCOMPARE(st.messages.texts(), QStringList{" Error :order lines are locked"});
    QCOMPARE(st.lines(id, "Picked"), (QVariantList{0, 0}));
    QCOMPARE(st.order(id, "Picked").toInt(), 0);
    QCOMPARE(f.Grid(1)->cellText(1, Form2::ColMark), QString());
}

// Menu rows 2 to 5 are the comment choices. Each one shows its text after two leading spaces, and
// row 1 is "  Close App" (see closeApp). The names are kept exactly as the menu spells them.
void TestForm2Commands::menuComments_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("comment");
    QTest::newRow("No Stock") << 2 << "No Stock";
    QTest::newRow("Low Stock") << 3 << "Low Stock";
    QTest::newRow("Insuffecient Stock") << 4 << "Insuffecient Stock";
    // Despite its name, this row stores its text as a line comment just like the stock rows.
    QTest::newRow("Recall an Order is a comment here") << 5 << "Recall an Order";
}

void TestForm2Commands::menuComments()
{
    QFETCH(int, row);
    QFETCH(QString, comment);

    Station st;
    // Burger starts picked, so the check below shows that choosing a comment stores the line as
    // unpicked.
    const int id = st.add("12", {{"Burger", 1, 0, true}, {"Chips"}});
    Form2 &f = st.load();
    st.pick(id);
    f.Grid(1)->clickCell(1, 2);

    f.cmdMenu->performClick();
    QCOMPARE(f.GridMenu->cellText(row, 1), QStringLiteral("  ") + comment);
    f.GridMenu->clickCell(row, 1);
    // Choosing an entry closes the menu.
    QVERIFY(f.GridMenu->isHidden());
    QCOMPARE(st.lines(id, "Comment"), (QVariantList{comment, QString()}));
    QCOMPARE(st.lines(id, "Picked"), (QVariantList{0, 0}));   // a comment stores the line unpicked
    QCOMPARE(f.Grid(1)->cellText(1, Form2::ColMark), QString("!"));
    QVERIFY(st.messages.shown.empty());
}

// Covers the command menu's toggle and placement. It also shows that listMode is 1 for the command
// menu, 2 for the company list and 0 once a choice has been made (see the filter test).
void TestForm2Commands::menuOpensAndCloses()
{
    Station st;
    Form2 &f = st.load();
    f.cmdMenu->performClick();
    QVERIFY(!f.GridMenu->isHidden());
    QCOMPARE(f.listMode, std::int16_t(1));
    // The six rows are a header row, whose height is 0, plus five entries: Close App, three stock
    // comments and Recall an Order.
    QCOMPARE(f.GridMenu->rows(), 6);
    QCOMPARE(f.GridMenu->rowHeightUnits(0), 0);
    QCOMPARE(f.GridMenu->x(), f.cmdMenu->x());
    QCOMPARE(f.GridMenu->width(), f.cmdMenu->width());
    // 40 x 15.1 x 5 rows = 3020 twips, ending 130 twips into the bar.
    QCOMPARE(f.GridMenu->height(), vx::twips(3020));
    QCOMPARE(f.GridMenu->y(), vx::twips(f.Picture2->y() * vx::TwipsPerPixel + 130 - 3020));

    // Each press of cmdMenu toggles the menu, and a click on Picture2 hides it.
    f.cmdMenu->performClick();
    QVERIFY(f.GridMenu->isHidden());
    f.cmdMenu->performClick();
    QVERIFY(!f.GridMenu->isHidden());
    f.Picture2_Click();
    QVERIFY(f.GridMenu->isHidden());
    // "Filter" replaces a hidden menu by the company list.
    f.cmdFilter->performDropDownClick();
    QVERIFY(!f.GridMenu->isHidden());
    QCOMPARE(f.listMode, std::int16_t(2));
    QCOMPARE(f.GridMenu->x(), f.cmdFilter->x());
}

// Close App ends the large view opened from panel 1 and stops the import timer. It also has the
// form deleted later, so the form handle is only null after the deferred deletes are processed.
// None of the six lines is given a comment.
void TestForm2Commands::closeApp()
{
    Station st;
    const int id = st.add("12", {{"Burger"}, {"Chips"}, {"Tea"}, {"Cake"}, {"Soup"}, {"Pie"}});
    Form2 &f = st.load();
    st.pick(id);
    // cmdBig on a panel opens the large view, which the shared state records in frmLargeScreen.
    f.panel[1].cmdBig->performClick();
    QVERIFY(st.state.frmLargeScreen);

    f.cmdMenu->performClick();
    f.GridMenu->clickCell(1, 1);   // "  Close App"
    QVERIFY(!st.state.frmLargeScreen);
    QVERIFY(!f.Timer1.isActive());
    form2test::runDeferredDeletes();
    QVERIFY(st.form.isNull());
    QCOMPARE(st.lines(id, "Comment"), (QVariantList{QString(), QString(), QString(), QString(), QString(), QString()}));
}

// ---- "Mark as Complete" and "Clear Screen" ----------------------------------------------

void TestForm2Commands::markJobDone()
{
    // cmdDone writes Picked = -1 to the order and to every one of its lines, modifiers included.
    Station st;
    const int id = st.add("12", {{"Burger"}, {"No onion", 1, 1}, {"Chips"}});
    Form2 &f = st.load();
    st.pick(id);

    f.cmdDone->performClick();
    QCOMPARE(st.order(id, "Picked").toInt(), -1);
    QCOMPARE(st.lines(id, "Picked"), (QVariantList{-1, -1, -1}));
    // Nothing else of the order's state is written.
    QCOMPARE(st.order(id, "PickedTime").toString(), QString());
    QCOMPARE(st.order(id, "Completed").toInt(), 0);
    QCOMPARE(st.order(id, "TimeComplete").toString(), QString());
    QCOMPARE(st.order(id, "Collected").toInt(), 0);
    // The panel stays, every line marked; the list shows the order picked.
    QCOMPARE(st.panelIds().first(), id);
    for (int r = 1; r <= 3; ++r)
        QCOMPARE(f.Grid(1)->cellText(r, Form2::ColMark), QString("X"));
    // The list row of the order turns LightCyan, the colour that orderList gives to picked orders.
    QCOMPARE(f.Grid0->cellBackColor(st.rowOf(id), Form2::ColTableNo), LightCyan);
    QVERIFY(st.messages.shown.empty());
}

// An older, completed order also has table 12. Checks that cmdDone acts on the id shown on the
// panel and leaves the older order of the same table unchanged.
void TestForm2Commands::markJobDoneTakesThePanelsOrder()
{
    Station st;
    Order yesterday;
    yesterday.table = "12";
    yesterday.completed = true;
    yesterday.lines = {{"Old burger"}};
    const int old = st.add(yesterday);
    const int today = st.add("12", {{"Burger"}});
    Form2 &f = st.load();
    st.pick(today);

    f.cmdDone->performClick();
    QCOMPARE(st.order(today, "Picked").toInt(), -1);
    QCOMPARE(st.order(old, "Picked").toInt(), 0);
    QCOMPARE(st.lines(old, "Picked"), QVariantList{0});
    QCOMPARE(f.panel[1].lblID->text(), QString::number(today));
}

// Checks that cmdDone does nothing when no order has been put on a panel. After Clear Screen,
// currentPanel still points at panel 1 but the panel is empty, so MarkJobDone returns false
// without writing or showing anything.
void TestForm2Commands::markJobDoneWithoutAnOrderDoesNothing()
{
    Station st;
    const int id = st.add("12", {{"Burger"}});
    Form2 &f = st.load();
    f.cmdDone->performClick();   // no order put on a panel yet
    QCOMPARE(st.order(id, "Picked").toInt(), 0);

    st.pick(id);
    f.cmdClear->performClick();   // the current panel stays, but is empty now
    QCOMPARE(f.currentPanel, std::int16_t(1));
    QVERIFY(!f.MarkJobDone());
    QCOMPARE(st.order(id, "Picked").toInt(), 0);
    QVERIFY(st.messages.shown.empty());
}

// Each failure has its own numbered title: ERROR 1 when the order row has gone, ERROR 2 when the
// order update fails and ERROR 3 when the line update fails.
void TestForm2Commands::markJobDoneFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("order gone") << "gone" << "ERROR 1"
                                << "There was an error getting the order id. Mark each item individually";
    QTest::newRow("order update fails") << "order" << "ERROR 2"
                                        << "There was an error updating the order id. Mark each item individually";
    QTest::newRow("line update fails") << "lines" << "ERROR 3"
                                       << "There was an error updating the order ITEMS. Mark each item individually";
}

// Deleting the row, or making order or line updates fail, makes MarkJobDone return false and show
// one exclamation box. The box holds the fixed text, a blank line and then the reason.
void TestForm2Commands::markJobDoneFailures()
{
    QFETCH(QString, failure);
    QFETCH(QString, title);
    QFETCH(QString, text);

    Station st;
    const int id = st.add("12", {{"Burger"}, {"Chips"}});
    Form2 &f = st.load();
    st.pick(id);
    if (failure == "gone")
        st.db.execute("DELETE FROM tblOrder WHERE ID = ?", {id});
    else if (failure == "order")
        st.failOrderUpdates();
    else
        st.failLineUpdates();

    QVERIFY(!f.MarkJobDone());
    QCOMPARE(int(st.messages.shown.size()), 1);
    const vx::ShownMessage &m = st.messages.shown[0];
    QCOMPARE(m.title, title);
    QCOMPARE(m.icon, vx::MsgIcon::Exclamation);
    QVERIFY2(m.text.startsWith(text + "\r\n\r\n"), qPrintable(m.text));
    // The 4 counts the two CR LF pairs, so at least one character of reason must follow them.
    QVERIFY(m.text.size() > text.size() + 4);   // the reason follows
    // Nothing is stored: the order and its lines go together.
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrder WHERE Picked <> 0"), 0);
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrderItems WHERE Picked <> 0"), 0);
    // The kitchen connection is either absent or closed after the failure.
    QVERIFY(!st.state.KdsConnection || !st.state.KdsConnection->isOpen());
    QCOMPARE(f.Grid(1)->cellText(1, Form2::ColMark), QString());
}

// Clear Screen closes the large view and the menu, and hides and empties all eight panels,
// resetting each grid to 30 rows. It keeps currentPanel and the order list unchanged.
void TestForm2Commands::clearScreen()
{
    Station st;
    const int a = st.add("12", {{"Burger"}, {"Chips"}, {"Tea"}, {"Cake"}, {"Soup"}, {"Pie"}});
    const int b = st.add("4", {{"Tea"}});
    Form2 &f = st.load();
    st.pick(a);
    st.pick(b);
    f.panel[1].cmdBig->performClick();
    QVERIFY(st.state.frmLargeScreen);
    const std::int16_t current = f.currentPanel;

    f.cmdClear->performClick();
    QVERIFY(!st.state.frmLargeScreen);
    QVERIFY(f.GridMenu->isHidden());
    for (int n = 1; n <= Form2::PanelCount; ++n) {
        const kds::Form2Panel &p = f.panel[n];
        QVERIFY(p.Frame->isHidden());
        for (const QLabel *l : {p.lblTableNo, p.lblID, p.lblTime, p.lblCashier, p.lblCust})
            QCOMPARE(l->text(), QString());
        QCOMPARE(p.Grid->rows(), 30);
        QCOMPARE(p.Grid->cellText(1, Form2::ColDescription), QString());
    }
    QCOMPARE(f.currentPanel, current);
    QCOMPARE(st.listIds().size(), 2);   // the list stays
}

QTEST_MAIN(TestForm2Commands)
#include "test_form2_commands.moc"
