// Starts the built roomlink executable against a loopback hotel system.
#include <QtTest>

#include "hotel_fixture.h"

#include <QProcess>
#include <algorithm>
#include <vx/robot.h>

using namespace hoteltest;

class TestE2E : public QObject {
    Q_OBJECT
private slots:
    void listsRoomsAndLoadsSale();
    void withoutSettingsJournalsTheFailedConnect();
    void killedAfterSendingPostsNothingAgain();
    void chargedButNotToldWarnsOnTheNextRun_data();
    void chargedButNotToldWarnsOnTheNextRun();
    void oneCopyPerProgramFolder();
    void recordOutlivesOtherSales();
    void earlierAnswerFileGoes_data();
    void earlierAnswerFileGoes();
};

namespace {

struct Ended {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString errors;
};

// Runs roomlink until it ends by itself, serving the loopback hotel meanwhile.
Ended runToTheEnd(const QProcessEnvironment &env)
{
    Ended ended;
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(vx::test::executable("roomlink"), {});
    if (!p.waitForStarted())
        return ended;
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000)) {
        p.kill();
        p.waitForFinished();
    }
    ended.status = p.exitStatus();
    ended.code = p.exitCode();
    ended.errors = QString::fromLocal8Bit(p.readAllStandardError());
    return ended;
}

// A program folder with the sale, and the hotel on loopback that its ROOMLINK.ini names.
struct Site {
    vx::test::ProgramFolder folder;
    HotelServer hotel;
    Site()
    {
        hotel.inHouseReply = ThreeRooms;
        writeIni(folder, "127.0.0.1", QString::number(hotel.port()));
        folder.writeLines("Hotel.txt", SaleLines);
    }
};

// Starts roomlink on the folder and waits until it has read the sale after the list.
bool startListed(QProcess &p, const vx::test::ProgramFolder &folder)
{
    p.setProcessEnvironment(folder.environment());
    p.start(vx::test::executable("roomlink"), {});
    return p.waitForStarted() && QTest::qWaitFor([&] { return journal(folder).contains("File read"); }, 20000);
}

int postings(const HotelServer &hotel)
{
    return int(std::count_if(hotel.received.begin(), hotel.received.end(),
                             [](const QByteArray &r) { return r.contains("accountpost"); }));
}

} // namespace

void TestE2E::listsRoomsAndLoadsSale()
{
    Site site;
    const vx::test::ProgramFolder &folder = site.folder;
    HotelServer &hotel = site.hotel;
    QProcess p;
    QVERIFY(startListed(p, folder));
    QCOMPARE(hotel.received.value(0), QByteArray(R"("request" : "inhouse")"));
    QCOMPARE(journal(folder),
             QStringList({"", "Loading...", "Start Connect to Server", "Comms 1 data received", "Start parsing",
                          "Data parsed", "Start List Rooms", "Rooms Listed", "Reading Hotel file", "File read"}));
    // A "Success" that answers no posting does not report the sale as charged.
    hotel.send("Success");
    QTest::qWait(1000);
    QCOMPARE(p.state(), QProcess::Running);
    QVERIFY(!folder.exists("HOTEL_RESPONSE.TXT"));
    QVERIFY(folder.exists("Hotel.txt"));
    p.kill();
    p.waitForFinished();
    QVERIFY(!p.readAllStandardError().contains("MSGBOX"));
    QVERIFY(!folder.exists("HOTEL_RESPONSE.TXT"));   // ended without Close: no response file
}

void TestE2E::withoutSettingsJournalsTheFailedConnect()
{
    vx::test::ProgramFolder folder;
    folder.writeLines("Hotel.txt", SaleLines);
    QProcess p;
    p.setProcessEnvironment(folder.environment());
    p.start(vx::test::executable("roomlink"), {});
    QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
    QTRY_COMPARE_WITH_TIMEOUT(journal(folder).size(), 4, 20000);
    QCOMPARE(journal(folder).last(), QString("Error in Module ConnectDB. Error Type mismatch"));
    QTest::qWait(700);
    QCOMPARE(p.state(), QProcess::Running);
    p.kill();
    p.waitForFinished();
    QVERIFY(!folder.exists("HOTEL_RESPONSE.TXT"));
    QVERIFY(folder.exists("Hotel.txt"));
}

