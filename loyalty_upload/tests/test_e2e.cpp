// Starts the built loyaltypush executable unattended in a temporary program folder; for a
// station whose share stops answering, preloaded libraries stall its folder and stand in for
// the user's clicks.
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <unistd.h>
#include <vx/programexit.h>
#include <vx/robot.h>
#include <vx/stalledshare.h>

#include "loyal_fixture.h"
#include "loyal_runs.h"

using loyaltest::LoyalFolder;

class TestE2E : public QObject {
    Q_OBJECT
private slots:
    void withoutStoreShowsMessageAndEnds();
    void windowStaysOpen();
    void stalledStationReportedOthersCollected();
    void exitWhileStationWaitsEndsAtOnce();
    void claimRenamedLateIsCollectedLater();
    void nulBlocksEndLines();
    void lineWrittenAcrossCollections_data();
    void lineWrittenAcrossCollections();
    void restOfALineTakenBeforeItsEnd_data();
    void restOfALineTakenBeforeItsEnd();
    void progressWindowOpenedThreeTimes();
};

namespace {

QString exe()
{
    return vx::test::executable("loyaltypush");
}

// Three active stations, each with a card file and a points file.
void threeStations(const LoyalFolder &f)
{
    for (int id = 1; id <= 3; ++id) {
        const QString rel = "Stations/Till" + QString::number(id);
        f.addStation(id, rel);
        f.folder.writeLines(rel + "/CARD_REGISTRATION.TXT", {QString("600%1,082555010%1").arg(id)});
        f.folder.writeLines(rel + "/Posdata/FinPoints.txt", {QString("600%1,1%1,S%1,2026-12-12,ANN,%1").arg(id)});
    }
}

QString cardLine(int id)
{
    return QString("600%1,082555010%1,%1").arg(id);
}

QString pointsLine(int id)
{
    return QString("600%1,1%1,S%1,2026-12-12,ANN,%1,%1").arg(id);
}

void checkMerged(const LoyalFolder &f, const QList<int> &ids)
{
    QStringList cards, points;
    for (int id : ids) {
        cards << cardLine(id);
        points << pointsLine(id);
    }
    QCOMPARE(f.lines("MASTERCARDS.TXT"), cards);
    QCOMPARE(f.lines("MASTERPOINTS.TXT"), points);
}

QStringList claimsIn(const LoyalFolder &f, const QString &relative)
{
    return QDir(f.folder.file(relative)).entryList({"*.COLLECTING"}, QDir::Files);
}

vx::test::ProgramRun run(const QProcessEnvironment &env, const QString &steps, const std::function<bool()> &done = {})
{
    return vx::test::runProgram("loyaltypush", vx::test::withRobot(env, steps), {}, done, 90000);
}

// A run that collects and exits; nothing stalls.
void collectAgain(const LoyalFolder &f)
{
    const vx::test::ProgramRun again = run(f.folder.environment(), "click frmMain/cmdCollect\nclick frmMain/cmdClose\n");
    QVERIFY2(again.finished && again.exitCode == 0, qPrintable(again.standardError));
    QVERIFY2(!again.standardError.contains("MSGBOX"), qPrintable(again.standardError));
}

// The calls that blocked on the stalled share, one a line.
int blockedCalls(const QString &mark)
{
    QFile file(mark);
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
}

const QString CollectThenExit = "click frmMain/cmdCollect\nclick frmMain/cmdClose\n";

} // namespace

void TestE2E::withoutStoreShowsMessageAndEnds()
{
    LoyalFolder f;
    vx::SettingsStore().remove("VELTRIX", "COMMS", "STORENAME");
    QProcess p;
    p.setProcessEnvironment(f.folder.environment());
    p.start(exe(), {});
    QVERIFY(p.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(err.contains("MSGBOX No Store Selected: VELTRIX backoffice needs to be opened first and a store selected. "
                          "This will register a store.\\nNo store has been registered."),
             qPrintable(err));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), int(vx::ExitFatal));
}

