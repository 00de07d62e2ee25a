// The POS starting roomlink again while a copy runs on the program folder, and roomlink killed
// in the hand-offs of a sale: the built executable against a loopback hotel system, with a
// script standing in for the POS.
#include <QtTest>

#include "hotel_fixture.h"
#include "posting.h"

#include <QDir>
#include <QProcess>
#include <algorithm>
#include <vx/robot.h>

using namespace hoteltest;

class TestSecondStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void secondStart_data();
    void secondStart();
    void chargedWhileAnotherSaleWaits();
    void killedAfterTheSaleWasClaimed();
    void killedWithASaleLoaded();
    void killedRightAfterTheClose();
};

namespace {

// The POS: writes the sale it is given (none when the argument is empty), starts roomlink,
// waits for it and keeps its exit code in pos.exit.
const QByteArray PosScript = "#!/bin/sh\n"
                             "[ -n \"$1\" ] && cp \"$1\" \"$VELTRIX_APP_DIR/Hotel.txt\"\n"
                             "\"$2\" 2>\"$VELTRIX_APP_DIR/pos.err\"\n"
                             "echo $? > \"$VELTRIX_APP_DIR/pos.exit\"\n";

QStringList saleB()
{
    QStringList lines = SaleLines;
    lines[0] = "1235";
    return lines;
}

struct Site {
    vx::test::ProgramFolder folder;
    HotelServer hotel;
    QProcess first;
    Site()
    {
        hotel.inHouseReply = ThreeRooms;
        writeIni(folder, "127.0.0.1", QString::number(hotel.port()));
        folder.writeLines("Hotel.txt", SaleLines);
        folder.writeBytes("pos.sh", PosScript);
        folder.writeLines("saleB.txt", saleB());
    }
    ~Site()
    {
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished();
        }
    }
    // Starts the first copy with the robot's steps (none: no robot) and waits until it has
    // read the sale after the list (listed false: until it has asked for the list).
    bool startFirst(const QString &steps, bool listed = true, const QString &failpoint = {})
    {
        QProcessEnvironment env = folder.environment();
        if (!steps.isEmpty())
            env = vx::test::withRobot(env, steps);
        if (!failpoint.isEmpty())
            env.insert("VELTRIX_FAILPOINT", failpoint);
        const qsizetype asked = hotel.received.size();
        const int read = int(journal(folder).count("File read"));
        first.setProcessEnvironment(env);
        first.start(vx::test::executable("roomlink"), {});
        if (!first.waitForStarted())
            return false;
        if (!failpoint.isEmpty())
            return true;
        return listed ? QTest::qWaitFor([&] { return journal(folder).count("File read") > read; }, 20000)
                      : QTest::qWaitFor([&] { return hotel.received.size() > asked; }, 20000);
    }
    // The POS writes `sale` (a file of the folder; "" none) and starts roomlink; its exit code.
    int posStarts(const QString &sale, const QString &failpoint = {})
    {
        QProcess pos;
        QProcessEnvironment env = folder.environment();
        if (!failpoint.isEmpty())
            env.insert("VELTRIX_FAILPOINT", failpoint);
        pos.setProcessEnvironment(env);
        QFile::remove(folder.file("pos.exit"));
        pos.start("/bin/sh", {folder.file("pos.sh"), sale.isEmpty() ? QString() : folder.file(sale),
                              vx::test::executable("roomlink")});
        if (!pos.waitForStarted() || !QTest::qWaitFor([&] { return pos.state() == QProcess::NotRunning; }, 30000))
            return -1;
        return folder.readBytes("pos.exit").trimmed().toInt();
    }
    QString posErrors() const { return QString::fromLocal8Bit(folder.readBytes("pos.err")); }
    bool firstEnded()
    {
        return QTest::qWaitFor([&] { return first.state() == QProcess::NotRunning; }, 30000);
    }
};

int postings(const HotelServer &hotel)
{
    return int(std::count_if(hotel.received.begin(), hotel.received.end(),
                             [](const QByteArray &r) { return r.contains("accountpost"); }));
}

QStringList leftTemporaries(const vx::test::ProgramFolder &folder)
{
    return QDir(folder.path()).entryList({".*.tmp"}, QDir::Files | QDir::Hidden);
}

} // namespace

void TestSecondStart::initTestCase()
{
    QVERIFY(QFileInfo::exists(vx::test::executable("roomlink")));
}

// What the POS's second start answers, by what the running copy loaded and what Hotel.txt holds.
void TestSecondStart::secondStart_data()
{
    QTest::addColumn<bool>("listed");    // the running copy has the list and the sale loaded
    QTest::addColumn<QString>("pos");    // what the POS does to Hotel.txt before the start
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("another sale") << true << "write B" << QByteArray("CLOSE\r\n");
    QTest::newRow("a Hotel.txt that cannot be read") << true << "link" << QByteArray("CLOSE\r\n");
    QTest::newRow("the same sale") << true << "" << QByteArray();
    QTest::newRow("no Hotel.txt") << true << "remove" << QByteArray();
    QTest::newRow("nothing loaded yet") << false << "write B" << QByteArray();
}

