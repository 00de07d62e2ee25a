// Panel selection, the viewed state, line marking and the all-picked rule of the order screen.
#include <QtTest>

#include <vx/colour.h>
#include "screen_fixture.h"

#include <vx/messages.h>

using kdstest::Line;
using kdstest::Screen;

// Uses the 10-panel screen at the picking and dispatch stations: selecting a panel marks its order
// viewed, double-clicks and menu comments store line marks, and the order is stored picked once
// its main lines are picked.
class TestMarking : public QObject {
    Q_OBJECT
private slots:
    void selectingAPanel_data();
    void selectingAPanel();
    void secondSelectionOnlySignalsAgain();
    void newOrdersButton_data();
    void newOrdersButton();
    void markingALine_data();
    void markingALine();
    void markingWithoutASelectionDoesNothing();
    void orderPickedThroughItsLines_data();
    void orderPickedThroughItsLines();
    void failedMarkIsReported();
    void lineAndOrderStoredTogether();
    void commentOnAHiddenPanelGoesNowhere();
    void scrollingTheLastGridOfPanelOne();
};

void TestMarking::selectingAPanel_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<bool>("viewedBefore");
    QTest::addColumn<bool>("newOrdersVisible");

    // At picking, the new-orders button stays while panel 1's order is unviewed. At dispatch it
    // never shows after a selection.
    QTest::newRow("picking, new order") << Screen::Picking << false << true;   // order 1 still new
    QTest::newRow("picking, viewed order") << Screen::Picking << true << false;
    QTest::newRow("dispatch, new order") << Screen::Dispatch << false << false; // its list marks nothing new
    QTest::newRow("dispatch, viewed order") << Screen::Dispatch << true << false;
}

void TestMarking::selectingAPanel()
{
    QFETCH(int, location);
    QFETCH(bool, viewedBefore);
    QFETCH(bool, newOrdersVisible);

    Screen sc(location);
    vx::MessageScript messages;
    const int fresh = sc.addOrder("101", {{"Burger"}});
    const int seen = sc.addOrder("102", {{"Chips"}}, true);
    // The third argument stores the order as already viewed.
    const int chosen = sc.addOrder("103", {{"Wrap"}, {"No sauce", 1}}, viewedBefore);
    sc.loadList();
    sc.show(1, fresh);
    sc.show(2, seen);
    sc.show(3, chosen);
    kds::frmDisplay &f = *sc.form;
    // A tick is shown on panel 1 beforehand, to prove that a new selection hides the ticks of
    // other panels.
    f.panel[1].cmdTick->show();   // ticks of earlier selections go

    // A click on any cell of panel 3's first grid selects panel 3.
    f.Grid(3, 0)->clickCell(2, 2);

    QCOMPARE(vx::backColour(f.Frame(3)), vx::colours::Yellow);
    // Panel 1 shows blue because its order has not been viewed. Panel 2's order was viewed before,
    // so it shows white.
    QCOMPARE(vx::backColour(f.Frame(1)), vx::colours::Blue);
    QCOMPARE(vx::backColour(f.Frame(2)), vx::colours::White);
    QVERIFY(!f.panel[3].cmdTick->isHidden());
    QCOMPARE(f.panel[3].cmdTick->appearance(), 4);
    QCOMPARE(f.panel[3].cmdTick->backColor(), vx::colours::Yellow);
    QVERIFY(f.panel[1].cmdTick->isHidden());
    QVERIFY(f.panel[2].cmdTick->isHidden());
    QCOMPARE(sc.state.SelectedPanel, std::int16_t(3));
    QCOMPARE(f.currentGridName, QString("3_0"));
    QCOMPARE(f.selectedOrderId, chosen);
    // The panel's viewed label takes the stored Viewed value, −1.
    QCOMPARE(f.panel[3].lblView->text(), QString("-1"));

    QCOMPARE(sc.order(chosen, "Viewed").toInt(), -1);
    // ViewedTime is written only at the first viewing, from the fixed clock. An order viewed
    // before keeps its empty time.
    QCOMPARE(sc.order(chosen, "ViewedTime").toString(), viewedBefore ? QString() : kdstest::FixedTime);
    QCOMPARE(sc.order(fresh, "Viewed").toInt(), 0);
    QCOMPARE(f.Grid0->cellText(3, 0), QString::number(chosen));
    if (!viewedBefore)
        QCOMPARE(f.Grid0->cellText(3, 4), QString("1"));
    QCOMPARE(!f.cmdNew->isHidden(), newOrdersVisible);
    // Each selection leaves an empty PickedOrder signal file below the program folder.
    QVERIFY(sc.signalExists("\\KDSResult\\PickedOrder"));
    QCOMPARE(QFileInfo(sc.signalFile("\\KDSResult\\PickedOrder")).size(), 0);
    QVERIFY(messages.shown.empty());
}

