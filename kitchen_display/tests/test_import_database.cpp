// The picking station's import when the kitchen database or KDSResult cannot take it: refused
// rows, a locked, full or read-only database, a missing one; the files are kept.
#include <QtTest>

#include "import_fixture.h"

#include <vx/programexit.h>
#include <vx/smalldisk.h>

using namespace importtest;

namespace {

// Turns a program exit into a thrown vx::ProgramEnded carrying the exit code, so a tick that would
// end the program hands control back to the test; the destructor passes an empty handler to
// setHandler when the scope ends.
struct ExitSeam {
    ExitSeam() { vx::ProgramExit::setHandler([](int code) { throw vx::ProgramEnded(code); }); }
    ~ExitSeam() { vx::ProgramExit::setHandler({}); }
};

} // namespace

class TestImportDatabase : public QObject {
    Q_OBJECT
private slots:
    void orderNewThatCannotBeWrittenIsSaidOnce();
    void refusedRowRollsBackTheWholeFile();
    void lockedDatabaseKeepsTheFile();
    void databaseConditionsKeepTheFiles_data();
    void databaseConditionsKeepTheFiles();
    void missingDatabaseEndsProgramAndKeepsTheFile();
};

// An OrderNew that cannot be written (a folder of that name) is said once, with its cause;
// the orders are imported all the same.
void TestImportDatabase::orderNewThatCannotBeWrittenIsSaidOnce()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    // A folder standing where KDSResult/OrderNew would be written makes that write fail on each
    // tick.
    QVERIFY(QDir().mkpath(p.folder.file("KDSResult/OrderNew")));
    p.drop("a.txt", ExampleOrder, true);
    p.tick();
    p.drop("b.txt", ExampleOrder, true);
    p.tick();
    QCOMPARE(p.orderIds().size(), 2);
    // Both ticks fail to write OrderNew, yet only one message is shown; the sound still plays once
    // per tick.
    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY2(messages.shown[0].text.contains("OrderNew cannot be written ("), qPrintable(messages.shown[0].text));
    QCOMPARE(sound.played.size(), 2);
}

void TestImportDatabase::refusedRowRollsBackTheWholeFile()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    // SQLite trigger aborting the insert of any item named Poison, the second of a.txt's three
    // lines.
    p.db.execute("CREATE TRIGGER refuse BEFORE INSERT ON tblOrderItems WHEN NEW.Description = 'Poison' "
                 "BEGIN SELECT RAISE(ABORT, 'no poison'); END");
    p.drop("a.txt", {orderLine("Burger", "1", "0", "1", "A"), orderLine("Poison", "1", "0", "2", "A"),
                     orderLine("Chips", "1", "0", "3", "A")});
    p.drop("b.txt", {orderLine("Tea", "1", "0", "4", "B")});
    p.tick();

    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY2(messages.shown[0].text.startsWith("The order file \"a.txt\" was not imported: the kitchen database refused it ("),
             qPrintable(messages.shown[0].text));
    QVERIFY(messages.shown[0].text.contains("no poison"));
    QCOMPARE(p.failed(), QStringList{"a.txt"});
    QCOMPARE(p.pending(), QStringList());
    // Nothing of a.txt is stored; b.txt is.
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrder WHERE OrderNo = 'A'"), 0);
    // Burger went in before Poison was refused; its absence shows the file's rows are written in
    // one transaction that is rolled back whole.
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrderItems WHERE Description IN ('Burger', 'Chips')"), 0);
    // b.txt, in its own transaction, is stored in the same tick, and the single sound is for it.
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrder WHERE OrderNo = 'B'"), 1);
    QCOMPARE(sound.played.size(), 1);
}

void TestImportDatabase::lockedDatabaseKeepsTheFile()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    // A second connection with an open transaction is what the test relies on to make the
    // station's writes end in "database is locked".
    vx::db::Connection other;   // another station in the middle of a write
    other.openFile(p.dbPath);
    other.beginTrans();
    p.drop("a.txt", {orderLine("Tea", "1", "0", "1", "A")});
    p.drop("b.txt", {orderLine("Pie", "1", "0", "2", "B")});
    p.tick();

    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY2(messages.shown[0].text.startsWith("The order files could not be saved in the kitchen database: "
                                               "database is locked\r\nThey are kept and imported as soon as the "
                                               "database can be written."),
             qPrintable(messages.shown[0].text));
    // Unlike a refused row, a locked database is not the files' fault: both stay waiting, none
    // goes to Failed, and the timer keeps polling.
    QCOMPARE(p.pending(), (QStringList{"a.txt", "b.txt"}));
    QVERIFY(!p.orderNewRaised());
    QVERIFY(sound.played.isEmpty());
    QVERIFY(p.form->Timer1.isActive());

    // Still locked: no second message.
    p.tick();
    QCOMPARE(int(messages.shown.size()), 1);

    other.rollbackTrans();
    p.tick();
    // The import after the lock goes away brings no further message; both files go in on one tick
    // with a single sound.
    QCOMPARE(int(messages.shown.size()), 1);
    QCOMPARE(p.pending(), QStringList());
    QCOMPARE(p.orderIds().size(), 2);
    QVERIFY(p.orderNewRaised());
    QCOMPARE(sound.played.size(), 1);
}

