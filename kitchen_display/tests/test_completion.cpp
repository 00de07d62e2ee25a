// Picking and completing orders with the tick and "Mark as Complete", and the two prompts.
#include <QtTest>

#include <vx/colour.h>
#include "frmconfirm.h"
#include "frmmessage.h"
#include "screen_fixture.h"

#include <vx/messages.h>
#include <vx/screenshot.h>
#include <vx/textfile.h>
#include <vx/twips.h>

using kdstest::Line;
using kdstest::Screen;

namespace {

// Answers the next prompt: clicks its button of that name, or closes it without one ("").
std::function<int(QDialog *)> answer(const QString &buttonName)
{
    // The handler returns the dialog's own result after the click, so the code that opened the
    // prompt sees what a user's click would give it, e.g. Accepted after cmdYes.
    return [buttonName](QDialog *dialog) {
        // An empty name closes the prompt without a button. The prompt then keeps the reply it set
        // when it opened; the "closed after an earlier YES" row expects NO.
        if (buttonName.isEmpty()) {
            dialog->reject();
            return int(QDialog::Rejected);
        }
        auto *button = dialog->findChild<vx::Button *>(buttonName);
        // qFatal ends the whole run, so a renamed button fails at once and the prompt is never
        // left unanswered.
        if (!button)
            qFatal("no button %s", qPrintable(buttonName));
        button->performClick();
        return dialog->result();
    };
}

// Both paths are relative to the station's KdsPath and go through signalFile, which joins them to
// it.
const QString PickedOrder = QStringLiteral("\\KDSResult\\PickedOrder");
const QString OrderCompleted = QStringLiteral("\\KDSOrders\\OrderCompleted");

// Selects the panel as a click on its grid does, and takes away the signal that the
// selection itself leaves.
void select(Screen &sc, int n)
{
    // Selection goes through a cell click on panel n's first grid, as a user's would. Removing
    // PickedOrder afterwards means later checks of that signal see only what the completion wrote.
    sc.form->Grid(n, 0)->clickCell(1, 2);
    sc.removeSignal(PickedOrder);
}

// The two ways to act on the selected order.
void complete(Screen &sc, const QString &how, int n)
{
    // Any value other than "tick" uses the bar's Mark as Complete button.
    if (how == "tick")
        sc.form->panel[n].cmdTick->performDblClick();
    else
        sc.form->cmdDone->performClick();
}

} // namespace

// Each test builds its own Screen and MessageScript, so no database, signal file or scripted
// answer carries over between rows.
class TestCompletion : public QObject {
    Q_OBJECT
private slots:
    void pickingStation_data();
    void pickingStation();
    void dispatchStation_data();
    void dispatchStation();
    void secondOverrideIsAppended();
    void nothingDoneWithoutTheSelectedOrder_data();
    void nothingDoneWithoutTheSelectedOrder();
    void failuresAreReported_data();
    void failuresAreReported();
    void confirmWindow();
    void messageWindow();
};

// Each row's replyBefore is the opposite of the reply expected afterwards, so a pass shows the
// prompt set ConfirmReply itself rather than leaving the earlier value.
void TestCompletion::pickingStation_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("button");     // "" closes the prompt without a button
    QTest::addColumn<int>("replyBefore");    // ConfirmReply left by an earlier prompt
    QTest::addColumn<bool>("picked");

    QTest::newRow("tick, YES") << "tick" << "cmdYes" << 1 << true;
    QTest::newRow("Mark as Complete, YES") << "done" << "cmdYes" << 1 << true;
    QTest::newRow("tick, NO") << "tick" << "cmdNo" << 0 << false;
    QTest::newRow("Mark as Complete, NO") << "done" << "cmdNo" << 0 << false;
    // replyBefore 0 is a YES left over; closing the prompt must still count as NO, with
    // ConfirmReply 1 and nothing picked.
    QTest::newRow("closed after an earlier YES") << "tick" << "" << 0 << false;
}

