// A run killed at any moment of collection, upload or re-upload, then run again: every
// card and points line ends up posted exactly once, and nothing is stranded.
// Each run is the built loyaltypush, clicked through by the robot and killed at the failpoint
// named in VELTRIX_FAILPOINT.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>

#include "loyal_fixture.h"

#include <vx/robot.h>

using loyaltest::LoyalFolder;

namespace {

const QString Unknown = "7777,3,2,2026-12-10,BOB,2,1";   // card without account (station 1)
const QString BadPoints = "6001,abc,3,2026-12-10,ANN,1,1";
const QString EarlierUnknown = "8888,1,0,2026-12-01,DAN,1,2";   // left by an earlier upload

// Two stations with cards and points; customers 500 (card 6001, balance 100) and 501 (6002).
void stationsFixture(LoyalFolder &f)
{
    f.addAccount(500, "6001");
    f.addAccount(501, "6002");
    f.addTransaction(500, 100);
    f.addStation(1, "Stations/Till1");
    f.addStation(2, "Stations/Till2");
    f.folder.writeLines("Stations/Till1/CARD_REGISTRATION.TXT", {"6005,0825550105", "6001,0825550101"});
    f.folder.writeLines("Stations/Till2/CARD_REGISTRATION.TXT", {"6006,0825550106"});
    f.folder.writeLines("Stations/Till1/Posdata/FinPoints.txt",
                        {"6001,10,1,2026-12-10,ANN,1", "7777,3,2,2026-12-10,BOB,2", "6001,abc,3,2026-12-10,ANN,1"});
    f.folder.writeLines("Stations/Till2/Posdata/FinPoints.txt",
                        {"6002,4,4,2026-12-11,CAT,3", "6001,5,5,2026-12-11,CAT,3"});
}

// Unallocated points to re-upload, and lines an older interrupted re-upload left behind.
void reuploadFixture(LoyalFolder &f)
{
    f.addAccount(500, "6001");
    f.addTransaction(500, 100);
    f.folder.writeLines("UNALLOCATEDPOINTSOLD.TXT", {"6001,20,9,2026-12-09,ANN,1,1"});
    f.folder.writeLines("UNALLOCATEDPOINTS.TXT",
                        {"6001,10,1,2026-12-10,ANN,1,1", Unknown, "6001,5,5,2026-12-11,CAT,3,2"});
}

// "CUSTID|SALENUMBER|NEWPOINTS" of the points rows, sorted; and each customer's balance.
QStringList postedRows(const LoyalFolder &f)
{
    QStringList rows;
    auto rs = f.query("Posdata/AccountTrans.mdb", "SELECT * FROM tblTransaction WHERE SALENUMBER IS NOT NULL");
    for (; !rs.eof(); rs.moveNext())
        rows << QStringList{rs.text("CUSTID"), rs.text("SALENUMBER"), QString::number(rs.number("NEWPOINTS"))}.join('|');
    rows.sort();
    return rows;
}

qint64 balance(const LoyalFolder &f, qint64 custId)
{
    return f.query("Posdata/AccountTrans.mdb",
                   "SELECT POINTS FROM tblTransaction WHERE ID = (SELECT MAX(ID) FROM tblTransaction WHERE CUSTID = ?)",
                   {custId})
        .integer("POINTS");
}

QStringList cards(const LoyalFolder &f)
{
    QStringList rows;
    auto rs = f.query("Posdata/Accounts.mdb", "SELECT CARDNO, CUSTID FROM tblAccountDetail ORDER BY CUSTID");
    for (; !rs.eof(); rs.moveNext())
        rows << rs.text("CARDNO") + '|' + rs.text("CUSTID");
    return rows;
}

// Work files that must be gone once everything is posted: claims, journals, files of a batch,
// moves of lines, merged files, station files, and station claims with lines not yet taken.
QStringList leftovers(const LoyalFolder &f)
{
    QStringList found;
    const QDir dir(f.folder.path());
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const bool batchFile = (name.startsWith("MASTERCARDS.") || name.startsWith("MASTERPOINTS."))
                               && (name.endsWith(".BAD") || name.endsWith(".UNALLOCATED"));
        if (name.endsWith(".UPLOADING") || name.endsWith(".APPENDING") || name.endsWith(".JOURNAL") || batchFile
            || name == "MASTERCARDS.TXT" || name == "MASTERPOINTS.TXT" || name == "UNALLOCATEDPOINTSOLD.TXT"
            || name.endsWith(".tmp"))
            found << name;
    }
    const QJsonObject record = QJsonDocument::fromJson(f.folder.readBytes("STATIONCLAIMS.JSON")).object();
    if (record.contains("pending"))
        found << "STATIONCLAIMS.JSON pending";
    QHash<QString, qint64> taken;
    for (const QJsonValue &c : record.value("claims").toArray())
        taken.insert(QFileInfo(c.toObject().value("claim").toString()).fileName(), qint64(c.toObject().value("taken").toDouble()));
    for (const QString till : {"Till1", "Till2"}) {
        for (const QString &folder : {QString("Stations/%1").arg(till), QString("Stations/%1/Posdata").arg(till)}) {
            for (const QString &name : QDir(f.folder.file(folder)).entryList(QDir::Files)) {
                const qint64 size = QFileInfo(f.folder.file(folder + "/" + name)).size();
                if (!name.endsWith(".COLLECTING") || taken.value(name, -1) != size)
                    found << folder + "/" + name;
            }
        }
    }
    return found;
}