void TestImportDatabase::databaseConditionsKeepTheFiles_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("cause");   // in the message
    QTest::newRow("disk full") << "full" << "database or disk is full";
    QTest::newRow("read-only disk") << "read-only" << "attempt to write a readonly database";
}

// The kitchen database on a full or read-only disk (Posdata a file system of its own): the
// orders are not the files' fault, so every file is kept (claimed or waiting), one message
// says why, and all are imported once the database can be written again.
void TestImportDatabase::databaseConditionsKeepTheFiles()
{
    QFETCH(QString, condition);
    QFETCH(QString, cause);
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    // The station's database is closed before a small file system is mounted over Posdata, and is
    // then made anew on it.
    p.db.close();
    vx::test::SmallDisk disk(1024 * 1024, p.folder.file("Posdata"));
    // Where the small disk cannot be mounted the case is skipped, with disk.why() as the reason.
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    p.folder.createDatabase("Posdata/KDS.mdb", "KDS");
    p.db.openFile(p.dbPath);
    // Thirty files, 01.txt to 30.txt, each with its own order number, so the counts below tell
    // every one apart.
    for (int n = 1; n <= 30; ++n)
        p.drop(QStringLiteral("%1.txt").arg(n, 2, 10, QLatin1Char('0')), {orderLine("Tea", "1", "0", "1", QString::number(n))});
    p.db.close();
    if (condition == "full")
        disk.fill();
    else
        QVERIFY(disk.setReadOnly(true));

    // Three ticks against the full or read-only disk yield exactly one message, compared as the
    // whole list of texts.
    for (int tick = 0; tick < 3; ++tick)
        p.tick();
    QCOMPARE(messages.texts(), QStringList{"The order files could not be saved in the kitchen database: " + cause
                                           + "\r\nThey are kept and imported as soon as the database can be written."});
    QCOMPARE(messages.shown[0].title, QString("Order File Error"));
    QVERIFY(p.failed().isEmpty());
    const QStringList claimed = QDir(p.form->inbox->workingFolder()).entryList(QDir::Files);
    // The files may be split between claimed (in the working folder) and still waiting; only their
    // sum of 30 is fixed.
    QCOMPARE(claimed.size() + p.pending().size(), 30);
    QVERIFY(!p.orderNewRaised());
    QVERIFY(sound.played.isEmpty());

    if (condition == "full")
        disk.freeSpace();
    else
        QVERIFY(disk.setReadOnly(false));
    // One tick after the disk can be written again imports all 30, leaves one import record each
    // and empties the working folder.
    p.tick();
    p.db.openFile(p.dbPath);
    QCOMPARE(p.orderIds().size(), 30);
    QCOMPARE(p.count("SELECT COUNT(DISTINCT OrderNo) FROM tblOrder"), 30);
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblImportedFile"), 30);
    QCOMPARE(p.pending(), QStringList());
    QVERIFY(QDir(p.form->inbox->workingFolder()).entryList(QDir::Files).isEmpty());
    QVERIFY(p.failed().isEmpty());
    // No message about the recovery: the count is still the earlier one.
    QCOMPARE(messages.shown.size(), size_t(1));
    QVERIFY(p.orderNewRaised());
    p.db.close();
}

void TestImportDatabase::missingDatabaseEndsProgramAndKeepsTheFile()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    ExitSeam exitSeam;
    p.db.close();
    // The database file is removed while the station runs.
    QVERIFY(QFile::remove(p.dbPath));
    p.drop("a.txt", ExampleOrder);
    // The tick ends the program; ExitSeam turns that into the exception checked here.
    QVERIFY_THROWS_EXCEPTION(vx::ProgramEnded, p.tick());
    QCOMPARE(int(messages.shown.size()), 1);
    QCOMPARE(messages.shown[0].title, QString("No Connection to the server"));
    // The order file stays waiting rather than going to Failed, and the timer is left running.
    QCOMPARE(p.pending(), QStringList{"a.txt"});
    QVERIFY(p.failed().isEmpty());
    QVERIFY(p.form->Timer1.isActive());
    QVERIFY(sound.played.isEmpty());
}

QTEST_MAIN(TestImportDatabase)
#include "test_import_database.moc"
