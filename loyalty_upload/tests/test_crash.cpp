// A run killed at any moment of collection, upload or re-upload, then run again: every
// card and points line ends up posted exactly once, and nothing is stranded.
// Each run is the built loyaltypush, clicked through by the robot and killed at the failpoint
// named in VELTRIX_FAILPOINT.
#include <QtTest>

#include <QTemporaryDir>

#include "loyal_runs.h"

using namespace loyaltest;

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