// A run of the built loyaltypush, its buttons pressed by the robot, then closed with Exit;
// `failpoint` kills it on the way.
struct Run {
    bool killed = false;      // at the failpoint
    bool finished = false;    // ended by itself
    int exitCode = -1;
    QString standardError;
};

// Collect, then Upload when there is something to upload; or Upload in any case.
const QString CollectUploadIfAny = "click frmMain/cmdCollect\ntry frmMain/cmdUpload\nclick frmMain/cmdClose\n";
const QString CollectUpload = "click frmMain/cmdCollect\nclick frmMain/cmdUpload\nclick frmMain/cmdClose\n";
const QString Reupload = "click frmMain/cmdUnallocPoints\nclick frmMain/cmdUpload\nclick frmMain/cmdClose\n";

Run runLoyaltypush(const LoyalFolder &f, const QString &steps, const QString &failpoint = {},
                   const std::function<bool()> &done = {})
{
    const vx::test::ProgramRun p = vx::test::runProgram(
        "loyaltypush", vx::test::withRobot(f.folder.environment(), steps), failpoint, done, 60000);
    Run run;
    run.standardError = p.started ? p.standardError : QString("not started");
    run.killed = p.killedAtFailpoint && p.standardError.contains("FAILPOINT " + failpoint.section(':', 0, 0));
    run.finished = p.finished && !run.standardError.contains("ROBOT STUCK");
    run.exitCode = p.exitCode;
    return run;
}

// The message boxes a run showed ("MSGBOX <title>: <text>").
QStringList messageLines(const Run &run)
{
    QStringList shown;
    for (const QString &line : run.standardError.split('\n'))
        if (line.startsWith("MSGBOX "))
            shown << line;
    return shown;
}

} // namespace

class TestCrash : public QObject {
    Q_OBJECT
private slots:
    void collectAndUpload_data();
    void collectAndUpload();
    void reupload_data();
    void reupload();
    void programStartFinishesKilledBatch();
    void killedBatchWaitsForItsDatabase();
};

