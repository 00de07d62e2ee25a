// The pop-up list of the button bar: the menu and its commands, the delivery-company filter,
// "Close", and the recall window opened from the menu.
#include <QtTest>

#include "frmoldorders.h"
#include "popupmenu.h"
#include "screen_fixture.h"

#include <QMouseEvent>
#include <vx/messages.h>
#include <vx/screenshot.h>
#include <vx/twips.h>

using kdstest::Line;
using kdstest::Screen;
namespace menu = kds::popupmenu;

namespace {

// A main line of an order: the second field is 0 here and 1 in modifier(), and the tests treat the
// two as main and modifier lines; picked and a stock comment can be set only on main lines.
Line item(const QString &d, bool picked = false, const QString &comment = {}) { return Line{d, 0, picked, comment}; }
Line modifier(const QString &d) { return Line{d, 1, false, {}}; }

// Texts of column 1 of every row but row 0, which the menu keeps at zero height; column 0 is not
// read.
QStringList popupTexts(const vx::Grid *g)
{
    QStringList texts;
    for (int r = 1; r < g->rows(); ++r)
        texts << g->cellText(r, 1);
    return texts;
}

// Order IDs in the order the list grid shows them, read from column 0 with row 0 skipped; a cell
// that is not a number reads as 0.
QList<int> listedIds(const kds::frmDisplay &f)
{
    QList<int> ids;
    for (int r = 1; r < f.Grid0->rows(); ++r)
        ids << f.Grid0->cellText(r, 0).toInt();
    return ids;
}

// Press and release at (5, 5) sent straight to the bar widget, so the click is handled before this
// returns, with no event loop needed.
void clickBar(QWidget *bar)
{
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The release carries no held buttons, as a real release after a left press would.
    QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &press);
    QCoreApplication::sendEvent(bar, &release);
}

// The screen as it is after its load, at the size of its design.
kds::frmDisplay &load(Screen &sc)
{
    // Sized in twips through vx::twips, so the popup positions checked below come out the same as
    // on the designed form.
    kds::frmDisplay &f = *sc.form;
    f.resize(vx::twips(20220), vx::twips(10305 + 1095));
    f.Form_Load();
    // Both timers stopped after the load so nothing timed changes the list while a test checks it.
    f.Timer1.stop();
    f.Timer2.stop();
    return f;
}

// Adds a one-line "Burger" order, then writes DeliveryCo and Completed straight into tblOrder; a
// null QVariant stores NULL. Returns the new order ID.
int addCompanyOrder(Screen &sc, const QString &orderNo, const QVariant &company, bool picked = false,
                    bool completed = false)
{
    const int id = sc.addOrder(orderNo, {item("Burger")}, false, picked);
    sc.db.execute("UPDATE tblOrder SET DeliveryCo = ?, Completed = ? WHERE ID = ?", {company, completed, id});
    return id;
}

} // namespace

class TestMenu : public QObject {
    Q_OBJECT
private slots:
    void popupHeight_data();
    void popupHeight();
    void modeAfterPress_data();
    void modeAfterPress();
    void menuOpensOverItsButton();
    void pressesAndOtherWaysToHide();
    void stockComments_data();
    void stockComments();
    void companyList();
    void choosingACompany_data();
    void choosingACompany();
    void companyListCannotBeRead();
    void recallFromTheMenu_data();
    void recallFromTheMenu();
    void closingTheScreen_data();
    void closingTheScreen();
    void screenshot();
};

// Expected popup heights in twips: every case fits rowHeight × rows × 15.1 with an exact half
// rounded to its even neighbour, e.g. 40 × 5 × 15.1 = 3020, 25 × 15.1 = 377.5 → 378, 35 × 15.1 =
// 528.5 → 528, 5 × 3 × 15.1 = 226.5 → 226, 7 × 15.1 = 105.7 → 106.
void TestMenu::popupHeight_data()
{
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("twips");
    QTest::newRow("menu") << 40 << 5 << 3020;
    QTest::newRow("one company") << 40 << 1 << 604;
    QTest::newRow("half, odd below: up") << 25 << 1 << 378;     // 377.5
    QTest::newRow("half, even below: down") << 35 << 1 << 528;  // 528.5
    QTest::newRow("half, odd below, several rows") << 5 << 3 << 226;   // 226.5
    QTest::newRow("below half") << 7 << 1 << 106;               // 105.7
    // No rows gives a zero height whatever the row height.
    QTest::newRow("no rows") << 40 << 0 << 0;
}