void TestMarking::secondSelectionOnlySignalsAgain()
{
    Screen sc(Screen::Picking);
    const int id = sc.addOrder("201", {{"Pizza"}});
    sc.loadList();
    sc.show(1, id);
    sc.form->Grid(1, 0)->clickCell(1, 2);
    QCOMPARE(sc.order(id, "ViewedTime").toString(), kdstest::FixedTime);

    sc.removeSignal("\\KDSResult\\PickedOrder");
    // The clock is moved 600 s on, so a rewritten ViewedTime would differ from FixedTime.
    vx::Clock::setFixed(kdstest::FixedNow.addSecs(600));
    sc.form->Grid(1, 0)->clickCell(1, 2);
    QCOMPARE(sc.order(id, "ViewedTime").toString(), kdstest::FixedTime);
    QCOMPARE(sc.order(id, "Viewed").toInt(), -1);
    QVERIFY(sc.signalExists("\\KDSResult\\PickedOrder"));

    // A panel loaded before the order was viewed (say, on the other station) keeps the
    // first viewing time.
    sc.form->panel[1].lblView->setText("0");
    sc.form->Grid(1, 0)->clickCell(1, 2);
    QCOMPARE(sc.order(id, "ViewedTime").toString(), kdstest::FixedTime);
}

void TestMarking::newOrdersButton_data()
{
    // Panels 1 and 2 hold new orders, and panel 3 holds a viewed one. The button hides only once
    // both new orders have been selected, so "first twice" leaves it showing.
    QTest::addColumn<QList<int>>("selected");   // panels, in order of selection
    QTest::addColumn<bool>("visible");

    QTest::newRow("second of two new orders") << QList<int>{2} << true;
    QTest::newRow("second, then first") << QList<int>{2, 1} << false;
    QTest::newRow("first, then second") << QList<int>{1, 2} << false;
    QTest::newRow("first twice") << QList<int>{1, 1} << true;
}

void TestMarking::newOrdersButton()
{
    QFETCH(QList<int>, selected);
    QFETCH(bool, visible);

    Screen sc(Screen::Picking);
    sc.show(1, sc.addOrder("A1", {{"Soup"}}));
    sc.show(2, sc.addOrder("B2", {{"Salad"}}));
    sc.show(3, sc.addOrder("C3", {{"Steak"}}, true));
    sc.loadList();
    sc.form->cmdNew->show();   // as after an import
    for (int n : selected)
        sc.form->SetFrameCol(std::int16_t(n), QStringLiteral("%1_0").arg(n));
    QCOMPARE(!sc.form->cmdNew->isHidden(), visible);
}

