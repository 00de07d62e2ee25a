// The eight-panel order screen's import of order files from the program folder.
#include <QtTest>

#include "form2_fixture.h"

#include <QDir>
#include <QFile>

using form2test::Station;
using kds::Form2;

namespace {

// One line of an order file: 16 fields, the header fields table 12, cashier C07, an empty
// customer, transaction 1045 and order number 77.
QString orderLine(const QString &description, const QString &qty, const QString &type)
{
    // The first four fields (description, quantity, an empty field, item type) form the line. The
    // header values come from the first line of the file, which must have at least 12 fields (see
    // badFiles).
    return QStringList{description, qty, "", type, "12", "C07", "", "1045", "", "", "", "77", "", "", "", "501"}.join(',');
}

// The order files of the import tests: dropped into the program folder's KDSOrders.
struct Files {
    // Holds the station by reference, so a Files object must not outlive its Station.
    explicit Files(Station &s) : st(s) {}
    Station &st;
    QString orders = QStringLiteral("KDSorders");   // as CheckForDtabase spells it

    // Unless old is false, the file's modification time is set an hour back before the next tick.
    void drop(const QString &name, const QStringList &lines, bool old = true) const
    {
        st.folder.writeLines(orders + "/" + name, lines);
        if (old)
            age(orders + "/" + name);
    }
    void dropBytes(const QString &name, const QByteArray &bytes) const
    {
        st.folder.writeBytes(orders + "/" + name, bytes);
        age(orders + "/" + name);
    }
    // QFile::setFileTime needs the file to be open, hence the ReadWrite open. The QVERIFY macros
    // return from this helper only, not from the test that calls it.
    void age(const QString &relative) const
    {
        QFile f(st.folder.file(relative));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    // Lists only files, sorted by name, so the Failed subfolder is never counted as pending.
    QStringList pending() const { return QDir(st.folder.file(orders)).entryList(QDir::Files, QDir::Name); }
    QStringList failed() const { return QDir(st.folder.file(orders + "/Failed")).entryList(QDir::Files, QDir::Name); }
};

} // namespace

class TestForm2Import : public QObject {
    Q_OBJECT
private slots:
    void importStoresTheFileAsWritten();
    void importReadsTheProgramFolder();
    void badFiles_data();
    void badFiles();
    void importWaitsForTheWriterAndIsRecorded();
    void refusedRowRollsBackTheWholeFile();
    void lockedDatabaseKeepsTheFiles();
    void missingDatabaseEndsTheProgramAndRestoresTheTimer();
};

// Of the eight written lines, the three blank ones are skipped: "", " \t" and the trailing "".
// This leaves five lines. " 3 " is read as 3, and the empty quantity of Cola becomes 1. REFUND
// keeps 1.5. The second file makes the second order, for two in all.
void TestForm2Import::importStoresTheFileAsWritten()
{
    Station st;
    Files files(st);
    Form2 &f = st.load();
    // An empty quantity is one piece; a blank line is no line.
    files.drop("order1.txt", {orderLine("Burger", "2", "0"), "No salt,1,,1", "", "REFUND,1.5,,0", " \t",
                              orderLine("Chips", " 3 ", "0"), "Cola,,,0", ""});
    // Any name is an order file here, the other screen's completion signal too.
    files.drop("OrderCompleted", {orderLine("Tea", "1", "0")});

    f.Timer1_Timer();
    QVERIFY(st.messages.shown.empty());
    QCOMPARE(files.pending(), QStringList());
    // The timer is still running after a successful tick.
    QVERIFY(f.Timer1.isActive());
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrder"), 2);
    vx::db::Recordset orders = st.db.query(
        "SELECT * FROM tblOrder WHERE ID = (SELECT OrderID FROM tblOrderItems WHERE Description = 'Burger')");
    const int id = int(orders.integer("ID"));
    QCOMPARE(orders.text("TableNo"), QString("12"));
    QCOMPARE(orders.text("Cashier"), QString("C07"));
    // An empty customer field is stored as an empty string, not as NULL.
    QCOMPARE(orders.value("CustName"), QVariant(QString()));
    QCOMPARE(orders.text("TransNo"), QString("1045"));
    QCOMPARE(orders.text("OrderNo"), QString("77"));
    // TimeOrder carries the fixture's fixed time.
    QCOMPARE(orders.text("TimeOrder"), form2test::FixedTime);
    QCOMPARE(orders.text("sDate"), QString("2024-05-17"));
    QCOMPARE(orders.integer("Viewed"), 0);
    QCOMPARE(st.lines(id, "Description"), (QVariantList{"Burger", "No salt", "REFUND", "Chips", "Cola"}));
    QCOMPARE(st.lines(id, "Qty"), (QVariantList{2.0, 1.0, 1.5, 3.0, 1.0}));
    QCOMPARE(st.lines(id, "ItemType"), (QVariantList{0, 1, 0, 0, 0}));
    // No line number and no item id on this screen.
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrderItems WHERE LineID IS NOT NULL OR itemid IS NOT NULL"), 0);
    QCOMPARE(st.listIds().size(), 2);
    // No signal for another station.
    QVERIFY(QDir(st.folder.file("KDSResult")).entryList(QDir::Files).isEmpty());
}

// KdsPath points at Shared. The import still reads the program folder's KDSorders and leaves
// Shared/KDSOrders alone, but it writes into the database under Shared/Posdata instead of the
// station's own database.
void TestForm2Import::importReadsTheProgramFolder()
{
    Station st;
    Files files(st);
    // The kitchen database and exchange folders lie elsewhere.
    const QString otherDb = st.folder.createDatabase("Shared/Posdata/KDS.mdb", "KDS");
    st.state.KdsPath = st.folder.file("Shared");
    Form2 &f = st.load();
    st.folder.writeLines("Shared/KDSOrders/shared.txt", {orderLine("Pie", "1", "0")});
    files.drop("local.txt", {orderLine("Tea", "1", "0")});

    f.Timer1_Timer();
    QCOMPARE(files.pending(), QStringList());
    QVERIFY(st.folder.exists("Shared/KDSOrders/shared.txt"));
    vx::db::Connection other;
    other.openFile(otherDb);
    QCOMPARE(other.query("SELECT Description FROM tblOrderItems").text("Description"), QString("Tea"));
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrder"), 0);
}

void TestForm2Import::badFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    const QByteArray good = orderLine("Burger", "1", "0").toLatin1() + "\r\n";
    QTest::newRow("empty file") << QByteArray() << "the file is empty";
    // Counting commas gives 11 fields, one fewer than the header needs.
    QTest::newRow("short first line") << QByteArray("Burger,1,,0,12,C07,,1045,,,\r\n")
                                      << "its first line has 11 fields, the order header needs at least 12";
    // "Chips,1," splits into 3 fields.
    QTest::newRow("line without item type") << good + "Chips,1,\r\n"
                                            << "order file \"bad.txt\", line 2 has 3 fields; a line needs at least 4";
    QTest::newRow("quantity with text") << good + "Chips,2x,,0\r\n"
                                        << "order file \"bad.txt\", line 2: the quantity \"2x\" is not a number";
    QTest::newRow("item type not a number") << good + "Chips,1,,a\r\n"
                                            << "order file \"bad.txt\", line 2: the item type \"a\" is not a whole number";
}