void TestMenu::popupHeight()
{
    QFETCH(int, rowHeight);
    QFETCH(int, rows);
    QFETCH(int, twips);
    QCOMPARE(menu::PopupHeightTwips(rowHeight, rows), twips);
}

// Mode 0 is closed, 1 the menu, 2 the company list; button 1 is "Menu", 2 is "Filter". Pressing
// the button of the popup already open closes it, and pressing the other switches straight over;
// the six rows cover every mode and button pair.
void TestMenu::modeAfterPress_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("after");
    QTest::newRow("menu opens") << 0 << 1 << 1;
    QTest::newRow("menu again closes") << 1 << 1 << 0;
    QTest::newRow("menu replaces the companies") << 2 << 1 << 1;
    QTest::newRow("filter opens") << 0 << 2 << 2;
    QTest::newRow("filter again closes") << 2 << 2 << 0;
    QTest::newRow("filter replaces the menu") << 1 << 2 << 2;
}

void TestMenu::modeAfterPress()
{
    QFETCH(int, mode);
    QFETCH(int, button);
    QFETCH(int, after);
    // ModeAfterPress takes and returns 16-bit values, so the columns are narrowed going in and
    // widened coming out for the int comparison.
    QCOMPARE(int(menu::ModeAfterPress(std::int16_t(mode), std::int16_t(button))), after);
}

void TestMenu::menuOpensOverItsButton()
{
    Screen sc(Screen::Picking);
    sc.addOrder("500", {item("Burger")});
    kds::frmDisplay &f = load(sc);

    f.cmdMenu->performClick();

    const vx::Grid *g = f.GridMenu;
    QVERIFY(!g->isHidden());
    // Six rows: row 0 plus the five commands listed below.
    QCOMPARE(g->rows(), 6);
    QCOMPARE(popupTexts(g), (QStringList{"  Close App", "  No Stock", "  Low Stock", "  Insuffecient Stock",
                                         "  Recall an Order"}));
    // Row 0 has zero height, so only the five command rows take space: 5 × 40 gives the 3020 twips
    // checked below.
    QCOMPARE(g->rowHeightUnits(0), 0);
    QCOMPARE(g->cols(), 2);
    QCOMPARE(g->defaultRowHeight(), 40);
    // Only row 3, "  Low Stock", is checked for this back colour.
    QCOMPARE(g->cellBackColor(3, 1), std::uint32_t(0xE0E0E0));
    QCOMPARE(g->font().family(), QStringLiteral("Arial"));
    QCOMPARE(g->font().pointSizeF(), 9.75);
    const int barTop = f.Picture2->y();
    QVERIFY(barTop > 0);
    // The popup's bottom edge is the bar's top in twips (15 per pixel) plus 130, and it reaches
    // 3020 twips up from there, e.g. a bar at y 600 gives a bottom at 9130 and a top at 6110
    // twips; its x and width are those of cmdMenu.
    QCOMPARE(g->geometry(), QRect(f.cmdMenu->x(), vx::twips(barTop * 15 + 130 - 3020), f.cmdMenu->width(),
                                  vx::twips(3020)));
    QCOMPARE(f.popupMode, menu::MenuOpen);

    // "Filter" opens the company list over its own button.
    f.cmdFilter->performClick();
    QVERIFY(!g->isHidden());
    QCOMPARE(g->x(), f.cmdFilter->x());
    QCOMPARE(g->width(), f.cmdFilter->width());
    QCOMPARE(g->height(), vx::twips(604));
    // The one order has no delivery company, so the list has one empty entry: one 40-unit row, 604
    // twips high.
    QCOMPARE(popupTexts(g), QStringList{""});
    QCOMPARE(f.popupMode, menu::FilterOpen);
    // Opening the company list also sets filterMode to 2.
    QCOMPARE(f.filterMode, std::int16_t(2));
}