void TestE2E::windowStaysOpen()
{
    LoyalFolder f;
    f.addStation(1, "Stations/Till1");
    f.folder.writeLines("Stations/Till1/CARD_REGISTRATION.TXT", {"6001,0825550101"});
    QProcess p;
    p.setProcessEnvironment(f.folder.environment());
    p.start(exe(), {});
    QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
    QVERIFY(!p.waitForFinished(1500));   // the window waits for the user
    p.kill();
    p.waitForFinished();
    QVERIFY(!p.readAllStandardError().contains("MSGBOX"));
    QVERIFY(f.folder.exists("Stations/Till1/CARD_REGISTRATION.TXT"));   // nothing collected unasked
}

// The second station's share stops answering: the other two are collected, the second is
// reported once in the collection's message, and Exit ends the program although a call on
// that share never returns. Its lines stay on it for the next collection.
void TestE2E::stalledStationReportedOthersCollected()
{
    LoyalFolder f;
    threeStations(f);
    const QString stalled = f.path("Stations/Till2");
    vx::test::Stall stall(stalled);
    stall.mark = f.folder.file("blocked-calls");
    const vx::test::ProgramRun first = run(vx::test::withStalledShare(f.folder.environment(), stall), CollectThenExit);
    QVERIFY2(first.finished, "loyaltypush was still running after Exit");
    QCOMPARE(first.exitCode, 0);
    QVERIFY2(!first.standardError.contains("ROBOT STUCK"), qPrintable(first.standardError));
    const QString said = "POS 2: " + stalled + " did not answer within 10 seconds.";
    QCOMPARE(first.standardError.count("MSGBOX "), 1);
    QVERIFY2(first.standardError.contains("Some station files could not be collected now. Their lines stay on the "
                                          "stations for a later collection:\\nPOS 2: "),
             qPrintable(first.standardError));
    QCOMPARE(first.standardError.count(said), 1);
    // The points collection did not call the share again while its first call hung.
    QCOMPARE(blockedCalls(f.folder.file("blocked-calls")), 1);
    checkMerged(f, {1, 3});
    QVERIFY(f.folder.exists("Stations/Till2/CARD_REGISTRATION.TXT"));
    QVERIFY(f.folder.exists("Stations/Till2/Posdata/FinPoints.txt"));

    collectAgain(f);
    checkMerged(f, {1, 3, 2});
}

// Exit pressed while the collection waits for the stalled station ends the program at once:
// the station after it was never touched. What was claimed is collected next time, once.
void TestE2E::exitWhileStationWaitsEndsAtOnce()
{
    LoyalFolder f;
    threeStations(f);
    const QString waited = f.folder.file("station-waited");
    vx::test::Stall stall(f.path("Stations/Till2"));
    stall.mark = waited;
    const vx::test::ProgramRun first =
        run(vx::test::withStalledShare(f.folder.environment(), stall),
            "press frmMain/cmdCollect\nwait " + waited + "\nclick frmMain/cmdClose\n");
    QVERIFY2(first.finished, "loyaltypush was still running after Exit");
    QCOMPARE(first.exitCode, 0);
    QVERIFY2(!first.standardError.contains("ROBOT STUCK"), qPrintable(first.standardError));
    QVERIFY2(!first.standardError.contains("MSGBOX"), qPrintable(first.standardError));
    QCOMPARE(blockedCalls(waited), 1);
    QVERIFY(f.folder.exists("Stations/Till3/CARD_REGISTRATION.TXT"));
    QVERIFY(claimsIn(f, "Stations/Till3").isEmpty());
    QCOMPARE(claimsIn(f, "Stations/Till1").size(), 1);

    collectAgain(f);
    checkMerged(f, {1, 2, 3});
}