void TestCompletion::pickingStation()
{
    QFETCH(QString, how);
    QFETCH(QString, button);
    QFETCH(int, replyBefore);
    QFETCH(bool, picked);

    Screen sc(Screen::Picking);
    vx::MessageScript messages;
    messages.modalHandler = answer(button);
    // The order on panel 1 is never selected; it shows that only the selected order changes.
    const int other = sc.addOrder("700", {{"Lasagne"}});
    const int id = sc.addOrder("701", {{"Burger"}, {"No pickles", 1}, {"Chips"}});
    sc.loadList();
    sc.show(1, other);
    sc.show(2, id);
    select(sc, 2);
    sc.state.ConfirmReply = std::uint8_t(replyBefore);

    complete(sc, how, 2);

    QCOMPARE(messages.texts(), QStringList{"Confirm"});   // the prompt's caption
    // ConfirmReply 0 stands for YES and 1 for NO, as confirmWindow shows.
    QCOMPARE(sc.state.ConfirmReply, std::uint8_t(picked ? 0 : 1));
    // Picked is stored as -1 for true and 0 for false. PickedTime takes the fixed clock's
    // "12:34:56".
    QCOMPARE(sc.order(id, "Picked").toInt(), picked ? -1 : 0);
    QCOMPARE(sc.order(id, "PickedTime").toString(), picked ? kdstest::FixedTime : QString());
    const int line = picked ? -1 : 0;
    QCOMPARE(sc.lines(id, "Picked"), (QVariantList{line, line, line}));   // modifiers too
    // A picking station only picks: completion flags stay 0 whatever the answer.
    QCOMPARE(sc.order(id, "Completed").toInt(), 0);
    QCOMPARE(sc.lines(id, "Complete"), (QVariantList{0, 0, 0}));
    QCOMPARE(sc.order(other, "Picked").toInt(), 0);
    QCOMPARE(sc.signalExists(PickedOrder), picked);
    // A picked order leaves its panel; an unpicked one stays shown.
    QCOMPARE(sc.shown(id), !picked);
    QVERIFY(!sc.signalExists(OrderCompleted));
    // After the action the station's KdsConnection is not left set.
    QVERIFY(!sc.state.KdsConnection);
}

void TestCompletion::dispatchStation_data()
{
    QTest::addColumn<bool>("pickedBefore");
    QTest::addColumn<QString>("button");        // the prompt's answer; "" closes it
    QTest::addColumn<QString>("replyBefore");   // MessageReply left by an earlier prompt
    QTest::addColumn<bool>("prompted");
    QTest::addColumn<bool>("completed");
    QTest::addColumn<bool>("overridden");

    // An order already picked is completed without a prompt, and its picked state and PickedTime
    // stay as they were.
    QTest::newRow("picked order: completed at once") << true << "" << "" << false << true << false;
    // Ok with an earlier "OVER" left in MessageReply must reset the reply to "OK" and complete
    // nothing.
    QTest::newRow("unpicked, Ok") << false << "MyButton1" << "OVER" << true << false << false;
    QTest::newRow("unpicked, closed after an earlier Override")
        << false << "" << "OVER" << true << false << false;
    // Override both picks and completes, starting from a leftover "OK".
    QTest::newRow("unpicked, Override") << false << "MyButton2" << "OK" << true << true << true;
}

void TestCompletion::dispatchStation()
{
    QFETCH(bool, pickedBefore);
    QFETCH(QString, button);
    QFETCH(QString, replyBefore);
    QFETCH(bool, prompted);
    QFETCH(bool, completed);
    QFETCH(bool, overridden);

    // Each row runs once per way of acting, each with a fresh Screen and database.
    for (const QString how : {"tick", "done"}) {
        Screen sc(Screen::Dispatch);
        vx::MessageScript messages;
        QString promptText;
        // The label text is read before answering, since the click closes the dialog.
        messages.modalHandler = [&](QDialog *d) {
            promptText = d->findChild<QLabel *>("Label1")->text();
            return answer(button)(d);
        };
        // Only the main line is picked beforehand, so the expected {-1, 0} at the end shows that a
        // plain completion leaves the line's Picked flags alone.
        const int id = sc.addOrder("801", {{"Pasta", 0, pickedBefore}, {"Parmesan", 1}}, true, pickedBefore);
        // Another viewed, picked order is on screen; it must not be completed along with the
        // selected one.
        const int other = sc.addOrder("802", {{"Salad"}}, true, true);
        sc.loadList();
        sc.show(1, other);
        sc.show(3, id);
        select(sc, 3);
        sc.state.MessageReply = replyBefore;

        complete(sc, how, 3);

        QCOMPARE(int(messages.shown.size()), prompted ? 1 : 0);
        if (prompted) {
            QCOMPARE(promptText, QString("This order has not been picked completely yet"));
            QCOMPARE(sc.state.MessageReply, QString(overridden ? "OVER" : "OK"));
        }
        QCOMPARE(sc.order(id, "Completed").toInt(), completed ? -1 : 0);
        QCOMPARE(sc.order(id, "TimeComplete").toString(), completed ? kdstest::FixedTime : QString());
        QCOMPARE(sc.lines(id, "Complete"), completed ? (QVariantList{-1, -1}) : (QVariantList{0, 0}));
        const bool picked = pickedBefore || overridden;
        QCOMPARE(sc.order(id, "Picked").toInt(), picked ? -1 : 0);
        // PickedTime is set only by an override. addOrder stores no time, so an order picked
        // beforehand keeps an empty one.
        QCOMPARE(sc.order(id, "PickedTime").toString(), overridden ? kdstest::FixedTime : QString());
        QCOMPARE(sc.lines(id, "Picked"), pickedBefore ? (QVariantList{-1, 0})
                                         : overridden ? (QVariantList{-1, -1})
                                                      : (QVariantList{0, 0}));
        QCOMPARE(sc.order(other, "Completed").toInt(), 0);
        // PickedOrder is written only when an override picks the order.
        QCOMPARE(sc.signalExists(PickedOrder), overridden);
        if (overridden) {
            // OrderCompleted holds the id followed by CRLF, e.g. id 1 gives "1\r\n". Completing an
            // order picked beforehand writes no such file (the else branch).
            QCOMPARE(sc.readSignal(OrderCompleted), QByteArray::number(id) + "\r\n");
            QVERIFY(!sc.shown(id));
        } else {
            QVERIFY(!sc.signalExists(OrderCompleted));
        }
        // overrideFlag is cleared after every outcome, including when no override took place.
        QVERIFY(!sc.form->overrideFlag);
        QVERIFY(!sc.state.KdsConnection);
    }
}