void TestMenu::pressesAndOtherWaysToHide()
{
    Screen sc(Screen::Picking);
    const int id = sc.addOrder("501", {item("Burger")});
    sc.loadList();
    sc.show(1, id);
    kds::frmDisplay &f = *sc.form;
    // Whether the popup grid is visible; popupMode is checked apart from it, since some clicks
    // hide the grid without changing the mode.
    const auto shown = [&f] { return !f.GridMenu->isHidden(); };

    // Twice: opens, closes.
    f.cmdMenu->performClick();
    QVERIFY(shown());
    f.cmdMenu->performClick();
    QVERIFY(!shown());
    QCOMPARE(f.popupMode, menu::Closed);

    // A panel click hides it but keeps the mode: the next press only resets the mode.
    f.cmdMenu->performClick();
    // Row 1, column 2 of the first panel: a line click outside the popup.
    f.Grid(1, 0)->clickCell(1, 2);
    QVERIFY(!shown());
    // Mode is still MenuOpen, so this press works as a second press: the mode goes to Closed and
    // the grid stays hidden.
    f.cmdMenu->performClick();
    QVERIFY(!shown());
    f.cmdMenu->performClick();
    QVERIFY(shown());

    // So does a click on the bar itself.
    clickBar(f.Picture2);
    QVERIFY(!shown());
    QCOMPARE(f.popupMode, menu::MenuOpen);
    f.cmdMenu->performClick();
    QVERIFY(!shown());

    // The filter's arrow is its button.
    f.cmdFilter->performDropDownClick();
    QVERIFY(shown());
    QCOMPARE(f.popupMode, menu::FilterOpen);
    f.cmdFilter->performDropDownClick();
    QVERIFY(!shown());
    QCOMPARE(f.popupMode, menu::Closed);

    // A click beside the rows chooses nothing.
    f.cmdMenu->performClick();
    // Row 0 is the zero-height row and column 0 holds no command, so emitting Click here picks
    // nothing and leaves grid and mode as they were.
    f.GridMenu->setActiveCell(0, 0);
    emit f.GridMenu->Click();
    QVERIFY(shown());
    QCOMPARE(f.popupMode, menu::MenuOpen);
}

void TestMenu::stockComments_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<int>("selectedRow");   // line clicked on the panel; 0: no panel selected
    QTest::addColumn<bool>("stored");

    QTest::newRow("No Stock, main line") << 2 << "No Stock" << 3 << true;
    QTest::newRow("Low Stock, main line") << 3 << "Low Stock" << 3 << true;
    QTest::newRow("Insuffecient Stock, main line") << 4 << "Insuffecient Stock" << 1 << true;
    QTest::newRow("No Stock, modifier line") << 2 << "No Stock" << 2 << false;
    QTest::newRow("No Stock, nothing selected") << 2 << "No Stock" << 0 << false;
}

void TestMenu::stockComments()
{
    QFETCH(int, row);
    QFETCH(QString, comment);
    QFETCH(int, selectedRow);
    QFETCH(bool, stored);

    Screen sc(Screen::Picking);
    vx::MessageScript messages;
    const int id = sc.addOrder("502", {item("Burger", true), modifier("No pickles"), item("Chips", true)});
    sc.loadList();
    sc.show(1, id);
    kds::frmDisplay &f = *sc.form;
    // Row 0 in the table means the panel is never clicked, so no line is selected when the command
    // is chosen.
    if (selectedRow > 0)
        f.Grid(1, 0)->clickCell(selectedRow, 2);

    f.cmdMenu->performClick();
    f.GridMenu->clickCell(row, 1);

    QVERIFY(f.GridMenu->isHidden());
    QCOMPARE(f.popupMode, menu::Closed);
    QVariantList comments{"", "", ""};
    QVariantList picked{-1, 0, -1};
    if (stored) {
        comments[selectedRow - 1] = comment;
        picked[selectedRow - 1] = 0;
    }
    QCOMPARE(sc.lines(id, "Comment"), comments);
    QCOMPARE(sc.lines(id, "Picked"), picked);
    // No message box in any case, including a modifier line or no selection.
    QVERIFY(messages.shown.empty());
}