void TestCrash::collectAndUpload_data()
{
    // Failpoints fired one run after the other; then a run to the end.
    QTest::addColumn<QStringList>("kills");
    QTest::newRow("no kill") << QStringList();
    QTest::newRow("station file claimed") << QStringList{"loyaltypush.collect.after-claim"};
    QTest::newRow("card lines appended, not recorded") << QStringList{"loyaltypush.collect.after-append"};
    QTest::newRow("points lines appended, not recorded") << QStringList{"loyaltypush.collect.after-append:4"};
    QTest::newRow("points lines recorded") << QStringList{"loyaltypush.collect.after-record:3"};
    QTest::newRow("appended twice, killed twice")
        << QStringList{"loyaltypush.collect.after-append:2", "loyaltypush.collect.after-append"};
    QTest::newRow("cards claimed") << QStringList{"loyaltypush.cards.after-claim"};
    QTest::newRow("cards committed") << QStringList{"loyaltypush.cards.after-commit"};
    QTest::newRow("card claim removed") << QStringList{"loyaltypush.cards.after-remove"};
    QTest::newRow("bad card lines being moved") << QStringList{"loyaltypush.append.after-rename"};
    QTest::newRow("bad card lines copied") << QStringList{"loyaltypush.append.after-copy"};
    QTest::newRow("points claimed") << QStringList{"loyaltypush.points.after-claim"};
    QTest::newRow("points journaled") << QStringList{"loyaltypush.points.after-journal"};
    QTest::newRow("points posted, not committed") << QStringList{"loyaltypush.points.before-commit"};
    QTest::newRow("points committed") << QStringList{"loyaltypush.points.after-commit"};
    QTest::newRow("points claim removed") << QStringList{"loyaltypush.points.after-remove"};
    QTest::newRow("unallocated lines being moved") << QStringList{"loyaltypush.append.after-rename:2"};
    QTest::newRow("unallocated lines copied") << QStringList{"loyaltypush.append.after-copy:2"};
    QTest::newRow("bad points lines copied") << QStringList{"loyaltypush.append.after-copy:3"};
    QTest::newRow("batch files moved") << QStringList{"loyaltypush.points.after-move"};
    QTest::newRow("journaled, then claimed again")
        << QStringList{"loyaltypush.points.after-journal", "loyaltypush.points.after-claim"};
    QTest::newRow("committed, then killed finishing it at start")
        << QStringList{"loyaltypush.points.after-commit", "loyaltypush.append.after-rename"};
}

void TestCrash::collectAndUpload()
{
    QFETCH(QStringList, kills);
    LoyalFolder f;
    stationsFixture(f);
    f.folder.writeLines("Stations/Till2/CARD_REGISTRATION.TXT", {"6006,0825550106", "6007"});
    // Lines set aside by earlier uploads: the new ones join them.
    f.folder.writeLines("MASTERCARDS.BAD.TXT", {"6000"});
    f.folder.writeLines("MASTERPOINTS.BAD.TXT", {"6000,x"});
    f.folder.writeLines("UNALLOCATEDPOINTS.TXT", {EarlierUnknown});
    for (const QString &kill : kills) {
        const Run run = runLoyaltypush(f, CollectUploadIfAny, kill);
        QVERIFY2(run.killed, qPrintable(kill + ": " + run.standardError));
    }
    const Run last = runLoyaltypush(f, CollectUploadIfAny);
    QVERIFY2(last.finished, qPrintable(last.standardError));
    QCOMPARE(last.exitCode, 0);

    QCOMPARE(postedRows(f), QStringList({"500|1|10", "500|5|5", "501|4|4"}));
    QCOMPARE(balance(f, 500), qint64(115));
    QCOMPARE(balance(f, 501), qint64(4));
    QCOMPARE(cards(f), QStringList({"6001|500", "6002|501", "6005|1041", "6006|1042"}));
    QCOMPARE(f.query("Posdata/Accounts.mdb", "SELECT idnum FROM tblNextID").integer("idnum"), qint64(1043));
    QCOMPARE(f.lines("UNALLOCATEDPOINTS.TXT"), QStringList({EarlierUnknown, Unknown}));
    QCOMPARE(f.lines("MASTERPOINTS.BAD.TXT"), QStringList({"6000,x", BadPoints}));
    QCOMPARE(f.lines("MASTERCARDS.BAD.TXT"), QStringList({"6000", "6007,2"}));
    QCOMPARE(leftovers(f), QStringList());
}

void TestCrash::reupload_data()
{
    QTest::addColumn<QStringList>("kills");
    QTest::newRow("no kill") << QStringList();
    QTest::newRow("old lines being put back at start") << QStringList{"loyaltypush.append.after-rename"};
    QTest::newRow("old lines copied at start") << QStringList{"loyaltypush.append.after-copy"};
    QTest::newRow("claimed") << QStringList{"loyaltypush.points.after-claim"};
    QTest::newRow("journaled") << QStringList{"loyaltypush.points.after-journal"};
    QTest::newRow("posted, not committed") << QStringList{"loyaltypush.points.before-commit"};
    QTest::newRow("committed") << QStringList{"loyaltypush.points.after-commit"};
    QTest::newRow("claim removed") << QStringList{"loyaltypush.points.after-remove"};
    QTest::newRow("claimed twice, old file never overwritten")
        << QStringList{"loyaltypush.append.after-rename", "loyaltypush.points.after-claim",
                       "loyaltypush.points.after-claim"};
}