// Killed right after the posting went out, and started again: the sale is not posted a second
// time unless the user says so (the robot takes the default answer, No).
void TestE2E::killedAfterSendingPostsNothingAgain()
{
    Site site;
    const vx::test::ProgramFolder &folder = site.folder;
    HotelServer &hotel = site.hotel;
    const QString steps = QStringLiteral("cell Grid1 1 2\nclick cmdProcess");

    QProcess p;
    QProcessEnvironment env = vx::test::withRobot(folder.environment(), steps);
    env.insert("VELTRIX_FAILPOINT", "roomlink.after-send");
    p.setProcessEnvironment(env);
    p.start(vx::test::executable("roomlink"), {});
    QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
    // The hotel answers from this process's event loop while roomlink runs.
    QTRY_VERIFY_WITH_TIMEOUT(p.state() == QProcess::NotRunning, 30000);
    const QByteArray err = p.readAllStandardError();
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    QVERIFY2(err.contains("FAILPOINT roomlink.after-send"), err.constData());
    QTRY_COMPARE_WITH_TIMEOUT(postings(hotel), 1, 5000);
    QVERIFY(folder.exists("Hotel.txt"));
    QVERIFY(!folder.exists("HOTEL_RESPONSE.TXT"));

    QProcess again;
    again.setProcessEnvironment(vx::test::withRobot(folder.environment(), steps + "\nclose Form1"));
    again.start(vx::test::executable("roomlink"), {});
    QVERIFY2(again.waitForStarted(), qPrintable(again.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(again.state() == QProcess::NotRunning, 30000);
    const QString errors = QString::fromLocal8Bit(again.readAllStandardError());
    QVERIFY2(!errors.contains("ROBOT STUCK"), qPrintable(errors));
    QVERIFY2(errors.contains("MSGBOX Room Charge: This sale was already sent to the hotel for reservation 65460 "
                             "(Anna Smith) at "),
             qPrintable(errors));
    QVERIFY2(errors.contains("\\n\\nPost it again?"), qPrintable(errors));
    QTest::qWait(300);
    QCOMPARE(postings(hotel), 1);
    QVERIFY(folder.exists("Hotel.txt"));
    QVERIFY(folder.exists("ROOMLINK_POSTING.TXT"));
}

// The hotel charged the room, but the POS was not told (HOTEL_RESPONSE.TXT cannot be written:
// the fatal exit code), or was told and roomlink was killed before the sale file went: the
// sale file and its record stay, and the next run warns and posts nothing by default.
void TestE2E::chargedButNotToldWarnsOnTheNextRun_data()
{
    QTest::addColumn<QString>("failpoint");
    QTest::addColumn<bool>("responseBlocked");   // a folder stands where the file goes
    QTest::newRow("response cannot be written") << "" << true;
    QTest::newRow("killed after the response") << "roomlink.after-response" << false;
}

void TestE2E::chargedButNotToldWarnsOnTheNextRun()
{
    QFETCH(QString, failpoint);
    QFETCH(bool, responseBlocked);
    Site site;
    const vx::test::ProgramFolder &folder = site.folder;
    HotelServer &hotel = site.hotel;
    if (responseBlocked)
        hotel.onPosting = [&] { folder.writeLines("HOTEL_RESPONSE.TXT/in the way", {"x"}); };
    const QString steps = QStringLiteral("cell Grid1 1 2\nclick cmdProcess");

    QProcessEnvironment env = vx::test::withRobot(folder.environment(), steps);
    if (!failpoint.isEmpty())
        env.insert("VELTRIX_FAILPOINT", failpoint);
    const Ended first = runToTheEnd(env);
    QVERIFY2(!first.errors.contains("ROBOT STUCK"), qPrintable(first.errors));
    if (responseBlocked) {
        QCOMPARE(first.status, QProcess::NormalExit);
        QCOMPARE(first.code, 1);
        QVERIFY2(first.errors.contains("MSGBOX Roomlink: The sale was charged to the room, but HOTEL_RESPONSE.TXT "
                                       "could not be written to tell the POS, as it is not a regular file."),
                 qPrintable(first.errors));
        QVERIFY(journal(folder).last().startsWith("HOTEL_RESPONSE.TXT not written: SUCCESS, as "));
        QDir(folder.file("HOTEL_RESPONSE.TXT")).removeRecursively();
    } else {
        QCOMPARE(first.status, QProcess::CrashExit);
        QVERIFY2(first.errors.contains("FAILPOINT " + failpoint), qPrintable(first.errors));
        QCOMPARE(folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));
    }
    QCOMPARE(postings(hotel), 1);
    QVERIFY(folder.exists("Hotel.txt"));
    QCOMPARE(postingRecord(folder).value(1), QString("CHARGED"));

    // Process is declined (the default answer); Close then tells the POS of the charge.
    const Ended again = runToTheEnd(vx::test::withRobot(folder.environment(), steps + "\nclick cmdClose"));
    QVERIFY2(!again.errors.contains("ROBOT STUCK"), qPrintable(again.errors));
    QVERIFY2(again.errors.contains("MSGBOX Room Charge: This sale was already sent to the hotel for reservation "
                                   "65460 (Anna Smith) at "),
             qPrintable(again.errors));
    QVERIFY2(again.errors.contains("The hotel reported it as charged."), qPrintable(again.errors));
    QCOMPARE(again.code, 0);
    QCOMPARE(postings(hotel), 1);
    QCOMPARE(folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));
    QVERIFY(!folder.exists("Hotel.txt"));
    // The first run's copy, and the one made when the POS was told (one name within a second).
    QVERIFY(!QDir(folder.file("Roomlink_History")).entryList(QDir::Files).isEmpty());
}