// The claim rename on the second station does not return in time and comes about after
// the collection gave up on it: the claim stays in the record and the next collection
// takes its lines, once.
void TestE2E::claimRenamedLateIsCollectedLater()
{
    LoyalFolder f;
    threeStations(f);
    QTemporaryDir handshake;
    const QString collected = handshake.filePath("collected"), go = handshake.filePath("go");
    const QString back = handshake.filePath("share-back");
    vx::test::Stall stall(f.path("Stations/Till2"));
    stall.calls = QStringList{"renameat2", "renameat", "rename", "link"};
    stall.mark = handshake.filePath("blocked-calls");
    stall.until = back;
    bool renamedLate = false;
    const vx::test::ProgramRun first = run(
        vx::test::withStalledShare(f.folder.environment(), stall),
        "click frmMain/cmdCollect\ntouch " + collected + "\nwait " + go + "\nclick frmMain/cmdClose\n", [&] {
            if (QFile::exists(collected) && !QFile::exists(back))
                QFile(back).open(QIODevice::WriteOnly);
            if (!renamedLate && !claimsIn(f, "Stations/Till2").isEmpty()) {
                renamedLate = true;
                QFile(go).open(QIODevice::WriteOnly);
            }
            return false;
        });
    QVERIFY2(first.finished && first.exitCode == 0, qPrintable(first.standardError));
    QVERIFY(renamedLate);
    QCOMPARE(blockedCalls(stall.mark), 1);   // the card file's rename only
    QCOMPARE(first.standardError.count("POS 2: " + f.path("Stations/Till2") + " did not answer within 10 seconds."), 1);
    checkMerged(f, {1, 3});
    QVERIFY(!f.folder.exists("Stations/Till2/CARD_REGISTRATION.TXT"));
    QVERIFY(f.folder.exists("Stations/Till2/Posdata/FinPoints.txt"));   // its station was still busy

    collectAgain(f);
    checkMerged(f, {1, 3, 2});
    QVERIFY(!f.folder.exists("Stations/Till2/Posdata/FinPoints.txt"));
}

// A power cut left NUL blocks in the station files. Each run of NULs ends a line: the whole
// lines around it post (sale 3, the card 7002), and a piece a run cut short is set aside
// whatever its number of fields (the card 7001 with its cell cut, sale 2 cut in its last
// field); the damage is said once per file.
void TestE2E::nulBlocksEndLines()
{
    LoyalFolder f;
    f.addAccount(500, "6001");
    f.addStation(1, "Stations/Till1");
    f.folder.writeBytes("Stations/Till1/Posdata/FinPoints.txt",
                        "6001,5,1,d,c,1\r\n6001,5,2,d,c" + QByteArray(8192, '\0') + "6001,5,3,d,c,1\r\n6001,5,4,d,c,1\r\n");
    f.folder.writeBytes("Stations/Till1/CARD_REGISTRATION.TXT",
                        "7001,0821" + QByteArray(4096, '\0') + "7002,0831234567\r\n");
    const loyaltest::Run first = loyaltest::runLoyaltypush(f, loyaltest::CollectUpload);
    QVERIFY2(first.finished && first.exitCode == 0, qPrintable(first.standardError));
    const QStringList shown = loyaltest::messageLines(first);
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[0].count("was damaged: it holds runs of NUL bytes"), 2);   // one for each file
    QVERIFY2(shown[1].contains("1 line(s) could not be uploaded and have been set aside in MASTERCARDS.BAD.TXT")
                 && shown[1].contains("(no whole line: cut short by a run of NUL bytes): 7001,0821,1"),
             qPrintable(shown[1]));
    QVERIFY2(shown[2].contains("1 line(s) could not be uploaded and have been set aside in MASTERPOINTS.BAD.TXT"),
             qPrintable(shown[2]));
    QCOMPARE(loyaltest::postedRows(f), QStringList({"500|1|5", "500|3|5", "500|4|5"}));
    QCOMPARE(loyaltest::cards(f), QStringList({"6001|500", "7002|1041"}));
    QCOMPARE(f.lines("MASTERCARDS.BAD.TXT"), QStringList({"7001,0821,1"}));
    QCOMPARE(f.lines("MASTERPOINTS.BAD.TXT"), QStringList({"6001,5,2,d,c,1"}));

    // The card's points find its account.
    f.folder.writeLines("Stations/Till1/Posdata/FinPoints.txt", {"7002,8,5,d,c,1"});
    const loyaltest::Run second = loyaltest::runLoyaltypush(f, loyaltest::CollectUpload);
    QVERIFY2(second.finished && loyaltest::messageLines(second).isEmpty(), qPrintable(second.standardError));
    QCOMPARE(loyaltest::balance(f, 1041), qint64(8));
}