// Two overrides in a row must append to OrderCompleted rather than overwrite it: the file ends as
// the first id, CRLF, the second id, CRLF.
void TestCompletion::secondOverrideIsAppended()
{
    Screen sc(Screen::Dispatch);
    vx::MessageScript messages;
    messages.modalHandler = answer("MyButton2");
    const int first = sc.addOrder("901", {{"Tacos"}});
    const int second = sc.addOrder("902", {{"Nachos"}});
    sc.loadList();
    sc.show(1, first);
    sc.show(2, second);
    select(sc, 1);
    sc.form->cmdDone->performClick();
    sc.show(2, second);   // as the rebuild shows it
    select(sc, 2);
    sc.form->panel[2].cmdTick->performDblClick();

    QCOMPARE(sc.readSignal(OrderCompleted),
             QByteArray::number(first) + "\r\n" + QByteArray::number(second) + "\r\n");
    QCOMPARE(sc.order(first, "Completed").toInt(), -1);
    QCOMPARE(sc.order(second, "Completed").toInt(), -1);
}

void TestCompletion::nothingDoneWithoutTheSelectedOrder_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<QString>("situation");

    // Two locations times six situations give twelve rows.
    for (int location : {Screen::Picking, Screen::Dispatch}) {
        const char *role = location == Screen::Picking ? "picking" : "dispatch";
        for (const char *situation : {"no selection", "panel shows another order", "panel hidden",
                                      "tick on a panel without a number", "panel text not a number",
                                      "panel after Clear Screen"})
            QTest::addRow("%s, %s", role, situation) << location << QString(situation);
    }
}

void TestCompletion::nothingDoneWithoutTheSelectedOrder()
{
    QFETCH(int, location);
    QFETCH(QString, situation);

    Screen sc(location);
    vx::MessageScript messages;
    // The handler would pick or override if a prompt appeared, so a wrongly accepted action would
    // change the rows checked below.
    messages.modalHandler = answer(location == Screen::Picking ? "cmdYes" : "MyButton2");
    const int id = sc.addOrder("1001", {{"Kebab"}});
    const int other = sc.addOrder("1002", {{"Falafel"}});
    sc.loadList();
    sc.show(5, id);
    kds::frmDisplay &f = *sc.form;

    if (situation == "no selection") {
        f.cmdDone->performClick();
    } else if (situation == "panel shows another order") {
        // The selection still names the first order while the panel now shows the other one; both
        // the bar button and the tick are tried.
        select(sc, 5);
        sc.show(5, other);   // a rebuild put another order on the panel
        f.cmdDone->performClick();
        f.panel[5].cmdTick->performDblClick();
    } else if (situation == "panel hidden") {
        select(sc, 5);
        f.Frame(5)->hide();
        f.cmdDone->performClick();
    } else if (situation == "tick on a panel without a number") {
        select(sc, 5);
        f.panel[5].lblID->setText("");
        f.panel[5].cmdTick->performDblClick();
    } else if (situation == "panel text not a number") {
        select(sc, 5);
        // MarkJobDone gets text that is not a number, then a number that matches no shown
        // selection.
        f.MarkJobDone("five");
        f.MarkJobDone("11");
    } else if (situation == "panel after Clear Screen") {
        // This imitates what Clear Screen leaves behind: a hidden panel with an empty id label.
        select(sc, 5);
        f.Frame(5)->hide();
        f.panel[5].lblID->setText("");
        f.cmdDone->performClick();
    }

    // No situation may even raise a prompt.
    QVERIFY(messages.shown.empty());
    for (int order : {id, other}) {
        QCOMPARE(sc.order(order, "Picked").toInt(), 0);
        QCOMPARE(sc.order(order, "Completed").toInt(), 0);
    }
    QVERIFY(!sc.signalExists(PickedOrder));
    QVERIFY(!sc.signalExists(OrderCompleted));
}