void TestMenu::companyList()
{
    Screen sc(Screen::Picking);
    // The list holds each company of an uncompleted order once, in sorted order, with NULL and the
    // empty text merged into one empty entry that sorts first.
    addCompanyOrder(sc, "1", "Speedy");
    addCompanyOrder(sc, "2", QVariant());               // no company
    addCompanyOrder(sc, "3", "");                       // the empty text: the same entry
    addCompanyOrder(sc, "4", "Bike & Co's");
    addCompanyOrder(sc, "5", "Speedy", true);           // picked: still listed
    addCompanyOrder(sc, "6", "Gone Ltd", true, true);   // completed: not listed
    kds::frmDisplay &f = load(sc);

    f.cmdFilter->performClick();

    // Expected: "", "Bike & Co's", "Speedy"; "Speedy" appears once though two orders carry it, and
    // "Gone Ltd" is left out as its only order is completed.
    QCOMPARE(popupTexts(f.GridMenu), (QStringList{"", "Bike & Co's", "Speedy"}));
    QCOMPARE(f.GridMenu->height(), vx::twips(menu::PopupHeightTwips(40, 3)));
    QCOMPARE(f.GridMenu->y(), vx::twips(f.Picture2->y() * 15 + 130 - menu::PopupHeightTwips(40, 3)));
    // Reading the companies leaves state.KdsConnection unset.
    QVERIFY(!sc.state.KdsConnection);
}

void TestMenu::choosingACompany_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("row");                  // row of the company list
    QTest::addColumn<QList<int>>("listed");        // indexes of the orders below

    // Orders: 0 Speedy, 1 no company, 2 Speedy picked, 3 quote company, 4 Speedy completed.
    QTest::newRow("picking, Speedy: picked ones too") << Screen::Picking << 3 << QList<int>{0, 2};
    // Company list rows: 1 is the empty entry, 2 "Bike & Co's", 3 "Speedy". Choosing a company in
    // picking also lists its picked orders, never the completed one; the empty entry adds no
    // company condition, and dispatch lists all four uncompleted orders whatever is chosen.
    QTest::newRow("picking, a quote in the name") << Screen::Picking << 2 << QList<int>{3};
    QTest::newRow("picking, empty entry: no company condition") << Screen::Picking << 1 << QList<int>{0, 1, 2, 3};
    QTest::newRow("dispatch: the filter is not used") << Screen::Dispatch << 3 << QList<int>{0, 1, 2, 3};
}

void TestMenu::choosingACompany()
{
    QFETCH(int, location);
    QFETCH(int, row);
    QFETCH(QList<int>, listed);

    Screen sc(location);
    vx::MessageScript messages;
    // IDs in the order of the indexes that the data rows use.
    const QList<int> ids{addCompanyOrder(sc, "1", "Speedy"), addCompanyOrder(sc, "2", QVariant()),
                         addCompanyOrder(sc, "3", "Speedy", true), addCompanyOrder(sc, "4", "Bike & Co's"),
                         addCompanyOrder(sc, "5", "Speedy", true, true)};
    kds::frmDisplay &f = *sc.form;
    sc.loadList();
    f.cmdFilter->performClick();
    QCOMPARE(popupTexts(f.GridMenu), (QStringList{"", "Bike & Co's", "Speedy"}));

    f.GridMenu->clickCell(row, 1);

    QList<int> expected;
    // Indexes of the data row turned into order IDs.
    for (int i : listed)
        expected << ids[i];
    QCOMPARE(listedIds(f), expected);
    QVERIFY(f.GridMenu->isHidden());
    QCOMPARE(f.popupMode, menu::Closed);
    QVERIFY(messages.shown.empty());
    // The filter held for that one load.
    QCOMPARE(f.filterMode, std::int16_t(0));
    QCOMPARE(f.filterCompany, QString());
    // Reloaded with the filter cleared: picking leaves out the picked order (index 2), while
    // dispatch still lists it.
    sc.loadList();
    QCOMPARE(listedIds(f), location == Screen::Picking ? (QList<int>{ids[0], ids[1], ids[3]})
                                                       : (QList<int>{ids[0], ids[1], ids[2], ids[3]}));
}