void TestE2E::lineWrittenAcrossCollections_data()
{
    QTest::addColumn<QByteArray>("partial");   // written before the first collection
    QTest::addColumn<QByteArray>("rest");      // ... and after it
    QTest::newRow("the writer ends the line later") << QByteArray("6001,5,77") << QByteArray(",d,c,1\r\n");
    QTest::newRow("the last line stays without its end") << QByteArray("6001,5,77,d,c,1") << QByteArray();
}

// A POS holds its points file open and stops mid-line, longer than the collection's tick. The
// line waits on the station: a later collection takes it once it is ended, or as it is when
// nothing changed since the collection before.
void TestE2E::lineWrittenAcrossCollections()
{
    QFETCH(QByteArray, partial);
    QFETCH(QByteArray, rest);
    LoyalFolder f;
    f.addAccount(500, "6001");
    f.addStation(1, "Stations/Till1");
    const int fd = ::open(QFile::encodeName(f.folder.file("Stations/Till1/Posdata/FinPoints.txt")).constData(),
                          O_WRONLY | O_APPEND | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    const auto write = [&](const QByteArray &bytes) { return ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size(); };
    QVERIFY(write("6001,5,76,d,c,1\r\n" + partial));
    const loyaltest::Run first = loyaltest::runLoyaltypush(f, loyaltest::CollectUpload);
    QVERIFY2(first.finished && loyaltest::messageLines(first).isEmpty(), qPrintable(first.standardError));
    QCOMPARE(loyaltest::postedRows(f), QStringList({"500|76|5"}));
    QVERIFY(write(rest));   // into the claimed file, which the writer still holds
    const loyaltest::Run second = loyaltest::runLoyaltypush(f, loyaltest::CollectUpload);
    ::close(fd);
    QVERIFY2(second.finished && loyaltest::messageLines(second).isEmpty(), qPrintable(second.standardError));
    QCOMPARE(loyaltest::postedRows(f), QStringList({"500|76|5", "500|77|5"}));
    QVERIFY(!f.folder.exists("MASTERPOINTS.BAD.TXT"));
}

void TestE2E::restOfALineTakenBeforeItsEnd_data()
{
    QTest::addColumn<int>("idleRuns");   // collections that find nothing new before the rest comes
    QTest::newRow("the rest comes by the next collection") << 0;
    QTest::newRow("a collection finds nothing new first") << 1;
}

// A POS stops mid-card-number, its file held open, past two collections: the second takes
// "60" as it stands (too short: set aside). The rest it writes later is no line of its own:
// the whole line is set aside with it, and the next line posts.
void TestE2E::restOfALineTakenBeforeItsEnd()
{
    QFETCH(int, idleRuns);
    LoyalFolder f;
    f.addAccount(500, "6001");
    f.addAccount(501, "01");
    f.addStation(1, "Stations/Till1");
    const int fd = ::open(QFile::encodeName(f.folder.file("Stations/Till1/Posdata/FinPoints.txt")).constData(),
                          O_WRONLY | O_APPEND | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    const auto write = [&](const QByteArray &bytes) { return ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size(); };
    QVERIFY(write("6001,5,76,d,c,1\r\n60"));
    for (int run = 0; run < 2 + idleRuns; ++run) {
        const loyaltest::Run r = loyaltest::runLoyaltypush(f, loyaltest::CollectUploadIfAny);
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.standardError));
    }
    QCOMPARE(f.lines("MASTERPOINTS.BAD.TXT"), QStringList({"60,1"}));
    QVERIFY(write("01,5,77,d,c,1\r\n6001,5,78,d,c,1\r\n"));
    const loyaltest::Run last = loyaltest::runLoyaltypush(f, loyaltest::CollectUpload);
    ::close(fd);
    QVERIFY2(last.finished && last.exitCode == 0, qPrintable(last.standardError));
    const QStringList shown = loyaltest::messageLines(last);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].contains("set aside in MASTERPOINTS.BAD.TXT")
                 && shown[0].contains("its first part was collected before the station had ended it"),
             qPrintable(shown[0]));
    QCOMPARE(f.lines("MASTERPOINTS.BAD.TXT"), QStringList({"60,1", "6001,5,77,d,c,1,1"}));
    QCOMPARE(loyaltest::postedRows(f), QStringList({"500|76|5", "500|78|5"}));
    QVERIFY(!f.folder.exists("UNALLOCATEDPOINTS.TXT"));
}