void TestCompletion::failuresAreReported_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<bool>("pickedBefore");
    QTest::addColumn<QString>("failure");   // "lines", "orders", "signal folder"
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("completed");

    // Title and description are matched against the one error message shown. "ERROR 2" and "ERROR
    // 3" each select a different expected lead text below.
    QTest::newRow("picking: lines cannot be stored")
        << Screen::Picking << false << "lines" << "ERROR 2" << "order lines are locked" << false;
    QTest::newRow("dispatch: completion of the lines fails")
        << Screen::Dispatch << true << "lines" << "ERROR 3" << "order lines are locked" << false;
    QTest::newRow("dispatch: reading the order fails")
        << Screen::Dispatch << true << "read" << "ERROR 3" << "tblOrder" << false;
    QTest::newRow("dispatch: override cannot store the order")
        << Screen::Dispatch << false << "orders" << "ERROR 2" << "orders are locked" << false;
    // Here only the signal write fails, so the completion itself is expected to be stored.
    QTest::newRow("dispatch: OrderCompleted cannot be written")
        << Screen::Dispatch << false << "signal folder" << "Error" << "OrderCompleted" << true;
}

void TestCompletion::failuresAreReported()
{
    QFETCH(int, location);
    QFETCH(bool, pickedBefore);
    QFETCH(QString, failure);
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(bool, completed);

    Screen sc(location);
    vx::MessageScript messages;
    messages.modalHandler = answer(location == Screen::Picking ? "cmdYes" : "MyButton2");
    const int id = sc.addOrder("1101", {{"Ramen"}, {"Egg", 1}}, true, pickedBefore);
    sc.loadList();
    sc.show(2, id);
    select(sc, 2);
    // Failures are set up after loading, showing and selecting, so those steps run on a working
    // database.
    if (failure == "lines")
        sc.failLineUpdates();
    else if (failure == "orders")
        sc.failOrderUpdates();
    else if (failure == "read")
        sc.db.execute("ALTER TABLE tblOrder RENAME TO tblOrderGone");
    else if (failure == "signal folder")
    {
        // A file where the folder should be.
        const QString orders = sc.signalFile("\\KDSOrders");
        // Removing KDSOrders and creating a plain file with its name makes writing OrderCompleted
        // into it fail.
        QVERIFY(QDir(orders).removeRecursively());
        QFile file(orders);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    sc.form->cmdDone->performClick();

    // A completion stored whose signal cannot be written says so, not that the lines failed.
    const QString lead = title == "ERROR 2"
        ? "There was an error updating the order id. Mark each item individually\r\n\r\n"
        : title == "Error" ? "The order has been completed, but the file "
                           : "There was an error updating the order ITEMS. Mark each item individually\r\n\r\n";
    // The check is case-insensitive so the "Error" title counts as an error too; the last such
    // message is the one checked.
    const auto isError = [](const vx::ShownMessage &m) { return m.title.startsWith("ERROR", Qt::CaseInsensitive); };
    vx::ShownMessage error;
    for (const vx::ShownMessage &m : messages.shown)
        if (isError(m))
            error = m;
    QCOMPARE(error.title, title);
    QCOMPARE(error.icon, vx::MsgIcon::Exclamation);
    QVERIFY2(error.text.startsWith(lead), qPrintable(error.text));
    // The detail must come after the lead text, e.g. the trigger's "order lines are locked".
    QVERIFY2(error.text.mid(lead.size()).contains(description), qPrintable(error.text));
    // Exactly one error message may be shown per failure.
    QCOMPARE(int(std::count_if(messages.shown.begin(), messages.shown.end(), isError)), 1);
    // With tblOrder renamed, order() cannot read the table, so the stored state is checked only in
    // the other rows.
    if (failure != "read") {
        // What belongs together was stored together, or not at all.
        QCOMPARE(sc.order(id, "Completed").toInt(), completed ? -1 : 0);
        QCOMPARE(sc.lines(id, "Complete"), completed ? (QVariantList{-1, -1}) : (QVariantList{0, 0}));
        // Where an override would have picked the order, a failed store leaves it wholly unpicked,
        // with no signal and still on its panel.
        if (!pickedBefore && failure != "signal folder") {
            QCOMPARE(sc.order(id, "Picked").toInt(), 0);
            QCOMPARE(sc.lines(id, "Picked"), (QVariantList{0, 0}));
            QVERIFY(!sc.signalExists(PickedOrder));
            QVERIFY(sc.shown(id));
        }
    }
    QVERIFY(!sc.form->overrideFlag);
    QVERIFY(!sc.state.KdsConnection);
}

void TestCompletion::confirmWindow()
{
    vx::test::ProgramFolder folder;
    kds::KdsState s;
    s.ConfirmReply = 0;
    kds::frmConfirm w(s);
    // The constructor sets ConfirmReply to 1 before any answer, so a prompt closed without a
    // button counts as NO.
    QCOMPARE(s.ConfirmReply, std::uint8_t(1));   // until answered: "NO"
    QCOMPARE(w.windowTitle(), QString("Confirm"));
    // Sizes are given in twips and converted to pixels by vx::twips.
    QCOMPARE(w.size(), QSize(vx::twips(7800), vx::twips(3540)));
    QCOMPARE(vx::backColour(&w), vx::RGB(128, 64, 64));
    QCOMPARE(w.Label1->objectName(), QString("Label1"));
    QCOMPARE(w.Label1->text(), QString("Confirm"));
    QCOMPARE(w.Label1->font().family(), QString("Arial"));
    QCOMPARE(w.Label1->palette().color(QPalette::WindowText), QColor(Qt::white));
    QCOMPARE(w.cmdYes->caption(), QString("YES"));
    QCOMPARE(w.cmdNo->caption(), QString("NO"));
    QCOMPARE(w.findChild<vx::Button *>("cmdYes"), w.cmdYes);
    QCOMPARE(w.findChild<vx::Button *>("cmdNo"), w.cmdNo);
    w.show();
    vx::saveScreenshot(&w, "orderwall", "frmConfirm");

    // YES sets the reply to 0, hides the window and accepts it.
    w.cmdYes->performClick();
    QCOMPARE(s.ConfirmReply, std::uint8_t(0));
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Accepted));
}