void TestMarking::markingALine_data()
{
    QTest::addColumn<int>("itemType");
    QTest::addColumn<bool>("pickedBefore");
    QTest::addColumn<QString>("commentBefore");
    // An entry of "dbl" means a double-click; any other entry is passed to MarkItem as a menu
    // comment.
    QTest::addColumn<QStringList>("actions");     // "dbl" a double-click, else a menu comment
    QTest::addColumn<QString>("mark");
    QTest::addColumn<uint>("back");
    QTest::addColumn<int>("storedPicked");
    QTest::addColumn<QString>("storedComment");

    const uint green = vx::colours::Green, white = vx::colours::White;
    const uint loadedPicked = vx::RGB(128, 255, 128);   // as a panel shows a picked line
    // A double-click toggles a main line: one stores Picked −1 with the mark and green, and a
    // second clears both.
    QTest::newRow("main line, double-click") << 0 << false << "" << QStringList{"dbl"} << "X" << green << -1 << "";
    QTest::newRow("main line, double-click twice")
        << 0 << false << "" << QStringList{"dbl", "dbl"} << "" << white << 0 << "";
    QTest::newRow("picked line, double-click") << 0 << true << "" << QStringList{"dbl"} << "" << white << 0 << "";
    // Unmarking also clears the line's stored comment.
    QTest::newRow("commented line, double-click clears the comment")
        << 0 << false << "Extra hot" << QStringList{"dbl"} << "" << white << 0 << "";
    // Item type 1 is a modifier, and a double-click leaves it alone. Type 2, loaded as picked,
    // keeps its loaded colour and −1.
    QTest::newRow("modifier line, double-click: nothing")
        << 1 << false << "" << QStringList{"dbl"} << "" << white << 0 << "";
    QTest::newRow("picked modifier line, double-click: nothing")
        << 2 << true << "" << QStringList{"dbl"} << "X" << loadedPicked << -1 << "";
    // A menu comment shows the mark and green, but stores the line with Picked 0 and the comment.
    QTest::newRow("menu comment stores the line unpicked")
        << 0 << false << "" << QStringList{"No onions"} << "X" << green << 0 << "No onions";
    QTest::newRow("comment with a quote is stored as it is")
        << 0 << false << "" << QStringList{"Chef's 'special'"} << "X" << green << 0 << "Chef's 'special'";
}

void TestMarking::markingALine()
{
    QFETCH(int, itemType);
    QFETCH(bool, pickedBefore);
    QFETCH(QString, commentBefore);
    QFETCH(QStringList, actions);
    QFETCH(QString, mark);
    QFETCH(uint, back);
    QFETCH(int, storedPicked);
    QFETCH(QString, storedComment);

    Screen sc(Screen::Picking);
    vx::MessageScript messages;
    const int other = sc.addOrder("300", {{"Fish"}});
    // Lines are given as description, item type, picked and comment. Only the middle line (grid
    // row 2) varies.
    const int id = sc.addOrder("301", {{"Burger"}, {"Cheese", itemType, pickedBefore, commentBefore}, {"Cola"}});
    sc.loadList();
    sc.show(1, other);
    sc.show(2, id);
    vx::Grid *g = sc.form->Grid(2, 0);
    for (const QString &action : actions) {
        // Each action is preceded by a click on row 2, which makes that the selected line.
        g->clickCell(2, 2);
        if (action == "dbl")
            g->doubleClickCell(2, 2);
        else
            sc.form->MarkItem(action);
    }

    QCOMPARE(g->cellText(2, 3), mark);
    QCOMPARE(g->cellBackColor(2, 1), back);
    QCOMPARE(g->cellBackColor(2, 2), back);
    QCOMPARE(sc.lines(id, "Picked"), (QVariantList{0, storedPicked, 0}));
    QCOMPARE(sc.lines(id, "Comment").at(1).toString(), storedComment);
    QCOMPARE(sc.lines(other, "Picked"), QVariantList{0});
    QCOMPARE(sc.order(id, "Picked").toInt(), 0);
    QCOMPARE(sc.form->currentLineGrid, g);
    QCOMPARE(sc.form->currentRow, 2);
    QVERIFY(messages.shown.empty());
    // The shared connection is not left set after marking.
    QVERIFY(!sc.state.KdsConnection);
}