void TestMenu::companyListCannotBeRead()
{
    Screen sc(Screen::Picking);
    vx::MessageScript messages;
    // With the column renamed, the query that reads the companies fails.
    sc.db.execute("ALTER TABLE tblOrder RENAME COLUMN DeliveryCo TO Courier");
    kds::frmDisplay &f = *sc.form;

    f.cmdFilter->performClick();

    // Exactly one message; its text names the missing column in upper case.
    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY(messages.shown[0].text.startsWith("Error reading the delivery companies. "));
    QVERIFY(messages.shown[0].text.contains("DELIVERYCO"));
    QVERIFY(f.GridMenu->isHidden());
    QCOMPARE(f.popupMode, menu::Closed);   // the next press tries again
    QCOMPARE(f.filterMode, std::int16_t(0));
    QVERIFY(!sc.state.KdsConnection);
}

void TestMenu::recallFromTheMenu_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("refreshed");
    // Each row names the button pressed inside the recall window: "cmdNewOrder" recalls the order
    // clicked there and refreshes the list, "cmdMenu" closes the window with nothing changed.
    QTest::newRow("Recall") << "cmdNewOrder" << true;
    QTest::newRow("Close") << "cmdMenu" << false;
}

void TestMenu::recallFromTheMenu()
{
    QFETCH(QString, button);
    QFETCH(bool, refreshed);

    Screen sc(Screen::Picking);
    vx::MessageScript messages;
    const int open = sc.addOrder("601", {item("Soup")});
    // A viewed and picked order: the list leaves it out until it is recalled.
    const int picked = sc.addOrder("602", {item("Burger", true)}, true, true);
    kds::frmDisplay &f = load(sc);
    QCOMPARE(listedIds(f), QList<int>{open});
    const int later = sc.addOrder("603", {item("Pie")});   // listed by a refresh only

    QPointer<kds::frmOldOrders> shownWindow;
    // Runs in place of the modal loop: the dialog must be a frmOldOrders and the one held in
    // state.frmOldOrders; it clicks row 1 of its grid, presses the row's button and hands back the
    // dialog's result.
    messages.modalHandler = [&](QDialog *d) {
        shownWindow = qobject_cast<kds::frmOldOrders *>(d);
        if (!shownWindow)
            qFatal("not the recall window");
        if (shownWindow != sc.state.frmOldOrders)
            qFatal("the recall window is not loaded");
        shownWindow->Grid1->clickCell(1, 2);
        d->findChild<vx::Button *>(button)->performClick();
        return d->result();
    };
    f.cmdMenu->performClick();
    // Row 5 is "  Recall an Order".
    f.GridMenu->clickCell(5, 1);

    // "Close Orders" is the only text recorded while the window is shown.
    QCOMPARE(messages.texts(), QStringList{"Close Orders"});
    QVERIFY(f.GridMenu->isHidden());
    // Recall sets OrderRecalled, resets the recalled order's Picked from -1 to 0 and reloads the
    // list, which now also picks up the order added after the load; Close leaves all of these as
    // they were.
    QCOMPARE(sc.state.OrderRecalled, refreshed);
    QCOMPARE(sc.order(picked, "Picked").toInt(), refreshed ? 0 : -1);
    QCOMPARE(listedIds(f), refreshed ? (QList<int>{open, picked, later}) : QList<int>{open});
    QCOMPARE(sc.shown(picked), refreshed);
    // The window unloaded itself (already gone when the refresh served events meanwhile).
    QVERIFY(!sc.state.frmOldOrders);
    // Runs pending deleteLater calls, so the QPointer is null only once the window has really been
    // deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!shownWindow);
}