void TestCompletion::messageWindow()
{
    Screen sc(Screen::Dispatch);
    vx::MessageScript messages;
    bool checked = false;
    // The handler inspects the message window while it is open and fails the run if a different
    // dialog appears.
    messages.modalHandler = [&](QDialog *d) {
        auto *w = qobject_cast<kds::frmMessage *>(d);
        if (!w)
            qFatal("not the message window");
        checked = true;
        // The checks sit in a lambda called at once because QCOMPARE returns from its enclosing
        // function on failure, and the handler itself must return an int.
        [&] {
            QCOMPARE(w->windowTitle(), QString());
            QCOMPARE(w->size(), QSize(vx::twips(9120), vx::twips(4695)));
            QCOMPARE(vx::backColour(w), std::uint32_t(0xE0E0E0));
            QCOMPARE(w->Label1->text(), QString("This order has not been picked completely yet"));
            QCOMPARE(vx::backColour(w->Label1), vx::colours::White);
            QCOMPARE(w->Label1->font().family(), QString("Arial"));
            QCOMPARE(w->MyButton1->caption(), QString("Ok"));
            QCOMPARE(w->MyButton2->caption(), QString("Override"));
            // The reply was set to "OVER" before the window opened; showing the window resets it
            // to "OK".
            QCOMPARE(sc.state.MessageReply, QString("OK"));   // until answered: "OK"
        }();
        w->show();
        vx::saveScreenshot(w, "orderwall", "frmMessage");
        w->MyButton1->performClick();
        return w->result();
    };
    sc.state.MessageReply = "OVER";
    sc.form->DisplayMessage("This order has not been picked completely yet");
    // checked proves that the handler ran, so the window's checks above were not skipped.
    QVERIFY(checked);
    QCOMPARE(sc.state.MessageReply, QString("OK"));
}

// QTEST_MAIN creates the application object the windows need before running the slots.
QTEST_MAIN(TestCompletion)
#include "test_completion.moc"