void TestMarking::markingWithoutASelectionDoesNothing()
{
    Screen sc(Screen::Dispatch);
    vx::MessageScript messages;
    const int id = sc.addOrder("400", {{"Ribs"}});
    sc.loadList();
    sc.show(1, id);
    // setActiveCell moves the cursor without the click handler, so no line is selected.
    sc.form->Grid(1, 0)->setActiveCell(1, 2);

    sc.form->MarkItem(QString());                 // nothing selected yet
    sc.form->Grid(1, 0)->doubleClickCell(1, 2);   // a double-click without the click before it
    QCOMPARE(sc.form->Grid(1, 0)->cellText(1, 3), QString());
    QCOMPARE(sc.lines(id, "Picked"), QVariantList{0});

    // Row 0 is the header, so a click and double-click there store nothing.
    sc.form->Grid(1, 0)->clickCell(0, 2);         // the header row is no line
    sc.form->Grid(1, 0)->doubleClickCell(0, 2);
    QCOMPARE(sc.lines(id, "Picked"), QVariantList{0});
    QCOMPARE(sc.order(id, "Picked").toInt(), 0);
    QVERIFY(messages.shown.empty());
}

void TestMarking::orderPickedThroughItsLines_data()
{
    QTest::addColumn<QList<int>>("itemTypes");
    QTest::addColumn<QList<int>>("pickedBefore");   // rows already picked
    QTest::addColumn<QList<int>>("doubleClicked");  // rows, in order
    QTest::addColumn<bool>("orderPicked");

    // The order is stored picked when every main line (type 0) is picked. Modifiers (types 1 and
    // 2) do not count.
    QTest::newRow("both main lines") << QList<int>{0, 0} << QList<int>{} << QList<int>{1, 2} << true;
    QTest::newRow("one of two main lines") << QList<int>{0, 0} << QList<int>{} << QList<int>{1} << false;
    QTest::newRow("last main line, the other picked before")
        << QList<int>{0, 0} << QList<int>{1} << QList<int>{2} << true;
    QTest::newRow("main line with its modifier") << QList<int>{0, 1} << QList<int>{} << QList<int>{1} << true;
    QTest::newRow("mains with modifiers between")
        << QList<int>{0, 1, 2, 0, 1} << QList<int>{} << QList<int>{1, 4} << true;
    QTest::newRow("modifier double-clicked, main left")
        << QList<int>{0, 1} << QList<int>{} << QList<int>{2} << false;
    // Once the order has been stored picked, unmarking its last line does not reset the order.
    QTest::newRow("marked and unmarked again: stays picked")
        << QList<int>{0} << QList<int>{} << QList<int>{1, 1} << true;
}

void TestMarking::orderPickedThroughItsLines()
{
    QFETCH(QList<int>, itemTypes);
    QFETCH(QList<int>, pickedBefore);
    QFETCH(QList<int>, doubleClicked);
    QFETCH(bool, orderPicked);

    Screen sc(Screen::Picking);
    vx::MessageScript messages;
    QList<Line> lines;
    for (int i = 0; i < itemTypes.size(); ++i)
        lines.append({QStringLiteral("Item %1").arg(i + 1), itemTypes[i], pickedBefore.contains(i + 1)});
    const int other = sc.addOrder("500", {{"Bread"}});
    const int id = sc.addOrder("501", lines);
    sc.loadList();
    sc.show(4, id);
    for (int row : doubleClicked) {
        sc.form->Grid(4, 0)->clickCell(row, 1);
        sc.form->Grid(4, 0)->doubleClickCell(row, 1);
    }

    QCOMPARE(sc.order(id, "Picked").toInt(), orderPicked ? -1 : 0);
    // Marking lines sets the order's Picked but never its PickedTime.
    QVERIFY(sc.order(id, "PickedTime").isNull());
    QCOMPARE(sc.order(other, "Picked").toInt(), 0);
    QVERIFY(sc.shown(id));   // the panel stays until the next rebuild
    QVERIFY(messages.shown.empty());
}

