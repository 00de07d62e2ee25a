// A running picking station (the built orderwall) whose kitchen folder stops answering or
// whose kitchen database another program holds locked: its window keeps answering, the
// orders wait, and they are imported once the folder or the database answers again. A start
// after a kill finds what a killed run left behind gone.
#include <QtTest>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <vx/database.h>
#include <vx/databaseholder.h>
#include <vx/programlock.h>
#include <vx/robot.h>
#include <vx/stalledshare.h>
#include <vx/testfolder.h>

namespace {

constexpr int Pings = 10;

// The robot's steps: "ready" once the window runs, then a pong for each ping the test
// writes, then what `tail` adds. A pong is written only while the window serves events.
QString pingSteps(const QString &dir, const QString &tail, const QString &beforePings = {})
{
    QString steps = "touch " + dir + "/ready\n" + beforePings;
    for (int i = 1; i <= Pings; ++i)
        steps += QStringLiteral("wait %1/ping%2\ntouch %1/pong%2\n").arg(dir).arg(i);
    return steps + tail;
}

// A picking station whose KDSPATH is a root of its own (the share), with the kitchen database.
struct Station {
    vx::test::ProgramFolder program;
    vx::test::ProgramFolder shared;
    QString dbPath;
    QProcess process;

    explicit Station(int location = 1)
    {
        program.writeLines("KDS.INI", {"[SETTINGS]", QStringLiteral("LOCATION=%1").arg(location)});
        program.writeLines("Posdata/Posconfig.ini", {"[PRINTER_SETUP]", "KDSPATH=" + shared.path()});
        program.createDatabase("Posdata/KDS.mdb", "KDS");
        dbPath = shared.createDatabase("Posdata/KDS.mdb", "KDS");
        QDir().mkpath(shared.file("KDSOrders"));
        QDir().mkpath(shared.file("KDSResult"));
    }
    ~Station()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    bool start(const QProcessEnvironment &env)
    {
        process.setProcessEnvironment(env);
        process.start(vx::test::executable("orderwall"), {});
        return process.waitForStarted(10000);
    }
    QString at(const QString &name) const { return program.file(name); }
    void drop(int n) const
    {
        const QString no = QString::number(n);
        shared.writeLines(QStringLiteral("KDSOrders/order%1.txt").arg(n),
                          {"Burger,2,,0,12,C07,,1045,,,," + no + ",,,,501", "Chips,,,0,12,C07,,1045,,,," + no + ",,,,502"});
    }
    int orders() const
    {
        vx::db::Connection c;
        c.openFile(dbPath);
        return c.query("SELECT COUNT(*) FROM tblOrder").value(0).toInt();
    }
    // An order written straight into the kitchen database: shown by the next rebuild only.
    void addOrder(const QString &orderNo) const
    {
        vx::db::Connection c;
        c.openFile(dbPath);
        c.execute("INSERT INTO tblOrder (TableNo, OrderNo, Cashier, TimeOrder, sDate) VALUES (?, ?, ?, ?, ?)",
                  {"12", orderNo, "Thandi", "12:05:00", "2024-05-17"});
        c.execute("INSERT INTO tblOrderItems (OrderID, Description, Qty, ItemType, LineID, itemid) VALUES (?, ?, ?, ?, ?, ?)",
                  {c.lastInsertId(), "Soup", 1, 0, 1, 501});
    }
    void setPicked() const
    {
        vx::db::Connection c;
        c.openFile(dbPath);
        c.execute("UPDATE tblOrder SET Picked = ?", {true});
    }
    int picked() const
    {
        vx::db::Connection c;
        c.openFile(dbPath);
        return c.query("SELECT COUNT(*) FROM tblOrder WHERE Picked <> 0").value(0).toInt();
    }
    int completed() const
    {
        vx::db::Connection c;
        c.openFile(dbPath);
        return c.query("SELECT COUNT(*) FROM tblOrder WHERE Completed <> 0").value(0).toInt();
    }
    bool waiting() const { return !QDir(shared.file("KDSOrders")).entryList(QDir::Files).isEmpty(); }
    // Writes each ping and waits for its pong; the window must answer all while `holds` holds.
    void pingPong(const std::function<bool()> &holds)
    {
        for (int i = 1; i <= Pings; ++i) {
            QFile ping(at(QStringLiteral("ping%1").arg(i)));
            QVERIFY(ping.open(QIODevice::WriteOnly));
            ping.close();
            QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(at(QStringLiteral("pong%1").arg(i))),
                                      qPrintable(QStringLiteral("the window did not answer ping %1").arg(i)), 30000);
            QVERIFY2(holds(), qPrintable(QStringLiteral("the condition ended before ping %1 was answered").arg(i)));
        }
    }
};

} // namespace

