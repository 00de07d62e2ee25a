// The picking station's import: claimed files finished after a stop, claims of stopped stations
// adopted, long names, the records of imported files, folders removed under the station.
#include <QtTest>

#include "import_fixture.h"

#include <QCryptographicHash>
#include <vx/clock.h>
#include <vx/importrecord.h>
#include <vx/programlock.h>

using namespace importtest;

class TestImportClaims : public QObject {
    Q_OBJECT
private slots:
    void claimedFilesAreFinished_data();
    void claimedFilesAreFinished();
    void claimsOfStoppedStationsAreAdopted_data();
    void claimsOfStoppedStationsAreAdopted();
    void longNamesAreClaimedWhole();
    void recordTableIsMadeAndPruned();
    void claimsLeftOverOutliveThePrune();
    void foldersRemovedUnderTheStation_data();
    void foldersRemovedUnderTheStation();
};

void TestImportClaims::claimedFilesAreFinished_data()
{
    QTest::addColumn<bool>("recorded");
    QTest::newRow("recorded: only removed") << true;
    QTest::newRow("not recorded: imported") << false;
}

// What a station had claimed when it stopped is finished by its next poll.
void TestImportClaims::claimedFilesAreFinished()
{
    QFETCH(bool, recorded);

    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    const QString claim = "18c1a2b3c4d-1~77.txt";
    const QString working = p.form->inbox->workingFolder();
    QVERIFY(QDir().mkpath(working));
    const QByteArray bytes = (ExampleOrder.join("\r\n") + "\r\n").toLatin1();
    {
        QFile f(working + "/" + claim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    if (recorded) {
        p.addOrder("77", {item("Burger"), item("Chips"), item("No salt")});
        p.db.execute("INSERT INTO tblImportedFile (ClaimName, FileName, FileSize, FileHash, ImportedAt) "
                     "VALUES (?, ?, ?, ?, ?)",
                     {p.form->inbox->station() + "/" + claim, "77.txt", bytes.size(),
                      QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()),
                      "2024-05-17 11:00:00"});
    }
    p.tick();

    QVERIFY(messages.shown.empty());
    QVERIFY(QDir(working).entryList(QDir::Files).isEmpty());
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrder WHERE OrderNo = '77'"), 1);
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrderItems"), 3);
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblImportedFile WHERE FileName = '77.txt'"), 1);
    QVERIFY(p.orderNewRaised());
}

void TestImportClaims::claimsOfStoppedStationsAreAdopted_data()
{
    QTest::addColumn<QString>("owner");     // the working folder: "other" station, or "renamed" (this one, earlier host name)
    QTest::addColumn<bool>("recorded");     // its claim was imported before it stopped
    QTest::addColumn<bool>("running");      // the owner still holds its folder's lock
    QTest::newRow("stopped station, claim not imported") << "other" << false << false;
    QTest::newRow("stopped station, claim imported") << "other" << true << false;
    QTest::newRow("earlier host name, claim not imported") << "renamed" << false << false;
    QTest::newRow("earlier host name, claim imported") << "renamed" << true << false;
    QTest::newRow("running station") << "other" << false << true;
}

// Claims in a working folder whose lock no running station holds are finished by any
// station on the root, exactly once: imported when not recorded, else only removed.
void TestImportClaims::claimsOfStoppedStationsAreAdopted()
{
    QFETCH(QString, owner);
    QFETCH(bool, recorded);
    QFETCH(bool, running);
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    const QString own = p.form->inbox->station();
    const QString station = owner == "renamed" ? "formerhost" + own.mid(own.lastIndexOf('-')) : "till2-0123abcd";
    const QString folder = QFileInfo(p.form->inbox->workingFolder()).path() + "/" + station;
    const QString claim = "18c1a2b3c4d-7-1~77.txt";
    const QByteArray bytes = (ExampleOrder.join("\r\n") + "\r\n").toLatin1();
    p.folder.writeBytes(QDir(p.folder.path()).relativeFilePath(folder + "/" + claim), bytes);
    vx::LockFile lock;
    if (running)
        lock = vx::LockFile::tryHold(folder + "/" + kds::OrderInbox::LockName);
    if (recorded) {
        p.addOrder("77", {item("Burger"), item("Chips"), item("No salt")});
        const vx::ImportRecord record(vx::ImportRecord::ImportedFile);
        record.write(p.db, station + "/" + claim,
                     {{"FileName", "77.txt"}, {"FileSize", bytes.size()}, {"FileHash", vx::ImportRecord::sha256(bytes)}});
    }
    p.tick();
    p.tick();

    QVERIFY(messages.shown.empty());
    if (running) {
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{claim});
        QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrder"), 0);
        lock.release();
        p.tick();
    }
    QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrder WHERE OrderNo = '77'"), 1);
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrderItems"), 3);
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblImportedFile WHERE ClaimName = ?", {station + "/" + claim}), 1);
    QCOMPARE(p.orderNewRaised(), true);
}