// Sale A killed right after its posting went out, sale B listed and closed, then sale A
// again: A's record has outlived B, and A goes out again only when the user says so.
void TestE2E::recordOutlivesOtherSales()
{
    Site site;
    const vx::test::ProgramFolder &folder = site.folder;
    HotelServer &hotel = site.hotel;
    const QString steps = QStringLiteral("cell Grid1 1 2\nclick cmdProcess");
    QProcessEnvironment env = vx::test::withRobot(folder.environment(), steps);
    env.insert("VELTRIX_FAILPOINT", "roomlink.after-send");
    const Ended a = runToTheEnd(env);
    QVERIFY2(a.errors.contains("FAILPOINT roomlink.after-send"), qPrintable(a.errors));
    QTRY_COMPARE_WITH_TIMEOUT(postings(hotel), 1, 5000);

    const QByteArray saleA = folder.readBytes("Hotel.txt");
    QStringList saleB = SaleLines;
    saleB[0] = "1235";
    folder.writeLines("Hotel.txt", saleB);
    const Ended b = runToTheEnd(vx::test::withRobot(folder.environment(), "click cmdClose"));
    QCOMPARE(b.code, 0);
    QVERIFY2(!b.errors.contains("already sent"), qPrintable(b.errors));
    QCOMPARE(folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("CLOSE\r\n"));

    folder.writeBytes("Hotel.txt", saleA);
    const Ended again = runToTheEnd(vx::test::withRobot(folder.environment(), steps + "\nclick cmdClose"));
    QVERIFY2(!again.errors.contains("ROBOT STUCK"), qPrintable(again.errors));
    QVERIFY2(again.errors.contains("MSGBOX Room Charge: This sale was already sent to the hotel for reservation 65460 "
                                   "(Anna Smith) at "),
             qPrintable(again.errors));
    QVERIFY2(again.errors.contains("Post it again?"), qPrintable(again.errors));
    QTest::qWait(300);
    QCOMPARE(postings(hotel), 1);
    QCOMPARE(folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("CLOSE\r\n"));
}