void TestCrash::reupload()
{
    QFETCH(QStringList, kills);
    LoyalFolder f;
    reuploadFixture(f);
    for (const QString &kill : kills) {
        const Run run = runLoyaltypush(f, Reupload, kill);
        QVERIFY2(run.killed, qPrintable(kill + ": " + run.standardError));
    }

    // Whatever the moment, the next start offers the re-upload of every line not yet posted:
    // the robot presses UnAllocated Points only once it is enabled.
    const Run last = runLoyaltypush(f, Reupload);
    QVERIFY2(last.finished, qPrintable(last.standardError));
    QCOMPARE(last.exitCode, 0);
    const QStringList shown = messageLines(last);
    QCOMPARE(int(shown.size()), 1);   // the card without account
    QVERIFY2(shown[0].startsWith("MSGBOX Upload Error: "), qPrintable(shown[0]));

    QCOMPARE(postedRows(f), QStringList({"500|1|10", "500|5|5", "500|9|20"}));
    QCOMPARE(balance(f, 500), qint64(135));
    QCOMPARE(f.lines("UNALLOCATEDPOINTS.TXT"), QStringList{Unknown});
    QCOMPARE(leftovers(f), QStringList());
}

// The real program, started after a kill right after the points commit, finishes the
// batch at start-up (unallocated line written, claimed file cleared) and posts nothing again.
void TestCrash::programStartFinishesKilledBatch()
{
    LoyalFolder f;
    stationsFixture(f);
    const Run killed = runLoyaltypush(f, CollectUploadIfAny, "loyaltypush.points.after-commit");
    QVERIFY2(killed.killed, qPrintable(killed.standardError));
    QVERIFY(f.folder.exists("POINTSBATCH.JOURNAL"));
    const QStringList posted = postedRows(f);
    QCOMPARE(posted.size(), 3);

    // Started and closed with its close box: nothing pressed in between.
    const Run run = runLoyaltypush(f, "close frmMain\n");
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.standardError));
    QVERIFY2(messageLines(run).isEmpty(), qPrintable(run.standardError));
    QCOMPARE(postedRows(f), posted);
    QCOMPARE(f.lines("UNALLOCATEDPOINTS.TXT"), QStringList{Unknown});
    QCOMPARE(f.lines("MASTERPOINTS.BAD.TXT"), QStringList{BadPoints});
    QCOMPARE(leftovers(f), QStringList());
}

// Whether a killed batch was committed can only be read in its database: while that is
// out of reach the start leaves every file as it is; the next upload finishes the batch.
void TestCrash::killedBatchWaitsForItsDatabase()
{
    LoyalFolder f;
    stationsFixture(f);
    const Run killed = runLoyaltypush(f, CollectUploadIfAny, "loyaltypush.points.after-commit");
    QVERIFY2(killed.killed, qPrintable(killed.standardError));
    const QStringList before = QDir(f.folder.path()).entryList(QDir::Files);
    const QString database = f.folder.file("Posdata/AccountTrans.mdb");
    QVERIFY(QFile::rename(database, database + ".away"));

    // A card registered since gives the next Collect something, so Upload is enabled.
    f.folder.writeLines("Stations/Till1/CARD_REGISTRATION.TXT", {"6008,0825550108"});

    // The window is loaded without the database ("loaded"); the test looks at the files, puts
    // the database back and lets the robot go on ("go") in the same run.
    QTemporaryDir handshake;
    const QString loaded = handshake.filePath("loaded"), go = handshake.filePath("go");
    QStringList afterLoad;
    bool handedBack = false;
    const Run run = runLoyaltypush(f, "touch " + loaded + "\nwait " + go + "\n" + CollectUpload, {}, [&] {
        if (!handedBack && QFile::exists(loaded)) {
            afterLoad = QDir(f.folder.path()).entryList(QDir::Files);
            handedBack = QFile::rename(database + ".away", database);
            QFile(go).open(QIODevice::WriteOnly);
        }
        return false;
    });
    QVERIFY(handedBack);
    QCOMPARE(afterLoad, before);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.standardError));
    QVERIFY2(messageLines(run).isEmpty(), qPrintable(run.standardError));
    QCOMPARE(postedRows(f), QStringList({"500|1|10", "500|5|5", "501|4|4"}));
    QCOMPARE(f.lines("UNALLOCATEDPOINTS.TXT"), QStringList{Unknown});
    QCOMPARE(leftovers(f), QStringList());
}

QTEST_MAIN(TestCrash)

#include "test_crash.moc"