// One bad file and one good file arrive together. The bad file is moved to Failed byte for byte
// and reported in one "Order File Error" box. The good file is still imported.
void TestForm2Import::badFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    Station st;
    Files files(st);
    Form2 &f = st.load();
    files.dropBytes("bad.txt", bytes);
    files.drop("good.txt", {orderLine("Tea", "1", "0")});

    f.Timer1_Timer();
    QCOMPARE(int(st.messages.shown.size()), 1);
    const vx::ShownMessage &m = st.messages.shown[0];
    QVERIFY2(m.text.startsWith("The order file \"bad.txt\" was not imported: " + reason), qPrintable(m.text));
    QVERIFY(m.text.contains("It has been moved to the folder "));
    QCOMPARE(m.title, QString("Order File Error"));
    QCOMPARE(files.failed(), QStringList{"bad.txt"});
    QCOMPARE(st.folder.readBytes(files.orders + "/Failed/bad.txt"), bytes);   // kept as it came
    QCOMPARE(files.pending(), QStringList());
    // Nothing of the bad file is stored; the good one is.
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrder"), 1);
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrderItems WHERE Description = 'Tea'"), 1);
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrderItems"), 1);
    QVERIFY(f.Timer1.isActive());

    // Reported once: the next tick finds nothing.
    f.Timer1_Timer();
    QCOMPARE(int(st.messages.shown.size()), 1);
}