void TestSecondStart::secondStart()
{
    QFETCH(bool, listed);
    QFETCH(QString, pos);
    QFETCH(QByteArray, answer);
    Site site;
    if (!listed)
        site.hotel.inHouseReply.clear();   // the hotel never sends its list
    QVERIFY(site.startFirst({}, listed));
    if (pos == "remove" || pos == "link")
        QVERIFY(QFile::remove(site.folder.file("Hotel.txt")));
    if (pos == "link")
        QVERIFY(QFile::link(site.folder.file("saleB.txt"), site.folder.file("Hotel.txt")));
    QCOMPARE(site.posStarts(pos == "write B" ? "saleB.txt" : ""), 1);
    QVERIFY2(site.posErrors().contains("MSGBOX Roomlink: Roomlink is already running on this program folder."),
             qPrintable(site.posErrors()));
    QCOMPARE(site.folder.exists("HOTEL_RESPONSE.TXT"), !answer.isEmpty());
    if (!answer.isEmpty())
        QCOMPARE(site.folder.readBytes("HOTEL_RESPONSE.TXT"), answer);
    QCOMPARE(leftTemporaries(site.folder), QStringList());
    QCOMPARE(site.first.state(), QProcess::Running);
    QCOMPARE(site.hotel.connections, 1);
}

// Sale A listed; the POS writes sale B and starts roomlink again (CLOSE for B); A is then
// charged: SUCCESS, A's record and copy, and B left in Hotel.txt. B brought again is closed,
// never reported as charged; A brought again is known as charged.
void TestSecondStart::chargedWhileAnotherSaleWaits()
{
    Site site;
    const QByteArray saleA = site.folder.readBytes("Hotel.txt");
    QVERIFY(site.startFirst("cell Grid1 1 2\nwait " + site.folder.file("go") + "\nclick cmdProcess"));
    QCOMPARE(site.posStarts("saleB.txt"), 1);
    QCOMPARE(site.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("CLOSE\r\n"));
    QVERIFY(journal(site.folder).contains("Started while running with another sale in Hotel.txt: CLOSE"));

    site.folder.writeBytes("go", {});
    QVERIFY(site.firstEnded());
    const QString errors = QString::fromLocal8Bit(site.first.readAllStandardError());
    QCOMPARE(site.first.exitCode(), 0);
    QVERIFY2(errors.contains("MSGBOX Roomlink: The sale was charged to the room, but Hotel.txt now holds another "
                             "sale"),
             qPrintable(errors));
    QCOMPARE(site.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));
    const QByteArray saleBBytes = site.folder.readBytes("saleB.txt");
    QCOMPARE(site.folder.readBytes("Hotel.txt"), saleBBytes);
    const hotel::PostingBook book(site.folder.file("ROOMLINK_POSTING.TXT"));
    QCOMPARE(book.find(hotel::SaleHash(saleA)).value_or(hotel::PostingRecord()).State, hotel::Charged);
    QVERIFY(!book.find(hotel::SaleHash(saleBBytes)));
    const QStringList copies = QDir(site.folder.file("Roomlink_History")).entryList(QDir::Files);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(site.folder.readBytes("Roomlink_History/" + copies[0]), saleA);

    // The POS starts roomlink again for B: nothing of A is said, and Close closes B.
    QProcess again;
    again.setProcessEnvironment(vx::test::withRobot(site.folder.environment(), "cell Grid1 1 2\nclick cmdClose"));
    again.start(vx::test::executable("roomlink"), {});
    QVERIFY(again.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(again.state() == QProcess::NotRunning, 30000);
    QVERIFY(!again.readAllStandardError().contains("already sent"));
    QCOMPARE(site.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("CLOSE\r\n"));
    QCOMPARE(postings(site.hotel), 1);
}

// Killed after Hotel.txt was claimed for removal: the POS has its SUCCESS, and the next start
// removes the claimed file.
void TestSecondStart::killedAfterTheSaleWasClaimed()
{
    Site site;
    QVERIFY(site.startFirst("cell Grid1 1 2\nclick cmdProcess", true, "roomlink.sale-claimed"));
    QVERIFY(site.firstEnded());
    QCOMPARE(site.first.exitStatus(), QProcess::CrashExit);
    QVERIFY(site.first.readAllStandardError().contains("FAILPOINT roomlink.sale-claimed"));
    QCOMPARE(site.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));
    QVERIFY(!site.folder.exists("Hotel.txt"));
    QCOMPARE(leftTemporaries(site.folder).size(), 1);

    QProcess next;
    next.setProcessEnvironment(vx::test::withRobot(site.folder.environment(), "click cmdClose"));
    next.start(vx::test::executable("roomlink"), {});
    QVERIFY(next.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(next.state() == QProcess::NotRunning, 30000);
    QCOMPARE(leftTemporaries(site.folder), QStringList());
    QCOMPARE(site.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("CLOSE\r\n"));
    QCOMPARE(postings(site.hotel), 1);
}

// Killed with a sale loaded: its fingerprint stays beside the free lock. The next copy has
// loaded nothing until its list comes, so a start beside it answers nothing.
void TestSecondStart::killedWithASaleLoaded()
{
    Site site;
    QVERIFY(site.startFirst({}, true, "roomlink.sale-loaded"));
    QVERIFY(site.firstEnded());
    QCOMPARE(site.first.exitStatus(), QProcess::CrashExit);
    QVERIFY(site.folder.exists(".roomlink.sale"));

    site.hotel.inHouseReply.clear();
    QVERIFY(site.startFirst({}, false));
    QCOMPARE(site.posStarts("saleB.txt"), 1);
    QVERIFY(!site.folder.exists("HOTEL_RESPONSE.TXT"));
}

// The second start killed right after its CLOSE: the answer is whole, no temporary is left,
// and the running copy goes on.
void TestSecondStart::killedRightAfterTheClose()
{
    Site site;
    QVERIFY(site.startFirst({}));
    site.posStarts("saleB.txt", "roomlink.second-start-closed");
    QVERIFY2(site.posErrors().contains("FAILPOINT roomlink.second-start-closed"), qPrintable(site.posErrors()));
    QCOMPARE(site.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("CLOSE\r\n"));
    QCOMPARE(leftTemporaries(site.folder), QStringList());
    QCOMPARE(site.first.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestSecondStart)
#include "test_e2e_secondstart.moc"