class TestE2EShare : public QObject {
    Q_OBJECT
private slots:
    void lockedDatabaseNeitherFreezesNorHolds();
    void stalledShare_data();
    void stalledShare();
    void rebuildWhileStalled_data();
    void rebuildWhileStalled();
    void clickWriteWhileStalled_data();
    void clickWriteWhileStalled();
    void startRemovesWhatAKilledRunLeft();
};

// Another program holds the kitchen database's write lock while orders arrive. The station
// runs interactive: its message about the lock stays open, as nobody presses OK. The window
// answers every ping while the lock is held, and the orders are imported as soon as the lock
// is released, with the message still open.
void TestE2EShare::lockedDatabaseNeitherFreezesNorHolds()
{
    Station s;
    QProcessEnvironment env = s.program.environment();
    env.remove("VELTRIX_UNATTENDED");
    QVERIFY(s.start(vx::test::withRobot(env, pingSteps(s.program.path(), {}))));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(s.at("ready")), 30000);

    vx::test::DatabaseHolder holder(s.dbPath, 15000);
    QVERIFY(holder.holding());
    s.drop(1);
    s.drop(2);
    s.pingPong([&] { return holder.running(); });
    QVERIFY(s.waiting());
    QCOMPARE(s.orders(), 0);

    QVERIFY(holder.finish());
    QTRY_VERIFY_WITH_TIMEOUT(!s.waiting() && s.orders() == 2, 30000);
    QCOMPARE(s.process.state(), QProcess::Running);
}

void TestE2EShare::stalledShare_data()
{
    QTest::addColumn<bool>("answersAgain");
    QTest::newRow("the share answers again") << true;
    QTest::newRow("closed while the share hangs") << false;
}

// KDSPATH's share stops answering while the station runs: the window answers every ping,
// names the share in its status area, and either imports the waiting order once the share
// answers again, or ends at once when closed.
void TestE2EShare::stalledShare()
{
    QFETCH(bool, answersAgain);
    Station s;
    vx::test::Stall stall(s.shared.path());
    stall.after = s.at("stall");
    stall.until = s.at("unstall");
    // Closed while a call on the share hangs, within its 10 s; else once the share is named.
    const QString tail = answersAgain
        ? "shown lblStatus\ntouch " + s.at("named") + "\nwait " + s.at("close") + "\nclick MyButton2\n"
        : QStringLiteral("press MyButton2\n");
    QVERIFY(s.start(vx::test::withRobot(vx::test::withStalledShare(s.program.environment(), stall),
                                        pingSteps(s.program.path(), tail))));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(s.at("ready")), 30000);

    QFile(s.at("stall")).open(QIODevice::WriteOnly);
    s.drop(1);
    // (Closing, the robot presses Close right after the last pong.)
    s.pingPong([&] { return !answersAgain || s.process.state() == QProcess::Running; });

    if (answersAgain) {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(s.at("named")), 60000);
        QVERIFY(s.waiting());
        QFile(s.at("unstall")).open(QIODevice::WriteOnly);
        QTRY_VERIFY_WITH_TIMEOUT(!s.waiting() && s.orders() == 1, 60000);
        QFile(s.at("close")).open(QIODevice::WriteOnly);
    }
    // Close ends the program, also while a call on the share still hangs.
    QVERIFY(s.process.state() == QProcess::NotRunning || s.process.waitForFinished(30000));
    QCOMPARE(s.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(s.process.exitCode(), 0);
}