// An answer file left by an earlier run is gone before roomlink connects, however this run
// ends; one that cannot be removed stops the run before anything is posted.
void TestE2E::earlierAnswerFileGoes_data()
{
    QTest::addColumn<QString>("ending");   // "close box", "killed", "not removable"
    QTest::newRow("ended by the close box") << "close box";
    QTest::newRow("killed") << "killed";
    QTest::newRow("not removable") << "not removable";
}

void TestE2E::earlierAnswerFileGoes()
{
    QFETCH(QString, ending);
    Site site;
    const vx::test::ProgramFolder &folder = site.folder;
    HotelServer &hotel = site.hotel;
    if (ending == "not removable")
        folder.writeLines("HOTEL_RESPONSE.TXT/SUCCESS", {"SUCCESS"});
    else
        folder.writeLines("HOTEL_RESPONSE.TXT", {"SUCCESS"});
    // What a run killed while writing leaves: a temporary of the answer and of a history copy.
    folder.writeLines(".HOTEL_RESPONSE.TXT.k3x9q2w7m1.tmp", {"SUCC"});
    folder.writeLines("Roomlink_History/.Hotel_Anna Smith_65460_A_12Dec2026_201507.txt.0a1b2c3d4e.tmp", {"1234"});
    if (ending == "killed") {
        QProcess p;
        QVERIFY(startListed(p, folder));
        p.kill();
        p.waitForFinished();
    } else if (ending == "close box") {
        const Ended ended = runToTheEnd(vx::test::withRobot(folder.environment(), "cell Grid1 1 2\nclose Form1"));
        QCOMPARE(ended.code, 0);
    } else {
        const Ended ended = runToTheEnd(folder.environment());
        QCOMPARE(ended.code, 1);
        QVERIFY2(ended.errors.contains("MSGBOX Roomlink: HOTEL_RESPONSE.TXT, left by an earlier run, cannot be "
                                       "removed, as "),
                 qPrintable(ended.errors));
        QVERIFY(journal(folder).last().startsWith("HOTEL_RESPONSE.TXT of an earlier run not removed, as "));
        QCOMPARE(hotel.connections, 0);
        QVERIFY(folder.exists("Hotel.txt"));
        return;
    }
    QVERIFY(!folder.exists("HOTEL_RESPONSE.TXT"));
    QVERIFY(!folder.exists(".HOTEL_RESPONSE.TXT.k3x9q2w7m1.tmp"));
    QCOMPARE(QDir(folder.file("Roomlink_History")).entryList(QDir::Files | QDir::Hidden), QStringList());
    const QStringList lines = journal(folder);
    QCOMPARE(lines.mid(0, 4), QStringList({"", "Loading...", "HOTEL_RESPONSE.TXT of an earlier run removed",
                                           "Start Connect to Server"}));
    QVERIFY(folder.exists("Hotel.txt"));
}

// A second copy on the same program folder says so and ends with the fatal exit code.
void TestE2E::oneCopyPerProgramFolder()
{
    Site site;
    const vx::test::ProgramFolder &folder = site.folder;
    HotelServer &hotel = site.hotel;
    QProcess first;
    QVERIFY(startListed(first, folder));

    const Ended second = runToTheEnd(folder.environment());
    QCOMPARE(second.status, QProcess::NormalExit);
    QCOMPARE(second.code, 1);
    QVERIFY2(second.errors.contains("MSGBOX Roomlink: Roomlink is already running on this program folder."),
             qPrintable(second.errors));
    QCOMPARE(hotel.connections, 1);
    QCOMPARE(journal(folder).count("Loading..."), 1);
    first.kill();
    first.waitForFinished();
}

QTEST_GUILESS_MAIN(TestE2E)
#include "test_e2e.moc"
