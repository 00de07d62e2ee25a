// Signal files between the stations: the dispatch station's poll of KDSResult and the
// picking station's OrderCompleted.
#include <QtTest>

#include "screen_fixture.h"

#include <QFile>
#include <sys/stat.h>
#include <vx/messages.h>
#include <vx/programexit.h>

using kdstest::Screen;

namespace {

// An open, unpicked top-level line with no comment.
kdstest::Line item(const QString &description)
{
    return kdstest::Line{description, 0, false, QString()};
}

// Lists the regular files of a folder under the program folder, sorted by name with case counted.
// For example, "PICKEDORDER" comes before "ordernew" because capitals sort first.
QStringList filesIn(const Screen &s, const QString &folder)
{
    return QDir(s.folder.file(folder)).entryList(QDir::Files, QDir::Name);
}

// KDSOrders as the station spells it, relative to the program folder.
QString orders(const Screen &s)
{
    // Converted to a path relative to the program folder, so it can be passed to the folder
    // helpers, which take relative names.
    return QDir(s.folder.path()).relativeFilePath(s.state.ordersFolder());
}

// While this object lives, a program exit throws ProgramEnded with the exit code instead of ending
// the test process. The destructor removes the handler again.
struct ExitSeam {
    ExitSeam() { vx::ProgramExit::setHandler([](int code) { throw vx::ProgramEnded(code); }); }
    ~ExitSeam() { vx::ProgramExit::setHandler({}); }
};

} // namespace

class TestSignals : public QObject {
    Q_OBJECT
private slots:
    void dispatchPoll_data();
    void dispatchPoll();
    void dispatchPollRestoresTimerOnError();
    void dispatchIgnoresOrderCompleted();
    void orderCompleted_data();
    void orderCompleted();
    void unreadableOrderCompletedStays();
    void oddOrderCompletedIsSetAside_data();
    void oddOrderCompletedIsSetAside();
    void signalsReplaceASymlink_data();
    void signalsReplaceASymlink();
};

// Only the exact names OrderNew and PickedOrder are taken and deleted. Any other file stays in
// KDSResult.
void TestSignals::dispatchPoll_data()
{
    QTest::addColumn<QStringList>("files");       // in KDSResult before the poll
    QTest::addColumn<QStringList>("remaining");   // after it
    QTest::addColumn<bool>("reloaded");

    QTest::newRow("empty folder") << QStringList{} << QStringList{} << false;
    QTest::newRow("unrelated file only") << QStringList{"notes.txt"} << QStringList{"notes.txt"} << false;
    QTest::newRow("OrderNew") << QStringList{"OrderNew"} << QStringList{} << true;
    QTest::newRow("PickedOrder") << QStringList{"PickedOrder"} << QStringList{} << true;
    QTest::newRow("both signals") << QStringList{"OrderNew", "PickedOrder"} << QStringList{} << true;
    QTest::newRow("signal beside an unrelated file") << QStringList{"OrderNew", "x.tmp"} << QStringList{"x.tmp"}
                                                     << true;
    QTest::newRow("other letter case is not a signal") << QStringList{"ordernew", "PICKEDORDER"}
                                                       << QStringList{"PICKEDORDER", "ordernew"} << false;
}

void TestSignals::dispatchPoll()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, remaining);
    QFETCH(bool, reloaded);

    Screen s(Screen::Dispatch);
    vx::MessageScript messages;
    // `old` is stored picked and open, then shown on panel 5 as if by an earlier load.
    const int old = s.addOrder("1", {item("Soup")}, false, true);
    s.show(5, old);   // shown by an earlier load, completed since
    // Completing `old` after it was shown means a reload drops it while a plain poll leaves it
    // shown.
    s.db.execute("UPDATE tblOrder SET Completed = ? WHERE ID = ?", {true, old});
    const int fresh = s.addOrder("2", {item("Tea")});
    for (const QString &f : files)
        s.folder.writeBytes("KDSResult/" + f, {});

    // The timer is started first, so the test can check that the poll leaves it running.
    s.form->Timer2.start();
    s.form->CheckForResults();

    QCOMPARE(filesIn(s, "KDSResult"), remaining);
    QVERIFY(s.form->Timer2.isActive());
    QVERIFY(messages.shown.empty());
    // A reload lists the open orders afresh and shows them from the first panel on.
    QCOMPARE(s.form->Grid0->rows(), reloaded ? 2 : 1);
    QCOMPARE(s.form->Grid0->cellText(1, 0), reloaded ? QString::number(fresh) : QString());
    QCOMPARE(s.shown(fresh), reloaded);
    QCOMPARE(s.shown(old), !reloaded);
}

