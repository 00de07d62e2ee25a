// The order screen's windows that open more than once in a run (the prompts, the recall
// window, the pop-up menu, the docket printer) are opened, used and closed three times,
// each reopened at once after its close, before any deferred delete ran; and the screen
// closed while one of its prompts is open.
#include <QtTest>

#include "frmconfirm.h"
#include "frmmessage.h"
#include "frmoldorders.h"
#include "screen_fixture.h"

#include <QTemporaryDir>
#include <vx/messages.h>
#include <vx/rawprinter.h>

using kdstest::Line;
using kdstest::Screen;

namespace {

// A modal window runs its own event loop, as on a desktop; `use` runs once it does.
std::function<int(QDialog *)> inItsLoop(std::function<void(QDialog *)> use)
{
    return [use](QDialog *dialog) {
        QTimer::singleShot(0, dialog, [dialog, use] { use(dialog); });
        return dialog->exec();
    };
}

void press(QDialog *dialog, const char *button)
{
    auto *b = dialog->findChild<vx::Button *>(QLatin1String(button));
    QVERIFY2(b, button);
    b->performClick();
}

// Selects the order on panel 1 as a click on its first line does.
void selectOnPanel1(Screen &sc, int id)
{
    sc.loadList();
    sc.show(1, id);
    sc.form->Grid(1, 0)->clickCell(1, 2);
}

struct Use {
    int location = Screen::Picking;
    bool picked = false;                                 // the orders are stored picked
    std::function<int(QDialog *)> modal;                 // how a modal window is used
    std::function<void(Screen &, int id, int cycle)> open;   // opens, uses and closes it
    std::function<void(Screen &, int id, int cycle)> check;  // what the use stored
};

} // namespace

Q_DECLARE_METATYPE(Use)

class TestReopen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void threeTimesInARun_data();
    void threeTimesInARun();
    void screenClosedWhilePromptOpen_data();
    void screenClosedWhilePromptOpen();
};

void TestReopen::threeTimesInARun_data()
{
    QTest::addColumn<Use>("use");

    Use confirm;
    confirm.modal = inItsLoop([](QDialog *d) { press(d, "cmdYes"); });
    confirm.open = [](Screen &sc, int id, int) {
        selectOnPanel1(sc, id);
        sc.form->cmdDone->performClick();
    };
    confirm.check = [](Screen &sc, int id, int) { QCOMPARE(sc.order(id, "Picked").toBool(), true); };
    QTest::newRow("confirmation") << confirm;

    Use message;
    message.location = Screen::Dispatch;
    message.modal = inItsLoop([](QDialog *d) { press(d, "MyButton2"); });   // "Override"
    message.open = confirm.open;
    message.check = [](Screen &sc, int id, int) { QCOMPARE(sc.order(id, "Completed").toBool(), true); };
    QTest::newRow("message") << message;

    Use recall;
    recall.picked = true;
    recall.modal = inItsLoop([](QDialog *d) {
        auto *w = qobject_cast<kds::frmOldOrders *>(d);
        QVERIFY(w);
        w->Grid1->clickCell(1, 2);
        QVERIFY(!w->Frame1->isHidden());
        w->cmdNewOrder->performClick();
    });
    recall.open = [](Screen &sc, int, int) {
        sc.form->cmdMenu->performClick();
        sc.form->GridMenu->clickCell(5, 1);   // "  Recall an Order"
    };
    // The list shows the latest picked first: one order fewer stays picked each time.
    recall.check = [](Screen &sc, int, int cycle) {
        QCOMPARE(sc.db.query("SELECT COUNT(*) FROM tblOrder WHERE Picked <> 0").value(0).toInt(), 2 - cycle);
        QVERIFY(!sc.state.frmOldOrders);
    };
    QTest::newRow("recall") << recall;

    Use popup;
    popup.open = [](Screen &sc, int id, int cycle) {
        selectOnPanel1(sc, id);
        sc.form->cmdMenu->performClick();
        QVERIFY(!sc.form->GridMenu->isHidden());
        sc.form->GridMenu->clickCell(2 + cycle, 1);   // a stock comment
        QVERIFY(sc.form->GridMenu->isHidden());
    };
    popup.check = [](Screen &sc, int id, int cycle) {
        const QStringList comments{"No Stock", "Low Stock", "Insuffecient Stock"};
        QCOMPARE(sc.lines(id, "Comment").value(0).toString(), comments[cycle]);
    };
    QTest::newRow("pop-up menu") << popup;

    Use print;
    print.open = [](Screen &sc, int id, int) {
        selectOnPanel1(sc, id);
        sc.form->cmdPrint->performClick();
    };
    print.check = [](Screen &sc, int, int cycle) {
        const QString job = QStringLiteral("Generic___Text_Only__Copy_2_-%1.prn").arg(cycle + 1);
        QVERIFY2(QFile::exists(sc.folder.file("printer/" + job)), qPrintable(job));
        QVERIFY(!sc.state.frmPrint);
    };
    QTest::newRow("docket printer") << print;
}