// Long names of characters of two bytes each: the claims are cut on a character boundary
// within the name limit and the orders are imported on the first tick.
void TestImportClaims::longNamesAreClaimedWhole()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    const QStringList names{QString(125, QChar(0xE9)) + ".txt", "x" + QString(125, QChar(0xE9)) + ".txt"};
    QCOMPARE(QFile::encodeName(names[0]).size(), 254);
    for (const QString &name : names)
        p.drop(name, ExampleOrder);
    p.tick();
    QVERIFY2(messages.shown.empty(), qPrintable(messages.texts().join('\n')));
    QCOMPARE(p.pending(), QStringList());
    QCOMPARE(p.orderIds().size(), 2);
    for (auto rs = p.db.query("SELECT ClaimName, FileName FROM tblImportedFile"); !rs.eof(); rs.moveNext()) {
        const QString key = rs.text(0);
        const QByteArray claim = key.mid(key.indexOf('/') + 1).toUtf8();
        QVERIFY(claim.size() <= 255 && claim.size() >= 250);
        QVERIFY(!QString::fromUtf8(claim).contains(QChar::ReplacementCharacter));   // whole characters
        QVERIFY(names[0].startsWith(rs.text(1).chopped(1)) || names[1].startsWith(rs.text(1).chopped(1)));
    }
}

// The record table is made in a kitchen database that lacks it; a record is kept a week.
void TestImportClaims::recordTableIsMadeAndPruned()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    p.db.execute("DROP TABLE IF EXISTS tblImportedFile");
    p.drop("a.txt", ExampleOrder);
    p.tick();
    QCOMPARE(p.orderIds().size(), 1);
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblImportedFile WHERE FileName = 'a.txt' AND FileSize > 0 "
                     "AND length(FileHash) = 64 AND ImportedAt = ?",
                     {"2024-05-17 " + kdstest::FixedTime}),
             1);

    // A later day: records older than seven days go, younger ones stay.
    p.db.execute("INSERT INTO tblImportedFile (ClaimName, FileName, ImportedAt) VALUES ('x/old', 'old', '2024-05-09 23:59:59')");
    vx::Clock::setFixed(QDateTime(QDate(2024, 5, 18), QTime(9, 0)));
    p.drop("b.txt", ExampleOrder);
    p.tick();
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblImportedFile WHERE FileName = 'old'"), 0);
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblImportedFile"), 2);
    QVERIFY(messages.shown.empty());
}

// A claim that a crash left between its commit and its removal, met by the first tick of a
// day more than a week later: it is removed, never imported again, and its record goes only
// on a later day's tick.
void TestImportClaims::claimsLeftOverOutliveThePrune()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    const QString claim = "18c1a2b3c4d-1~77.txt";
    const QString working = p.form->inbox->workingFolder();
    const QByteArray bytes = (ExampleOrder.join("\r\n") + "\r\n").toLatin1();
    p.folder.writeBytes(QDir(p.folder.path()).relativeFilePath(working + "/" + claim), bytes);
    p.addOrder("77", {item("Burger"), item("Chips"), item("No salt")});
    const vx::ImportRecord record(vx::ImportRecord::ImportedFile);
    record.write(p.db, p.form->inbox->station() + "/" + claim,
                 {{"FileName", "77.txt"}, {"FileSize", bytes.size()}, {"FileHash", vx::ImportRecord::sha256(bytes)}});
    p.db.execute("UPDATE tblImportedFile SET ImportedAt = '2024-05-01 10:00:00'");
    p.tick();   // 2024-05-17: sixteen days later

    QVERIFY2(messages.shown.empty(), qPrintable(messages.texts().join('\n')));
    QVERIFY(QDir(working).entryList(QDir::Files).isEmpty());
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrder WHERE OrderNo = '77'"), 1);
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblImportedFile"), 1);

    // The next tick meets no claim left over: the old record goes.
    p.drop("b.txt", ExampleOrder, true);
    p.tick();
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblImportedFile WHERE FileName = '77.txt'"), 0);
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrder"), 2);
}

void TestImportClaims::foldersRemovedUnderTheStation_data()
{
    QTest::addColumn<QString>("removed");   // relative to KDSOrders
    QTest::newRow("the working folders") << "Working";
    QTest::newRow("KDSOrders") << "";
    QTest::newRow("KDSOrders made again empty") << "remade";
}

// A folder removed under a running station is made again; the next order files are imported
// at once and without a word.
void TestImportClaims::foldersRemovedUnderTheStation()
{
    QFETCH(QString, removed);
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    p.drop("a.txt", ExampleOrder, true);
    p.tick();
    QCOMPARE(p.orderIds().size(), 1);

    const QString orders = p.folder.file(p.orders);
    QVERIFY(QDir(removed == "Working" ? orders + "/Working" : orders).removeRecursively());
    if (removed == "remade")
        QVERIFY(QDir().mkpath(orders));
    p.tick();   // makes what is missing
    const QString now = p.state.ordersFolder();
    QVERIFY(QFileInfo(now).isDir());
    p.folder.writeLines(QDir(p.folder.path()).relativeFilePath(now) + "/b.txt", ExampleOrder);
    // A folder made anew is watched from the next look: the file is whole once it settled.
    QTRY_VERIFY_WITH_TIMEOUT((p.tick(), QDir(now).entryList(QDir::Files).isEmpty()), 10000);
    QVERIFY2(messages.shown.empty(), qPrintable(messages.texts().join('\n')));
    QCOMPARE(p.orderIds().size(), 2);
    QVERIFY(QDir(p.form->inbox->workingFolder()).entryList(QDir::Files).isEmpty());
    QVERIFY(QFileInfo::exists(p.form->inbox->workingFolder() + "/" + kds::OrderInbox::LockName));
}

QTEST_MAIN(TestImportClaims)
#include "test_import_claims.moc"