void TestSignals::dispatchPollRestoresTimerOnError()
{
    Screen s(Screen::Dispatch);
    vx::MessageScript messages;
    ExitSeam exitSeam;
    // Removing the database file makes the tick's database access fail.
    s.db.close();
    QVERIFY(QFile::remove(s.dbPath));
    s.folder.writeBytes("KDSResult/OrderNew", {});
    QVERIFY(!s.form->Timer2.isActive());
    // The tick ends the program through ExitSeam after its one message. Even so, Timer2 is running
    // again afterwards, though it was stopped before the tick.
    QVERIFY_THROWS_EXCEPTION(vx::ProgramEnded, s.form->Timer2_Timer());
    QVERIFY(s.form->Timer2.isActive());
    QCOMPARE(int(messages.shown.size()), 1);
    QCOMPARE(messages.shown[0].title, QString("No Connection to the server"));
    QCOMPARE(filesIn(s, "KDSResult"), QStringList{"OrderNew"});   // not taken
}

// OrderCompleted is the picking station's signal. The dispatch poll leaves the file in place.
void TestSignals::dispatchIgnoresOrderCompleted()
{
    Screen s(Screen::Dispatch);
    s.folder.writeLines(orders(s) + "/OrderCompleted", {"4"});
    s.form->CheckForResults();
    QCOMPARE(filesIn(s, orders(s)), QStringList{"OrderCompleted"});
}

void TestSignals::orderCompleted_data()
{
    // The file's lines; "%1", "%2", "%3" stand for the ids of the orders on panels 2, 4, 6.
    QTest::addColumn<QStringList>("lines");
    // `dropped` holds positions 0 to 2 in `ids`, not database IDs.
    QTest::addColumn<QList<int>>("dropped");   // indexes 0..2 of the orders taken off

    QTest::newRow("one id") << QStringList{"%2"} << QList<int>{1};
    QTest::newRow("several ids, one a line") << QStringList{"%1", "%3"} << QList<int>{0, 2};
    // Blank lines are skipped, and the spaces around an ID are trimmed before it is matched.
    QTest::newRow("blank lines and blanks around") << QStringList{"", " %2 ", ""} << QList<int>{1};
    QTest::newRow("unknown id") << QStringList{"999"} << QList<int>{};
    QTest::newRow("empty file") << QStringList{} << QList<int>{};
}

void TestSignals::orderCompleted()
{
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, dropped);

    Screen s(Screen::Picking);
    vx::MessageScript messages;
    QList<int> ids;
    // All three orders are open, so before the signal each one is both listed in Grid0 and shown
    // on its panel.
    for (const char *no : {"A", "B", "C"})
        ids << s.addOrder(no, {item("Soup")});
    s.loadList();
    s.show(2, ids[0]);
    s.show(4, ids[1]);
    s.show(6, ids[2]);
    QStringList text;
    for (const QString &l : lines)
        text << QString(l).replace("%1", QString::number(ids[0])).replace("%2", QString::number(ids[1]))
                    .replace("%3", QString::number(ids[2]));
    s.folder.writeLines(orders(s) + "/OrderCompleted", text);

    // The file is deleted once read. Each listed order is then taken off Grid0 and off its panel.
    s.form->RemovetheFileFromtheOrder();

    QVERIFY(!s.folder.exists(orders(s) + "/OrderCompleted"));
    QVERIFY(messages.shown.empty());
    QStringList listed;
    for (int r = 1; r < s.form->Grid0->rows(); ++r)
        listed << s.form->Grid0->cellText(r, 0);
    QStringList expected;
    for (int i = 0; i < 3; ++i) {
        const bool gone = dropped.contains(i);
        if (!gone)
            expected << QString::number(ids[i]);
        QCOMPARE(s.shown(ids[i]), !gone);
    }
    QCOMPARE(listed, expected);
    // The database is the dispatch station's business.
    QCOMPARE(s.db.query("SELECT COUNT(*) FROM tblOrder WHERE Completed = 0").value(0).toInt(), 3);
}

void TestSignals::unreadableOrderCompletedStays()
{
    Screen s(Screen::Picking);
    vx::MessageScript messages;
    QDir().mkpath(s.folder.file(orders(s)));
    // A folder of that name cannot be read as a file; nothing is dropped and nothing shown.
    QDir().mkpath(s.folder.file(orders(s) + "/OrderCompleted"));
    const int id = s.addOrder("A", {item("Soup")});
    s.loadList();
    s.show(1, id);
    s.form->RemovetheFileFromtheOrder();
    QVERIFY(s.shown(id));
    QCOMPARE(s.form->Grid0->rows(), 2);
    // `completedOrderIds` stays empty, so nothing is dropped later from this failed read.
    QVERIFY(s.form->completedOrderIds.isEmpty());
    QVERIFY(messages.shown.empty());
}

void TestSignals::oddOrderCompletedIsSetAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("symbolic link to /dev/zero") << "zero" << "it is not a regular file";
    QTest::newRow("symbolic link to a file") << "link" << "it is not a regular file";
    QTest::newRow("named pipe") << "fifo" << "it is not a regular file";
    // The size limit is 1048576 bytes.
    QTest::newRow("larger than 1 MB") << "big" << "it is larger than 1048576 bytes";
}

// An OrderCompleted that is no signal of a dispatch station is never read without end and
// never blocks: it goes to Failed with one message, and the poll imports the order files.
void TestSignals::oddOrderCompletedIsSetAside()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    Screen s(Screen::Picking);
    vx::MessageScript messages;
    const QString folder = s.folder.file(orders(s));
    const QString signal = folder + "/OrderCompleted";
    if (kind == "zero")
        QVERIFY(QFile::link("/dev/zero", signal));
    else if (kind == "link")
        QVERIFY(QFile::link(s.folder.file("elsewhere.txt"), signal));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(signal).constData(), 0600), 0);
    else
        s.folder.writeBytes(orders(s) + "/OrderCompleted", QByteArray("1\r\n").repeated(400 * 1024));
    // `elsewhere.txt` is the target of the "link" case. The test later checks that its content is
    // untouched.
    s.folder.writeBytes("elsewhere.txt", "1\r\n");
    s.folder.writeLines(orders(s) + "/a.txt", {"Tea,1,,0,12,C07,,1045,,,,7,,,,1"});

    // The first poll moves OrderCompleted into Failed with one message and keeps Timer1 running.
    s.form->checkFornewOrders();
    QCOMPARE(messages.texts(), QStringList{"The file \"OrderCompleted\" was not read: " + reason
                                           + ".\r\nIt has been moved to the folder " + s.form->inbox->failedFolder() + "."});
    // The listing includes system entries, so a moved pipe or link is counted too.
    QCOMPARE(QDir(folder + "/Failed").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"OrderCompleted"});
    QCOMPARE(s.folder.readBytes("elsewhere.txt"), QByteArray("1\r\n"));
    QVERIFY(s.form->Timer1.isActive());

    // The next poll imports the order file beside it; nothing more is said.
    s.form->checkFornewOrders();
    QCOMPARE(int(messages.shown.size()), 1);
    QCOMPARE(filesIn(s, orders(s)), QStringList());
    QCOMPARE(s.db.query("SELECT COUNT(*) FROM tblOrder WHERE OrderNo = '7'").value(0).toInt(), 1);
}

void TestSignals::signalsReplaceASymlink_data()
{
    QTest::addColumn<QString>("signal");
    QTest::newRow("OrderNew, raised by an import") << "OrderNew";
    QTest::newRow("PickedOrder, raised by a pick") << "PickedOrder";
}

// A signal file of that name that is a symlink is replaced by the empty signal; what it
// pointed at is untouched.
void TestSignals::signalsReplaceASymlink()
{
    QFETCH(QString, signal);
    Screen s(Screen::Picking);
    vx::MessageScript messages;
    s.folder.writeBytes("elsewhere.bin", QByteArray(1400, 'k'));
    // The signal's path is given in the station's backslash form and resolved by the fixture.
    const QString path = s.signalFile("\\KDSResult\\" + signal);
    // Before the signal is raised, its path is a link to `elsewhere.bin`.
    QVERIFY(QFile::link(s.folder.file("elsewhere.bin"), path));
    if (signal == "OrderNew") {
        s.folder.writeLines(orders(s) + "/a.txt", {"Tea,1,,0,12,C07,,1045,,,,7,,,,1"});
        s.form->checkFornewOrders();
    } else {
        const int id = s.addOrder("A", {item("Soup")});
        // `pickOrder` must report success, since the pick is what raises PickedOrder.
        QVERIFY(s.form->pickOrder(id, 0));
    }
    QVERIFY(messages.shown.empty());
    QCOMPARE(s.folder.readBytes("elsewhere.bin"), QByteArray(1400, 'k'));
    // The signal ends up as an empty regular file in place of the link. The 1400 bytes at the
    // link's target stay as they were.
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(s.readSignal("\\KDSResult\\" + signal), QByteArray());
}

QTEST_MAIN(TestSignals)
#include "test_signals.moc"