void TestE2EShare::rebuildWhileStalled_data()
{
    QTest::addColumn<bool>("fromStart");
    QTest::addColumn<QString>("action");   // the robot's step while the share hangs
    QTest::newRow("Refresh pressed while the share hangs") << false << "press cmdRefresh";
    QTest::newRow("the share hangs from the start") << true << QString();
    QTest::newRow("a new order's panel clicked while the share hangs") << false << "cell Grid1_0 1 1";
    QTest::newRow("Filter pressed while the share hangs") << false << "press cmdFilter";
    QTest::newRow("recall window opened while the share hangs") << false << "press cmdMenu\npresscell GridMenu 5 1";
}

// The share hangs when the screen is to be rebuilt (at start, or "Refresh" pressed), a
// panel is clicked, the companies for "Filter" are read or the recall window reads its list:
// the window answers every ping, names the share, keeps its panels, and rebuilds them once
// the share answers again.
void TestE2EShare::rebuildWhileStalled()
{
    QFETCH(bool, fromStart);
    QFETCH(QString, action);
    const bool shownAtStart = action.startsWith("cell") || action == "press cmdFilter" || action.startsWith("press cmdMenu");
    Station s;
    vx::test::Stall stall(s.shared.path());
    stall.after = s.at("stall");
    stall.until = s.at("unstall");
    const QString tail = "shown lblStatus\ntouch " + s.at("named") + "\nexpect lblTableNo1 7001\ntouch "
                         + s.at("rebuilt") + "\nwait " + s.at("close") + "\nclick MyButton2\n";
    // An order there at the start is on its panel before the share hangs.
    const QString shown = shownAtStart && !fromStart ? "expect lblTableNo1 7001\ntouch " + s.at("shown") + "\n" : QString();
    const QString act = fromStart ? QString() : shown + "wait " + s.at("stall") + "\n" + action + "\n";
    if (fromStart || shownAtStart)
        s.addOrder("7001");
    if (fromStart)
        QFile(s.at("stall")).open(QIODevice::WriteOnly);
    QVERIFY(s.start(vx::test::withRobot(vx::test::withStalledShare(s.program.environment(), stall),
                                        pingSteps(s.program.path(), tail, act))));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(s.at("ready")), 30000);

    if (!fromStart) {
        if (shownAtStart)
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(s.at("shown")), 30000);
        else
            s.addOrder("7001");
        QFile(s.at("stall")).open(QIODevice::WriteOnly);
    }
    s.pingPong([&] { return s.process.state() == QProcess::Running; });
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(s.at("named")), 60000);
    if (!shownAtStart)
        QVERIFY(!QFile::exists(s.at("rebuilt")));

    QFile(s.at("unstall")).open(QIODevice::WriteOnly);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(s.at("rebuilt")), 60000);
    QFile(s.at("close")).open(QIODevice::WriteOnly);
    QVERIFY(s.process.waitForFinished(30000));
    QCOMPARE(s.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(s.process.exitCode(), 0);
}

void TestE2EShare::clickWriteWhileStalled_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<bool>("unattended");   // else a window the click opens stays open for the robot
    QTest::addColumn<QString>("select");    // the robot's steps up to the click
    QTest::addColumn<QString>("click");
    QTest::newRow("Mark as Complete at the dispatch station")
        << 2 << true << "expect lblTableNo1 7001\ncell Grid1_0 1 1" << "press cmdDone";
    QTest::newRow("Recall in the recall window")
        << 1 << false << "press cmdMenu\npresscell GridMenu 5 1\nshown frmOldOrders\ncell frmOldOrders/Grid1 1 1"
        << "press frmOldOrders/cmdNewOrder";
}