void TestReopen::threeTimesInARun()
{
    QFETCH(Use, use);
    Screen sc(use.location);
    vx::MessageScript messages;
    messages.modalHandler = use.modal;
    qputenv(vx::RawPrinter::PrinterDirVariable, sc.folder.file("printer").toLocal8Bit());
    QList<int> ids;
    for (int i = 0; i < 3; ++i) {
        ids << sc.addOrder(QString::number(801 + i), {Line("Burger"), Line("Chips")}, true, use.picked);
        if (use.picked)
            sc.db.execute("UPDATE tblOrder SET PickedTime = ? WHERE ID = ?", {QStringLiteral("12:0%1:00").arg(i), ids.last()});
    }
    QPointer<kds::frmDisplay> display = sc.form.get();

    // No deferred delete runs between the uses but those a modal window's own loop runs.
    for (int cycle = 0; cycle < 3; ++cycle) {
        const int id = ids[use.picked ? 2 - cycle : cycle];
        use.open(sc, id, cycle);
        if (QTest::currentTestFailed())
            break;
        QVERIFY(display);
        use.check(sc, id, cycle);
        if (QTest::currentTestFailed())
            break;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(display);
    const auto leftOver = [&] {
        QStringList names;
        for (QObject *child : display->children())
            if (auto *w = qobject_cast<QWidget *>(child); w && w->isWindow())
                names << w->objectName();
        return names;
    };
    QCOMPARE(leftOver(), QStringList());   // every window used was released
    QVERIFY(messages.texts().filter("rror").isEmpty());
    qunsetenv(vx::RawPrinter::PrinterDirVariable);
}

void TestReopen::screenClosedWhilePromptOpen_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<QString>("button");
    QTest::newRow("confirmation, YES") << int(Screen::Picking) << "cmdYes";
    QTest::newRow("message, Override") << int(Screen::Dispatch) << "MyButton2";
}

// "Close" pressed on the screen while its prompt waits for an answer: the prompt's answer is
// still carried out, the screen goes once the tick's handler has returned.
void TestReopen::screenClosedWhilePromptOpen()
{
    QFETCH(int, location);
    QFETCH(QString, button);
    Screen sc(location);
    vx::MessageScript messages;
    const int id = sc.addOrder("901", {Line("Burger")});
    selectOnPanel1(sc, id);
    kds::frmDisplay *form = sc.form.release();   // the screen deletes itself when closed
    const QPointer<kds::frmDisplay> display = form;
    form->show();
    messages.modalHandler = inItsLoop([form, button](QDialog *d) {
        form->MyButton2->performClick();   // "Close" on the screen behind the prompt
        QTimer::singleShot(0, d, [d, button] { press(d, qPrintable(button)); });
    });

    form->cmdDone->performClick();

    QVERIFY(display);
    QVERIFY(display->isHidden());
    QCOMPARE(sc.order(id, "Picked").toBool(), true);
    QCOMPARE(sc.order(id, "Completed").toBool(), location == Screen::Dispatch);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!display);
}

QTEST_MAIN(TestReopen)
#include "test_reopen.moc"