// One run as a shop uses it: three rounds of Collect Data, UnAllocated Points at once after
// it (the progress window closed and opened again straight away) and Upload, a station line
// written between the rounds; then the collected points go up. Every line is posted once and
// the run ends cleanly (under AddressSanitizer too).
void TestE2E::progressWindowOpenedThreeTimes()
{
    LoyalFolder f;
    f.addAccount(500, "6001");
    f.addStation(1, "Stations/Till1");
    f.folder.writeLines("UNALLOCATEDPOINTS.TXT", {loyaltest::Unknown});
    const auto stationLine = [&](int round) {
        f.folder.writeLines("Stations/Till1/Posdata/FinPoints.txt", {QString("6001,1,%1,2026-12-12,ANN,1").arg(round)});
    };
    stationLine(1);
    QString steps;
    for (int round = 1; round <= 3; ++round) {
        steps += "click frmMain/cmdCollect\nclick frmMain/cmdUnallocPoints\nclick frmMain/cmdUpload\n";
        if (round < 3)
            steps += QString("touch %1\nwait %2\n").arg(f.folder.file(QString("round%1").arg(round)),
                                                       f.folder.file(QString("go%1").arg(round)));
    }
    steps += "click frmMain/cmdCollect\nclick frmMain/cmdUpload\nclick frmMain/cmdClose\n";
    // The next round's station line, once the robot is between rounds.
    const auto between = [&] {
        for (int round = 1; round < 3; ++round) {
            if (f.folder.exists(QString("round%1").arg(round)) && !f.folder.exists(QString("go%1").arg(round))) {
                stationLine(round + 1);
                f.folder.writeBytes(QString("go%1").arg(round), {});
            }
        }
        return false;
    };
    const vx::test::ProgramRun run =
        vx::test::runProgram("loyaltypush", vx::test::withRobot(f.folder.environment(), steps), {}, between, 120000);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.standardError));
    QVERIFY2(!run.standardError.contains("ROBOT STUCK"), qPrintable(run.standardError));
    QCOMPARE(run.standardError.count("MSGBOX Upload Error: There were points that were no allocated"), 3);
    QCOMPARE(loyaltest::postedRows(f), QStringList({"500|1|1", "500|2|1", "500|3|1"}));
    QCOMPARE(f.lines("UNALLOCATEDPOINTS.TXT"), QStringList({loyaltest::Unknown}));
}

QTEST_GUILESS_MAIN(TestE2E)
#include "test_e2e.moc"