// A click that writes the kitchen database while the share hangs ("Mark as Complete" at the
// dispatch station, "Recall" in the recall window, which then closes): the window answers every
// ping and names the share; the picked order is neither completed nor recalled, then or when
// the hung call returns.
void TestE2EShare::clickWriteWhileStalled()
{
    QFETCH(int, location);
    QFETCH(bool, unattended);
    QFETCH(QString, select);
    QFETCH(QString, click);
    Station s(location);
    vx::test::Stall stall(s.shared.path());
    stall.after = s.at("stall");
    stall.until = s.at("unstall");
    s.addOrder("7001");
    s.setPicked();
    QProcessEnvironment env = vx::test::withStalledShare(s.program.environment(), stall);
    if (!unattended)
        env.remove("VELTRIX_UNATTENDED");
    const QString act = select + "\ntouch " + s.at("selected") + "\nwait " + s.at("stall") + "\n" + click + "\n";
    // The strip goes once a later call reaches the folder, after the hung call has returned.
    const QString tail = "shown lblStatus\ngone frmOldOrders\ntouch " + s.at("named") + "\nwait " + s.at("unstall")
                         + "\ngone lblStatus\ntouch " + s.at("answered") + "\nwait " + s.at("close") + "\nclick MyButton2\n";
    QVERIFY(s.start(vx::test::withRobot(env, pingSteps(s.program.path(), tail, act))));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(s.at("selected")), 30000);
    QFile(s.at("stall")).open(QIODevice::WriteOnly);
    s.pingPong([&] { return s.process.state() == QProcess::Running; });
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(s.at("named")), 60000);
    QCOMPARE(s.completed(), 0);
    QCOMPARE(s.picked(), 1);

    QFile(s.at("unstall")).open(QIODevice::WriteOnly);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(s.at("answered")), 60000);
    QCOMPARE(s.completed(), 0);
    QCOMPARE(s.picked(), 1);
    QFile(s.at("close")).open(QIODevice::WriteOnly);
    QVERIFY(s.process.waitForFinished(30000));
    QCOMPARE(s.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(s.process.exitCode(), 0);
}

// A run killed in the middle of its work leaves a claimed order file, a temporary of the
// OrderNew signal and a half-taken OrderCompleted: the next start finishes or removes each;
// a temporary whose writer still holds it stays.
void TestE2EShare::startRemovesWhatAKilledRunLeft()
{
    Station s;
    s.drop(1);
    const vx::test::ProgramRun killed =
        vx::test::runProgram("orderwall", s.program.environment(), "orderwall.after-claim", {}, 60000);
    QVERIFY(killed.killedAtFailpoint);
    QVERIFY(!s.waiting());   // claimed, not imported
    QCOMPARE(s.orders(), 0);

    s.shared.writeBytes("KDSResult/.OrderNew.k1ll3d0a9b.tmp", {});
    s.shared.writeBytes("KDSOrders/.OrderNew.k1ll3d0a9b.tmp", {});
    s.shared.writeBytes("KDSResult/.PickedOrder.h0ld0a9b7c.tmp", {});
    const vx::LockFile writer = vx::LockFile::tryHold(s.shared.file("KDSResult/.PickedOrder.h0ld0a9b7c.tmp"));
    QVERIFY(writer.held());
    s.shared.writeBytes("KDSOrders/.OrderCompleted.taken", "5\r\n");

    QVERIFY(s.start(s.program.environment()));
    QTRY_VERIFY_WITH_TIMEOUT(s.orders() == 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(s.shared.file("KDSOrders/.OrderCompleted.taken")), 30000);
    QVERIFY(!QFile::exists(s.shared.file("KDSResult/.OrderNew.k1ll3d0a9b.tmp")));
    QVERIFY(!QFile::exists(s.shared.file("KDSOrders/.OrderNew.k1ll3d0a9b.tmp")));
    QVERIFY(QFile::exists(s.shared.file("KDSResult/.PickedOrder.h0ld0a9b7c.tmp")));
    QDirIterator claims(s.shared.file("KDSOrders/Working"), QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(!claims.hasNext());
}

QTEST_GUILESS_MAIN(TestE2EShare)
#include "test_e2e_share.moc"