void TestMenu::closingTheScreen_data()
{
    QTest::addColumn<bool>("fromMenu");
    QTest::newRow("\"  Close App\"") << true;
    QTest::newRow("\"Close\" button") << false;
}

void TestMenu::closingTheScreen()
{
    QFETCH(bool, fromMenu);

    Screen sc(Screen::Picking);
    load(sc);
    // From here the QPointer, not the fixture, tells whether the window still exists.
    kds::frmDisplay *f = sc.form.release();   // the window deletes itself
    QPointer<kds::frmDisplay> window(f);
    // Restarted so the check below shows that closing stops a timer that was running.
    f->Timer1.start();
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    // The "Close" button sits on the bar Picture2.
    QCOMPARE(f->MyButton2->caption(), QStringLiteral("Close"));
    QCOMPARE(f->MyButton2->parentWidget(), f->Picture2);

    // Closed from the running program: its event loop ends with its last window.
    QSignalSpy lastWindow(qApp, &QGuiApplication::lastWindowClosed);
    bool hidden = false, timersOff = false;
    // Queued, so the click happens inside QApplication::exec below; the lambda records right after
    // the click whether the window is hidden and both timers are stopped.
    QTimer::singleShot(0, f, [&] {
        if (fromMenu) {
            f->cmdMenu->performClick();
            // Row 1 is "  Close App".
            f->GridMenu->clickCell(1, 1);
        } else {
            f->MyButton2->performClick();
        }
        hidden = !f->isVisible();
        timersOff = !f->Timer1.isActive() && !f->Timer2.isActive();
    });
    QTimer guard;   // only when the program would not end
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, &QCoreApplication::quit);
    // 20 seconds; if it fires, exec ends through quit and the test fails.
    guard.start(20000);
    QApplication::exec();
    // Still active means exec returned before the guard fired, so closing the window ended the
    // loop.
    const bool ended = guard.isActive();
    guard.stop();

    QVERIFY(ended);
    QVERIFY(hidden);
    QVERIFY(timersOff);
    // lastWindowClosed fired exactly once.
    QCOMPARE(lastWindow.count(), 1);
    QVERIFY(window.isNull());
}

void TestMenu::screenshot()
{
    Screen sc(Screen::Picking);
    // Adds an order, then writes table, cashier, customer name and order time into its row.
    const auto add = [&sc](const QString &table, const QString &orderNo, const QString &cashier, const QString &customer,
                           const QString &time, bool viewed, const QList<Line> &lines) {
        const int id = sc.addOrder(orderNo, lines, viewed);
        sc.db.execute("UPDATE tblOrder SET TableNo = ?, Cashier = ?, CustName = ?, TimeOrder = ? WHERE ID = ?",
                      {table, cashier, customer, time, id});
        return id;
    };
    add("12", "1041", "Maria", "", "11:02:13", true,
        {item("Cheeseburger"), modifier("No pickles"), item("Fries large", true)});
    add("4", "1042", "Tom", "J. Smith", "11:04:50", true,
        {item("Margherita 30cm"), modifier("Extra cheese"), item("Garlic bread"), item("Caesar salad", false, "Low Stock")});
    // An order with an empty order number.
    add("7", "", "Maria", "", "11:05:31", false, {item("Fish & chips"), modifier("Tartare sauce"), item("Mushy peas")});
    add("2", "1045", "Tom", "", "11:08:40", false, {item("Pad thai"), modifier("Spicy"), item("Spring rolls")});
    add("9", "1046", "Anna", "Ms Patel", "11:09:15", false, {item("Veggie burger"), item("Side salad"), item("Iced tea")});
    kds::frmDisplay &f = load(sc);
    f.Grid(2, 0)->clickCell(4, 2);
    f.cmdMenu->performClick();
    QVERIFY(!f.GridMenu->isHidden());
    // Saves the window with the menu open, under the given folder and name.
    vx::saveScreenshot(&f, QStringLiteral("orderwall"), QStringLiteral("frmDisplay_menu"));
}

QTEST_MAIN(TestMenu)
#include "test_menu.moc"