// The same inbox as the ten-panel screen: a file is taken once its writer closed it, and the
// import is recorded with its rows.
void TestForm2Import::importWaitsForTheWriterAndIsRecorded()
{
    Station st;
    Files files(st);
    Form2 &f = st.load();
    QFile pos(st.folder.file(files.orders + "/slow.txt"));
    QVERIFY(pos.open(QIODevice::WriteOnly));
    pos.write(orderLine("Burger", "1", "0").toLatin1() + "\r\n");
    pos.flush();
    f.Timer1_Timer();
    QTest::qWait(400);
    f.Timer1_Timer();
    QCOMPARE(files.pending(), QStringList{"slow.txt"});
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrder"), 0);

    pos.write("Chips,1,,0\r\n");
    pos.close();
    f.Timer1_Timer();
    QVERIFY(st.messages.shown.empty());
    QCOMPARE(files.pending(), QStringList());
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrderItems"), 2);
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblImportedFile WHERE FileName = 'slow.txt'"), 1);
    QVERIFY(QDir(f.inbox->workingFolder()).entryList(QDir::Files).isEmpty());
}

// The trigger aborts the insert of the second line, "Poison". The whole file is then rolled back,
// including Burger, and moved to Failed. The reason from the database is quoted in the message.
void TestForm2Import::refusedRowRollsBackTheWholeFile()
{
    Station st;
    Files files(st);
    Form2 &f = st.load();
    st.db.execute("CREATE TRIGGER refuse BEFORE INSERT ON tblOrderItems WHEN NEW.Description = 'Poison' "
                  "BEGIN SELECT RAISE(ABORT, 'no poison'); END");
    files.drop("a.txt", {orderLine("Burger", "1", "0"), "Poison,1,,0", "Chips,1,,0"});

    f.Timer1_Timer();
    QCOMPARE(int(st.messages.shown.size()), 1);
    QVERIFY2(st.messages.shown[0].text.startsWith(
                 "The order file \"a.txt\" was not imported: the kitchen database refused it ("),
             qPrintable(st.messages.shown[0].text));
    QVERIFY(st.messages.shown[0].text.contains("no poison"));
    QCOMPARE(files.failed(), QStringList{"a.txt"});
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrder"), 0);
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrderItems"), 0);
    QVERIFY(f.Timer1.isActive());
}

// Another connection's open transaction blocks the write. Both files stay pending and one message
// covers them, without anything going to Failed. After that transaction is rolled back, the next
// tick imports both files and shows no new message.
void TestForm2Import::lockedDatabaseKeepsTheFiles()
{
    Station st;
    Files files(st);
    Form2 &f = st.load();
    vx::db::Connection other;   // another station in the middle of a write
    other.openFile(st.dbPath);
    other.beginTrans();
    files.drop("a.txt", {orderLine("Tea", "1", "0")});
    files.drop("b.txt", {orderLine("Pie", "1", "0")});

    f.Timer1_Timer();
    QCOMPARE(int(st.messages.shown.size()), 1);
    QVERIFY2(st.messages.shown[0].text.startsWith("The order files could not be saved in the kitchen database: "),
             qPrintable(st.messages.shown[0].text));
    QCOMPARE(files.pending(), (QStringList{"a.txt", "b.txt"}));
    QVERIFY(files.failed().isEmpty());
    QVERIFY(f.Timer1.isActive());

    other.rollbackTrans();
    f.Timer1_Timer();
    QCOMPARE(int(st.messages.shown.size()), 1);
    QCOMPARE(files.pending(), QStringList());
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrder"), 2);
}

// With the database file removed, the tick shows "No Connection to the server" and ends the
// program. ExitSeam makes that end arrive as vx::ProgramEnded, which is thrown out of
// Timer1_Timer. The file stays pending and the timer is running again.
void TestForm2Import::missingDatabaseEndsTheProgramAndRestoresTheTimer()
{
    Station st;
    Files files(st);
    Form2 &f = st.load();
    form2test::ExitSeam exitSeam;
    st.db.close();
    QVERIFY(QFile::remove(st.dbPath));
    files.drop("a.txt", {orderLine("Tea", "1", "0")});

    QVERIFY_THROWS_EXCEPTION(vx::ProgramEnded, f.Timer1_Timer());
    QCOMPARE(int(st.messages.shown.size()), 1);
    QCOMPARE(st.messages.shown[0].title, QString("No Connection to the server"));
    QCOMPARE(files.pending(), QStringList{"a.txt"});
    QVERIFY(f.Timer1.isActive());
}

QTEST_MAIN(TestForm2Import)
#include "test_form2_import.moc"