void TestMarking::failedMarkIsReported()
{
    Screen sc(Screen::Picking);
    vx::MessageScript messages;
    const int id = sc.addOrder("600", {{"Curry"}, {"Rice"}});
    sc.loadList();
    sc.show(1, id);
    // All further line updates fail. The error message has the " Error :" prefix and names the
    // locked lines.
    sc.failLineUpdates();
    sc.form->Grid(1, 0)->clickCell(1, 2);
    sc.form->Grid(1, 0)->doubleClickCell(1, 2);

    QCOMPARE(messages.texts().size(), 1);
    QVERIFY2(messages.shown[0].text.startsWith(" Error :"), qPrintable(messages.shown[0].text));
    QVERIFY(messages.shown[0].text.contains("order lines are locked"));
    // The mark stays on screen even though nothing was stored.
    QCOMPARE(sc.form->Grid(1, 0)->cellText(1, 3), QString("X"));   // the mark stays on screen
    QCOMPARE(sc.lines(id, "Picked"), (QVariantList{0, 0}));
    QVERIFY(!sc.state.KdsConnection);
}

// The last main line and the order's picked state: when the order cannot be stored picked,
// the line is not stored picked either (the order would stay with every line ticked).
void TestMarking::lineAndOrderStoredTogether()
{
    Screen sc(Screen::Picking);
    vx::MessageScript messages;
    const int id = sc.addOrder("610", {{"Soup"}});
    sc.loadList();
    sc.show(1, id);
    // Only the order update fails here. The line update that goes with it must not be stored
    // alone.
    sc.failOrderUpdates();
    sc.form->Grid(1, 0)->clickCell(1, 2);
    sc.form->Grid(1, 0)->doubleClickCell(1, 2);

    QCOMPARE(messages.texts().size(), 1);
    QVERIFY(messages.shown[0].text.startsWith(" Error :"));
    QCOMPARE(sc.lines(id, "Picked"), QVariantList{0});
    QCOMPARE(sc.order(id, "Picked").toInt(), 0);
    QVERIFY(!sc.state.KdsConnection);
}

// A menu comment after the selected panel was hidden (its order picked or completed and the
// screen rebuilt) stores nothing on that order's lines.
void TestMarking::commentOnAHiddenPanelGoesNowhere()
{
    Screen sc(Screen::Dispatch);
    vx::MessageScript messages;
    const int id = sc.addOrder("620", {{"Pie"}});
    sc.loadList();
    sc.show(3, id);
    sc.form->Grid(3, 0)->clickCell(1, 2);
    // Hiding the frame stands for the screen being rebuilt without that order.
    sc.form->Frame(3)->hide();
    const QVariantList before = sc.lines(id, "Comment");

    sc.form->MarkItem(QStringLiteral("No Stock"));
    QCOMPARE(sc.lines(id, "Comment"), before);
    QCOMPARE(sc.form->Grid(3, 0)->cellText(1, 3), QString());
    QVERIFY(messages.shown.empty());
}

void TestMarking::scrollingTheLastGridOfPanelOne()
{
    Screen sc(Screen::Picking);
    kds::frmDisplay &f = *sc.form;
    f.resize(1348, 760);
    f.show();
    // Panel 1's last grid gets 40 lines under a header of zero height, and a height of 200, so not
    // all rows fit and cmdDown1 and cmdUp1 can move topRow one row at a time.
    vx::Grid *g = f.Grid(1, 3);
    g->setCols(5);
    g->setRows(41);
    for (int r = 1; r < 41; ++r)
        g->setCellText(r, 2, QStringLiteral("Line %1").arg(r));
    g->setRowHeightUnits(0, 0);
    g->resize(g->width(), 200);
    QCOMPARE(g->topRow(), 1);

    f.cmdDown1->performClick();
    QCOMPARE(g->topRow(), 2);
    f.cmdDown1->performClick();
    QCOMPARE(g->topRow(), 3);
    f.cmdUp1->performClick();
    QCOMPARE(g->topRow(), 2);
    // The second ScrollUp starts at row 1, and topRow must stay at 1.
    f.ScrollUp(g);
    f.ScrollUp(g);   // already at the first row
    QCOMPARE(g->topRow(), 1);
    // The test only requires that the call with a null grid returns.
    f.ScrollDown(nullptr);
}

QTEST_MAIN(TestMarking)
#include "test_marking.moc"
