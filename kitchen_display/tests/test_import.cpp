// The picking station's import of order files, tick by tick, on a real folder and database.
#include <QtTest>

#include "screen_fixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vx/clock.h>
#include <vx/importrecord.h>
#include <vx/programlock.h>
#include <vx/messages.h>
#include <vx/programexit.h>
#include <vx/screenshot.h>
#include <vx/twips.h>
#include <vx/smalldisk.h>
#include <vx/sound.h>

using kdstest::Screen;

namespace {

QString orderLine(const QString &description, const QString &qty, const QString &type, const QString &itemId,
                  const QString &orderNo = "77", const QString &customer = "")
{
    return QStringList{description, qty, "", type, "12", "C07", customer, "1045", "", "", "", orderNo, "", "", "", itemId}
        .join(',');
}

const QStringList ExampleOrder{orderLine("Burger", "2", "0", "501"), orderLine("Chips", "", "0", "502"),
                               orderLine("No salt", "1", "1", "")};

kdstest::Line item(const QString &description)
{
    return kdstest::Line{description, 0, false, QString()};
}

// Counts the alert sounds played.
struct SoundCounter {
    QList<QByteArray> played;
    SoundCounter()
    {
        vx::sound::setPlayHook([this](const QByteArray &image) {
            played << image;
            return true;
        });
    }
    ~SoundCounter() { vx::sound::setPlayHook({}); }
};

struct ExitSeam {
    ExitSeam() { vx::ProgramExit::setHandler([](int code) { throw vx::ProgramEnded(code); }); }
    ~ExitSeam() { vx::ProgramExit::setHandler({}); }
};

// A picking station with its helpers for order files.
struct PickingStation : Screen {
    PickingStation() : Screen(Screen::Picking) { form->alertSound = "RIFF-alert"; }

    // KDSOrders as the station spells it, relative to the program folder.
    const QString orders = QDir(folder.path()).relativeFilePath(state.ordersFolder());

    void drop(const QString &name, const QStringList &lines, bool old = false) const
    {
        folder.writeLines(orders + "/" + name, lines);
        if (old)
            backdate(orders + "/" + name);
    }
    void dropBytes(const QString &name, const QByteArray &bytes) const
    {
        folder.writeBytes(orders + "/" + name, bytes);
        backdate(orders + "/" + name);
    }
    // Makes a file look written long ago (not one the POS is still writing).
    void backdate(const QString &relative) const
    {
        QFile f(folder.file(relative));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    QStringList pending() const { return QDir(folder.file(orders)).entryList(QDir::Files, QDir::Name); }
    QStringList failed() const { return QDir(folder.file(orders + "/Failed")).entryList(QDir::Files, QDir::Name); }
    int count(const QString &sql, const QVariantList &params = {})
    {
        return db.query(sql, params).value(0).toInt();
    }
    QList<int> orderIds()
    {
        QList<int> ids;
        vx::db::Recordset rs = db.query("SELECT ID FROM tblOrder ORDER BY ID");
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            ids << int(rs.integer("ID"));
        return ids;
    }
    bool orderNewRaised() const { return signalExists("KDSResult/OrderNew"); }
    void tick() { form->checkFornewOrders(); }
};

} // namespace

class TestImport : public QObject {
    Q_OBJECT
private slots:
    void emptyFolderDoesNothing();
    void exampleOrderIsStoredAsWritten();
    void twoFilesOneTickOneSignalOneSound();
    void timerTickRunsTheImport();
    void quotesAndBlanksAreStoredAsWritten();
    void fieldErrorsAreReportedAndTheRowsSaved();
    void blankLinesAreNoOrderLines_data();
    void blankLinesAreNoOrderLines();
    void refunds_data();
    void refunds();
    void orderCompletedBesideOrderFiles();
    void orderCompletedAloneRaisesNothing();
    void orderCompletedInOtherCaseIsAnOrderFile();
    void badFiles_data();
    void badFiles();
    void failedNameClashGetsUniqueName();
    void slowWriterIsImportedWhole();
    void unusableEntriesGoToFailed_data();
    void unusableEntriesGoToFailed();
    void oneMessagePerBadFile();
    void claimedFilesAreFinished_data();
    void claimedFilesAreFinished();
    void recordTableIsMadeAndPruned();
    void claimsLeftOverOutliveThePrune();
    void foldersRemovedUnderTheStation_data();
    void foldersRemovedUnderTheStation();
    void overflowingQuantityIsReported();
    void orderNewThatCannotBeWrittenIsSaidOnce();
    void stallIsNamedAboveTheBar();
    void claimsOfStoppedStationsAreAdopted_data();
    void claimsOfStoppedStationsAreAdopted();
    void longNamesAreClaimedWhole();
    void refusedRowRollsBackTheWholeFile();
    void lockedDatabaseKeepsTheFile();
    void databaseConditionsKeepTheFiles_data();
    void databaseConditionsKeepTheFiles();
    void missingDatabaseEndsProgramAndKeepsTheFile();
    void soundImage_data();
    void soundImage();
    void missingSoundFileImportsSilently();
    void screenAfterImport();
};

void TestImport::emptyFolderDoesNothing()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    p.folder.writeLines("KDSResult/OrderNew", {}); // another station's signal: not the picking tick's business
    QDir().mkpath(p.folder.file(p.orders + "/Failed"));  // a folder is not an order file
    p.form->Timer1.start();
    p.tick();
    QVERIFY(p.form->Timer1.isActive());
    QVERIFY(sound.played.isEmpty());
    QVERIFY(p.form->cmdNew->isHidden());
    QVERIFY(messages.shown.empty());
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrder"), 0);
    QVERIFY(p.signalExists("KDSResult/OrderNew"));
}

void TestImport::exampleOrderIsStoredAsWritten()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    p.drop("77.txt", ExampleOrder);
    p.tick();

    QVERIFY(messages.shown.empty());
    QCOMPARE(p.pending(), QStringList());
    const QList<int> ids = p.orderIds();
    QCOMPARE(ids.size(), 1);
    const int id = ids[0];
    QCOMPARE(p.order(id, "TableNo").toString(), QString("12"));
    QCOMPARE(p.order(id, "Cashier").toString(), QString("C07"));
    QCOMPARE(p.order(id, "CustName").toString(), QString(""));
    QVERIFY(!p.order(id, "CustName").isNull());
    QCOMPARE(p.order(id, "TransNo").toString(), QString("1045"));
    QCOMPARE(p.order(id, "OrderNo").toString(), QString("77"));
    QCOMPARE(p.order(id, "TimeOrder").toString(), kdstest::FixedTime);
    QCOMPARE(p.order(id, "sDate").toString(), QString("2024-05-17"));
    QCOMPARE(p.order(id, "Viewed").toInt(), 0);
    QCOMPARE(p.order(id, "Picked").toInt(), 0);
    QCOMPARE(p.order(id, "Completed").toInt(), 0);
    QVERIFY(p.order(id, "DeliveryCo").isNull());
    QVERIFY(p.order(id, "ViewedTime").isNull());

    QCOMPARE(p.lines(id, "Description"), (QVariantList{"Burger", "Chips", "No salt"}));
    QCOMPARE(p.lines(id, "LineID"), (QVariantList{1, 2, 3}));
    QCOMPARE(p.lines(id, "Qty"), (QVariantList{2.0, 1.0, 1.0}));
    QCOMPARE(p.lines(id, "ItemType"), (QVariantList{0, 0, 1}));
    QCOMPARE(p.lines(id, "itemid"), (QVariantList{501, 502, 0}));
    QCOMPARE(p.lines(id, "Picked"), (QVariantList{0, 0, 0}));
    QCOMPARE(p.lines(id, "Complete"), (QVariantList{0, 0, 0}));

    QCOMPARE(p.form->currentOrderId, id);
    QCOMPARE(p.form->Grid0->rows(), 2);
    QCOMPARE(p.form->Grid0->cellText(1, 0), QString::number(id));
    QCOMPARE(p.form->Grid0->cellText(1, 2), QString("77"));
}

void TestImport::twoFilesOneTickOneSignalOneSound()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    p.drop("b.txt", {orderLine("Pie", "1", "0", "1", "B")});
    p.drop("a.txt", {orderLine("Tea", "1", "0", "2", "A"), orderLine("Milk", "1", "1", "3", "A")});
    p.tick();

    QVERIFY(messages.shown.empty());
    QCOMPARE(p.pending(), QStringList());
    const QList<int> ids = p.orderIds();
    QCOMPARE(ids.size(), 2);
    // Imported in name order.
    QCOMPARE(p.order(ids[0], "OrderNo").toString(), QString("A"));
    QCOMPARE(p.order(ids[1], "OrderNo").toString(), QString("B"));
    QCOMPARE(p.lines(ids[0], "Description"), (QVariantList{"Tea", "Milk"}));
    QCOMPARE(p.lines(ids[1], "Description"), (QVariantList{"Pie"}));

    QVERIFY(p.orderNewRaised());
    QCOMPARE(p.folder.readBytes("KDSResult/OrderNew"), QByteArray());
    QCOMPARE(sound.played, (QList<QByteArray>{"RIFF-alert"}));
    QVERIFY(!p.form->cmdNew->isHidden());
    QVERIFY(p.form->Timer1.isActive());
    QCOMPARE(p.form->Grid0->rows(), 3);
}

void TestImport::timerTickRunsTheImport()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    p.drop("1.txt", ExampleOrder);
    p.form->Timer1.setInterval(10);
    p.form->Timer1.start();
    QTRY_VERIFY(p.orderNewRaised());
    QTRY_COMPARE(sound.played.size(), 1);
    QCOMPARE(p.orderIds().size(), 1);
    QVERIFY(p.form->Timer1.isActive());
    p.form->Timer1.stop();
}

void TestImport::quotesAndBlanksAreStoredAsWritten()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    p.drop("q.txt", {QStringList{"Dave's \"Big\" Burger", "1", "", "0", " T'1 ", "O'Neil", "Mrs O'Brien; DROP TABLE tblOrder",
                                 "10'45", "", "", "", "7'7", "", "", "", "9"}
                         .join(','),
                     QString::fromUtf8("Crème brûlée €4,1,,0,,,,,,,,,,,,10")});   // written as Windows-1252
    p.tick();
    QVERIFY(messages.shown.empty());
    const int id = p.orderIds().value(0);
    QCOMPARE(p.order(id, "TableNo").toString(), QString(" T'1 "));
    QCOMPARE(p.order(id, "Cashier").toString(), QString("O'Neil"));
    QCOMPARE(p.order(id, "CustName").toString(), QString("Mrs O'Brien; DROP TABLE tblOrder"));
    QCOMPARE(p.order(id, "TransNo").toString(), QString("10'45"));
    QCOMPARE(p.order(id, "OrderNo").toString(), QString("7'7"));
    QCOMPARE(p.lines(id, "Description"), (QVariantList{"Dave's \"Big\" Burger", QString::fromUtf8("Crème brûlée €4")}));
}

void TestImport::fieldErrorsAreReportedAndTheRowsSaved()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    // Line 2 has 15 fields, line 3 only one, line 4 has a text item id.
    p.drop("e.txt", {orderLine("Burger", "2", "0", "501"), "Pie,3,,0,12,C07,,1045,,,,77,,,", "Salt",
                     orderLine("Tea", "1", "0", "tea")});
    p.tick();

    // One message for the file: its first problem, and how many more there are.
    QCOMPARE(messages.texts(),
             QStringList{"Error order file \"e.txt\", line 2 has no field 15 (item id) (and 6 more in this file)"});
    QCOMPARE(messages.shown[0].buttons, vx::MsgButtons::Ok);

    // Every line still gives its row; the whole order is there.
    const int id = p.orderIds().value(0);
    QCOMPARE(p.lines(id, "LineID"), (QVariantList{1, 2, 3, 4}));
    const QVariantList itemIds = p.lines(id, "itemid");
    QCOMPARE(itemIds[0], QVariant(501));
    QVERIFY(itemIds[1].isNull());
    QVERIFY(itemIds[2].isNull());
    QVERIFY(itemIds[3].isNull());
    QCOMPARE(p.lines(id, "Description")[2], QVariant("Salt"));
    QCOMPARE(p.lines(id, "Qty")[2], QVariant(1.0));
    QCOMPARE(p.lines(id, "ItemType")[2], QVariant(0));
    QCOMPARE(p.lines(id, "Qty")[1], QVariant(3.0));
    QCOMPARE(p.pending(), QStringList());
    QCOMPARE(sound.played.size(), 1);
}

void TestImport::blankLinesAreNoOrderLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QVariantList>("descriptions");
    const QByteArray burger = orderLine("Burger", "2", "0", "501").toLatin1();
    const QByteArray chips = orderLine("Chips", "", "0", "502").toLatin1();
    QTest::newRow("between lines") << burger + "\r\n\r\n" + chips + "\r\n" << QVariantList{"Burger", "Chips"};
    QTest::newRow("before the first line") << "\r\n \r\n" + chips + "\r\n" + burger << QVariantList{"Chips", "Burger"};
    QTest::newRow("blanks and tabs only") << burger + "\n \t \n\t\r" + chips + "\r\n  \r\n" << QVariantList{"Burger", "Chips"};
    QTest::newRow("one line and a megabyte of line ends")
        << burger + QByteArray("\r\n").repeated(500 * 1024) << QVariantList{"Burger"};
}

// A blank line is no order line: it gives no row and no message, and the lines are numbered
// without it.
void TestImport::blankLinesAreNoOrderLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QVariantList, descriptions);
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    p.dropBytes("b.txt", bytes);
    p.tick();
    QVERIFY2(messages.shown.empty(), qPrintable(messages.texts().join('\n')));
    const int id = p.orderIds().value(0);
    QCOMPARE(p.lines(id, "Description"), descriptions);
    QVariantList numbers;
    for (int n = 1; n <= descriptions.size(); ++n)
        numbers << n;
    QCOMPARE(p.lines(id, "LineID"), numbers);
    QCOMPARE(p.pending(), QStringList());
}

void TestImport::refunds_data()
{
    QTest::addColumn<QString>("existingOrderNo");   // an order already stored
    QTest::addColumn<bool>("existingCompleted");
    QTest::addColumn<QString>("refundOrderNo");      // field 11 of the refund file
    QTest::addColumn<bool>("appended");

    QTest::newRow("matches an open order") << "77" << false << "77" << true;
    QTest::newRow("matches a completed order") << "77" << true << "77" << true;
    QTest::newRow("matches no order") << "77" << false << "78" << false;
    QTest::newRow("quote in the order number") << "A'7" << false << "A'7" << true;
    QTest::newRow("order number in other letter case") << "a12" << false << "A12" << true;
    QTest::newRow("no order number refunds nothing") << "" << false << "" << false;
}

void TestImport::refunds()
{
    QFETCH(QString, existingOrderNo);
    QFETCH(bool, existingCompleted);
    QFETCH(QString, refundOrderNo);
    QFETCH(bool, appended);

    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    const int original = p.addOrder(existingOrderNo, {item("Burger"), item("Chips")});
    if (existingCompleted)
        p.db.execute("UPDATE tblOrder SET Completed = ?, Picked = ? WHERE ID = ?", {true, true, original});

    p.drop("r.txt", {orderLine("refund", "", "0", "", refundOrderNo), orderLine("Burger", "-1", "0", "501", refundOrderNo),
                     orderLine("No salt", "", "", "", refundOrderNo)});
    p.tick();
    QVERIFY(messages.shown.empty());
    QCOMPARE(p.pending(), QStringList());

    // The refund is a new order with the refund's header and its lines numbered from 1.
    const QList<int> ids = p.orderIds();
    QCOMPARE(ids.size(), 2);
    const int refund = ids[1];
    QCOMPARE(p.order(refund, "OrderNo").toString(), refundOrderNo);
    QCOMPARE(p.lines(refund, "Description"), (QVariantList{"refund", "Burger", "No salt"}));
    QCOMPARE(p.lines(refund, "LineID"), (QVariantList{1, 2, 3}));
    const QVariantList qty = p.lines(refund, "Qty");
    QVERIFY(qty[0].isNull());               // the marker line has no quantity
    QCOMPARE(qty[1], QVariant(-1.0));
    QCOMPARE(qty[2], QVariant(1.0));
    QCOMPARE(p.lines(refund, "ItemType"), (QVariantList{0, 0, 0}));
    QCOMPARE(p.lines(refund, "itemid"), (QVariantList{0, 501, 0}));

    // The refunded order gets the same lines numbered from 0, texts as written.
    const QVariantList originalLines = p.lines(original, "Description");
    if (!appended) {
        QCOMPARE(originalLines, (QVariantList{"Burger", "Chips"}));
        return;
    }
    QCOMPARE(originalLines, (QVariantList{"Burger", "Chips", "refund", "Burger", "No salt"}));
    QCOMPARE(p.lines(original, "LineID").mid(2), (QVariantList{0, 1, 2}));
    const QVariantList copyQty = p.lines(original, "Qty").mid(2);
    QVERIFY(copyQty[0].isNull());
    QCOMPARE(copyQty[1], QVariant(-1.0));
    QVERIFY(copyQty[2].isNull());           // empty text: no default of 1
    const QVariantList copyType = p.lines(original, "ItemType").mid(2);
    QCOMPARE(copyType[0], QVariant(0));
    QVERIFY(copyType[2].isNull());          // empty text: no default of 0
    const QVariantList copyIds = p.lines(original, "itemid").mid(2);
    QVERIFY(copyIds[0].isNull());
    QCOMPARE(copyIds[1], QVariant(501));
    QVERIFY(copyIds[2].isNull());
}

void TestImport::orderCompletedBesideOrderFiles()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    const int done = p.addOrder("5", {item("Soup")});
    p.loadList();
    p.show(3, done);
    // The dispatch station completed it by override.
    p.db.execute("UPDATE tblOrder SET Completed = ?, Picked = ? WHERE ID = ?", {true, true, done});
    p.folder.writeLines(p.orders + "/OrderCompleted", {QString::number(done)});
    p.drop("A.txt", {orderLine("Tea", "1", "0", "1", "A")});   // listed before OrderCompleted
    p.drop("z.txt", {orderLine("Pie", "1", "0", "2", "Z")});   // listed after it
    p.tick();

    QVERIFY(messages.shown.empty());
    QCOMPARE(p.pending(), QStringList());
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrder WHERE OrderNo IN ('A', 'Z')"), 2);
    QCOMPARE(p.form->completedOrderIds, QStringList{QString::number(done)});
    QVERIFY(p.form->panel[3].Frame->isHidden());
    QVERIFY(p.orderNewRaised());
    QCOMPARE(sound.played.size(), 1);
    QVERIFY(!p.form->cmdNew->isHidden());
    // The rebuilt list holds the two new orders only.
    QCOMPARE(p.form->Grid0->rows(), 3);
    QVERIFY(p.form->Timer1.isActive());
}

void TestImport::orderCompletedAloneRaisesNothing()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    p.folder.writeLines(p.orders + "/OrderCompleted", {"12"});
    p.tick();
    QCOMPARE(p.pending(), QStringList());
    QVERIFY(!p.orderNewRaised());
    QVERIFY(sound.played.isEmpty());
    QVERIFY(p.form->cmdNew->isHidden());
    QVERIFY(messages.shown.empty());
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrder"), 0);
    QVERIFY(p.form->Timer1.isActive());
}

void TestImport::orderCompletedInOtherCaseIsAnOrderFile()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    p.drop("ordercompleted", {"12"}, true);
    p.tick();
    // Taken as an order file: one line of one field has no order header.
    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY(messages.shown[0].text.contains("\"ordercompleted\" was not imported"));
    QCOMPARE(p.failed(), QStringList{"ordercompleted"});
    QCOMPARE(p.pending(), QStringList());
    QVERIFY(!p.orderNewRaised());
    QVERIFY(sound.played.isEmpty());
}

void TestImport::badFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    QTest::newRow("empty file") << QByteArray() << "the file is empty";
    QTest::newRow("short first line") << QByteArray("Burger,2,,0,12\r\nChips,1,,0,12,C07,,1045,,,,77,,,,1\r\n")
                                      << "its first line has 5 fields, the order header needs at least 12";
    QTest::newRow("binary") << QByteArray("\x89PNG\x1a\x00\x01\x02", 8)
                            << "its first line has 1 fields, the order header needs at least 12";
}

void TestImport::badFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    p.dropBytes("bad.txt", bytes);
    p.drop("good.txt", ExampleOrder);   // listed after the bad file: imported in the same tick
    p.tick();

    QCOMPARE(int(messages.shown.size()), 1);
    const vx::ShownMessage &m = messages.shown[0];
    QCOMPARE(m.title, QString("Order File Error"));
    QCOMPARE(m.icon, vx::MsgIcon::Exclamation);
    QVERIFY2(m.text.startsWith("The order file \"bad.txt\" was not imported: " + reason + ".\r\n"), qPrintable(m.text));
    QVERIFY(m.text.contains("It has been moved to the folder "));
    QVERIFY(m.text.contains("Failed"));

    QCOMPARE(p.pending(), QStringList());
    QCOMPARE(p.failed(), QStringList{"bad.txt"});
    QCOMPARE(p.folder.readBytes(p.orders + "/Failed/bad.txt"), bytes);   // kept as it came
    QCOMPARE(p.orderIds().size(), 1);
    QVERIFY(p.orderNewRaised());
    QCOMPARE(sound.played.size(), 1);

    // Reported once: the next tick has nothing more to say.
    messages.clear();
    p.tick();
    QVERIFY(messages.shown.empty());
}

void TestImport::failedNameClashGetsUniqueName()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    p.folder.writeBytes(p.orders + "/Failed/bad.txt", "earlier");
    p.folder.writeBytes(p.orders + "/Failed/BAD (2).txt", "earlier too");
    p.dropBytes("bad.txt", "x");
    p.tick();
    QCOMPARE(int(messages.shown.size()), 1);
    QCOMPARE(p.failed(), (QStringList{"BAD (2).txt", "bad (3).txt", "bad.txt"}));
    QCOMPARE(p.folder.readBytes(p.orders + "/Failed/bad.txt"), QByteArray("earlier"));
    QCOMPARE(p.folder.readBytes(p.orders + "/Failed/bad (3).txt"), QByteArray("x"));
}

void TestImport::slowWriterIsImportedWhole()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    // The POS writes the first line, pauses over two ticks, then writes the rest.
    QFile pos(p.folder.file(p.orders + "/slow.txt"));
    QVERIFY(pos.open(QIODevice::WriteOnly));
    pos.write(orderLine("Burger", "2", "0", "1", "S").toLatin1() + "\r\n");
    pos.flush();
    p.drop("next.txt", ExampleOrder);
    p.tick();
    QTest::qWait(250);
    p.tick();
    QTest::qWait(250);
    p.tick();
    QCOMPARE(p.pending(), QStringList{"slow.txt"});
    QCOMPARE(p.orderIds().size(), 1);
    pos.write(orderLine("Chips", "1", "0", "2", "S").toLatin1() + "\r\n" + orderLine("Cola", "1", "0", "3", "S").toLatin1()
              + "\r\n");
    pos.close();
    p.tick();

    QVERIFY(messages.shown.empty());
    QCOMPARE(p.pending(), QStringList());
    const QList<int> ids = p.orderIds();
    QCOMPARE(ids.size(), 2);
    QCOMPARE(p.lines(ids[1], "Description"), (QVariantList{"Burger", "Chips", "Cola"}));
    QVERIFY(p.failed().isEmpty());
}

void TestImport::unusableEntriesGoToFailed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("failedName");   // as it lies in Failed
    QTest::addColumn<QString>("reason");

    QTest::newRow("symbolic link to /dev/zero") << "zero" << "zero.txt" << "it is not a regular file";
    QTest::newRow("symbolic link to an order file") << "link" << "link.txt" << "it is not a regular file";
    QTest::newRow("named pipe") << "fifo" << "pipe.txt" << "it is not a regular file";
    QTest::newRow("larger than 1 MB") << "big" << "big.txt" << "it is larger than 1048576 bytes";
    QTest::newRow("backslash in the name") << "backslash" << "a_b.txt" << "its name holds a \"\\\"";
    QTest::newRow("name not valid UTF-8") << "latin1" << QString::fromUtf8("caf\xef\xbf\xbd.txt").replace(QChar(0xfffd), '_')
                                          << "its name is not valid text";
}

void TestImport::unusableEntriesGoToFailed()
{
    QFETCH(QString, kind);
    QFETCH(QString, failedName);
    QFETCH(QString, reason);

    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    const QString folder = p.folder.file(p.orders);
    const QByteArray raw = QFile::encodeName(folder) + "/";
    if (kind == "zero") {
        QVERIFY(QFile::link("/dev/zero", folder + "/zero.txt"));
    } else if (kind == "link") {
        p.folder.writeLines("elsewhere.txt", ExampleOrder);
        QVERIFY(QFile::link(p.folder.file("elsewhere.txt"), folder + "/link.txt"));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(folder + "/pipe.txt").constData(), 0600), 0);
    } else if (kind == "big") {
        QByteArray bytes = (orderLine("Burger", "1", "0", "1") + "\r\n").toLatin1();
        p.dropBytes("big.txt", bytes.repeated(1024 * 1024 / bytes.size() + 1));
    } else {
        const QByteArray name = kind == "backslash" ? QByteArray("a\\b.txt") : QByteArray("caf\xe9.txt");
        const int fd = ::open((raw + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        const QByteArray bytes = (ExampleOrder.join("\r\n") + "\r\n").toLatin1();
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    }
    p.drop("good.txt", ExampleOrder);
    p.tick();

    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY2(messages.shown[0].text.contains("\" was not imported: " + reason + ".\r\nIt has been moved to the folder "),
             qPrintable(messages.shown[0].text));
    QCOMPARE(QDir(folder + "/Failed").entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList{failedName});
    QCOMPARE(p.pending(), QStringList());
    QCOMPARE(p.orderIds().size(), 1);   // the good file beside it
    if (kind == "link")
        QVERIFY(p.folder.exists("elsewhere.txt"));   // the link moved, not what it points at

    // Reported once, never retried.
    p.tick();
    QCOMPARE(int(messages.shown.size()), 1);
}

void TestImport::oneMessagePerBadFile()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    // 25 files that are no order (first line too short) and 25 orders whose every line lacks
    // fields (stored, with a problem on each line; the blank line is no line).
    for (int n = 0; n < 25; ++n) {
        p.drop(QStringLiteral("short%1.txt").arg(n, 2, 10, QLatin1Char('0')), {"Burger,2,,0", "Chips,1,,0", "Tea,1,,0"});
        p.drop(QStringLiteral("lacking%1.txt").arg(n, 2, 10, QLatin1Char('0')),
               {"Burger,2,,0,12,C07,,1045,,,,77", "Chips,1", "Tea", "", "Pie,1,,0"});
    }
    p.tick();

    QCOMPARE(int(messages.shown.size()), 50);
    QSet<QString> named;
    for (const QString &text : messages.texts()) {
        const qsizetype open = text.indexOf('"');
        named.insert(text.mid(open + 1, text.indexOf('"', open + 1) - open - 1));
    }
    QCOMPARE(named.size(), 50);   // each file once
    QCOMPARE(p.failed().size(), 25);
    QCOMPARE(p.orderIds().size(), 25);
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrderItems"), 25 * 4);
    QCOMPARE(p.pending(), QStringList());

    p.tick();
    QCOMPARE(int(messages.shown.size()), 50);
}

void TestImport::claimedFilesAreFinished_data()
{
    QTest::addColumn<bool>("recorded");
    QTest::newRow("recorded: only removed") << true;
    QTest::newRow("not recorded: imported") << false;
}

// What a station had claimed when it stopped is finished by its next poll.
void TestImport::claimedFilesAreFinished()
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

void TestImport::claimsOfStoppedStationsAreAdopted_data()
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
void TestImport::claimsOfStoppedStationsAreAdopted()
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
void TestImport::longNamesAreClaimedWhole()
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
void TestImport::recordTableIsMadeAndPruned()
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
void TestImport::claimsLeftOverOutliveThePrune()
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

void TestImport::foldersRemovedUnderTheStation_data()
{
    QTest::addColumn<QString>("removed");   // relative to KDSOrders
    QTest::newRow("the working folders") << "Working";
    QTest::newRow("KDSOrders") << "";
    QTest::newRow("KDSOrders made again empty") << "remade";
}

// A folder removed under a running station is made again; the next order files are imported
// at once and without a word.
void TestImport::foldersRemovedUnderTheStation()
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

// A quantity of "1e400": one message for the line, no infinity stored, the rest of the
// order imported.
void TestImport::overflowingQuantityIsReported()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    p.drop("a.txt", {orderLine("Burger", "1e400", "0", "501"), orderLine("Chips", "2", "0", "502")}, true);
    p.tick();
    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY2(messages.shown[0].text.contains("the quantity \"1e400\" is too large"), qPrintable(messages.shown[0].text));
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrderItems"), 2);
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrderItems WHERE Description = 'Burger' AND Qty IS NULL"), 1);
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrderItems WHERE Description = 'Chips' AND Qty = 2"), 1);
}

// An OrderNew that cannot be written (a folder of that name) is said once, with its cause;
// the orders are imported all the same.
void TestImport::orderNewThatCannotBeWrittenIsSaidOnce()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    QVERIFY(QDir().mkpath(p.folder.file("KDSResult/OrderNew")));
    p.drop("a.txt", ExampleOrder, true);
    p.tick();
    p.drop("b.txt", ExampleOrder, true);
    p.tick();
    QCOMPARE(p.orderIds().size(), 2);
    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY2(messages.shown[0].text.contains("OrderNew cannot be written ("), qPrintable(messages.shown[0].text));
    QCOMPARE(sound.played.size(), 2);
}

void TestImport::refusedRowRollsBackTheWholeFile()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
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
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrderItems WHERE Description IN ('Burger', 'Chips')"), 0);
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrder WHERE OrderNo = 'B'"), 1);
    QCOMPARE(sound.played.size(), 1);
}

void TestImport::lockedDatabaseKeepsTheFile()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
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
    QCOMPARE(p.pending(), (QStringList{"a.txt", "b.txt"}));
    QVERIFY(!p.orderNewRaised());
    QVERIFY(sound.played.isEmpty());
    QVERIFY(p.form->Timer1.isActive());

    // Still locked: no second message.
    p.tick();
    QCOMPARE(int(messages.shown.size()), 1);

    other.rollbackTrans();
    p.tick();
    QCOMPARE(int(messages.shown.size()), 1);
    QCOMPARE(p.pending(), QStringList());
    QCOMPARE(p.orderIds().size(), 2);
    QVERIFY(p.orderNewRaised());
    QCOMPARE(sound.played.size(), 1);
}

void TestImport::databaseConditionsKeepTheFiles_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("cause");   // in the message
    QTest::newRow("disk full") << "full" << "database or disk is full";
    QTest::newRow("read-only disk") << "read-only" << "attempt to write a readonly database";
}

// The kitchen database on a full or read-only disk (Posdata a file system of its own): the
// orders are not the files' fault, so every file is kept (claimed or waiting), one message
// says why, and all are imported once the database can be written again.
void TestImport::databaseConditionsKeepTheFiles()
{
    QFETCH(QString, condition);
    QFETCH(QString, cause);
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    p.db.close();
    vx::test::SmallDisk disk(1024 * 1024, p.folder.file("Posdata"));
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    p.folder.createDatabase("Posdata/KDS.mdb", "KDS");
    p.db.openFile(p.dbPath);
    for (int n = 1; n <= 30; ++n)
        p.drop(QStringLiteral("%1.txt").arg(n, 2, 10, QLatin1Char('0')), {orderLine("Tea", "1", "0", "1", QString::number(n))});
    p.db.close();
    if (condition == "full")
        disk.fill();
    else
        QVERIFY(disk.setReadOnly(true));

    for (int tick = 0; tick < 3; ++tick)
        p.tick();
    QCOMPARE(messages.texts(), QStringList{"The order files could not be saved in the kitchen database: " + cause
                                           + "\r\nThey are kept and imported as soon as the database can be written."});
    QCOMPARE(messages.shown[0].title, QString("Order File Error"));
    QVERIFY(p.failed().isEmpty());
    const QStringList claimed = QDir(p.form->inbox->workingFolder()).entryList(QDir::Files);
    QCOMPARE(claimed.size() + p.pending().size(), 30);
    QVERIFY(!p.orderNewRaised());
    QVERIFY(sound.played.isEmpty());

    if (condition == "full")
        disk.freeSpace();
    else
        QVERIFY(disk.setReadOnly(false));
    p.tick();
    p.db.openFile(p.dbPath);
    QCOMPARE(p.orderIds().size(), 30);
    QCOMPARE(p.count("SELECT COUNT(DISTINCT OrderNo) FROM tblOrder"), 30);
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblImportedFile"), 30);
    QCOMPARE(p.pending(), QStringList());
    QVERIFY(QDir(p.form->inbox->workingFolder()).entryList(QDir::Files).isEmpty());
    QVERIFY(p.failed().isEmpty());
    QCOMPARE(messages.shown.size(), size_t(1));
    QVERIFY(p.orderNewRaised());
    p.db.close();
}

void TestImport::missingDatabaseEndsProgramAndKeepsTheFile()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    ExitSeam exitSeam;
    p.db.close();
    QVERIFY(QFile::remove(p.dbPath));
    p.drop("a.txt", ExampleOrder);
    QVERIFY_THROWS_EXCEPTION(vx::ProgramEnded, p.tick());
    QCOMPARE(int(messages.shown.size()), 1);
    QCOMPARE(messages.shown[0].title, QString("No Connection to the server"));
    QCOMPARE(p.pending(), QStringList{"a.txt"});
    QVERIFY(p.failed().isEmpty());
    QVERIFY(p.form->Timer1.isActive());
    QVERIFY(sound.played.isEmpty());
}

void TestImport::soundImage_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("image");
    QTest::newRow("as it is") << QByteArray("RIFF\x10\0\0\0WAVE", 12) << QByteArray("RIFF\x10\0\0\0WAVE", 12);
    QTest::newRow("blanks trimmed") << QByteArray("  RIFF  x \0 ", 12) << QByteArray("RIFF  x \0", 9);
    QTest::newRow("only blanks") << QByteArray("    ") << QByteArray();
    QTest::newRow("other white space kept") << QByteArray("\r\nRIFF\t") << QByteArray("\r\nRIFF\t");
}

void TestImport::soundImage()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, image);
    vx::test::ProgramFolder folder;
    folder.writeBytes("SoundFile.wav", file);
    QCOMPARE(kds::frmDisplay::StoreSound(folder.file("SoundFile.wav")), image);
    QCOMPARE(kds::frmDisplay::StoreSound("\\soundfile.WAV"), image);   // any letter case, below the program folder
}

void TestImport::missingSoundFileImportsSilently()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    p.form->alertSound = kds::frmDisplay::StoreSound(p.folder.file("SoundFile.wav"));
    QVERIFY(p.form->alertSound.isEmpty());
    p.drop("a.txt", ExampleOrder);
    p.tick();
    QVERIFY(messages.shown.empty());
    QCOMPARE(p.orderIds().size(), 1);
    QCOMPARE(sound.played, QList<QByteArray>{QByteArray()});   // handed over regardless; nothing audible
}

void TestImport::screenAfterImport()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    p.form->Form_Load();
    p.form->Timer1.stop();
    const auto file = [](const QString &table, const QString &cashier, const QString &customer, const QString &orderNo,
                         const QList<QStringList> &items) {
        QStringList lines;
        for (const QStringList &i : items)
            lines << QStringList{i[0], i[1], "", i[2], table, cashier, customer, "20" + orderNo, "", "", "", orderNo,
                                 "", "", "", i[3]}
                         .join(',');
        return lines;
    };
    p.drop("1051.txt", file("12", "Maria", "", "1051",
                            {{"Cheeseburger", "2", "0", "101"}, {"No pickles", "1", "1", ""}, {"Fries large", "2", "0", "102"},
                             {"Cola 500ml", "2", "0", "103"}}));
    p.drop("1052.txt", file("4", "Tom", "J. Smith", "1052",
                            {{"Margherita 30cm", "1", "0", "201"}, {"Extra cheese", "1", "1", ""},
                             {"Garlic bread", "1", "0", "202"}}));
    p.drop("1053.txt", file("7", "Anna", "Mrs O'Brien", "1053",
                            {{"Fish & chips", "3", "0", "301"}, {"Tartare sauce", "3", "1", ""}, {"Lemonade", "2", "0", "302"}}));
    p.tick();
    p.form->resize(vx::twips(20220), vx::twips(10305 + 1095));

    QVERIFY(messages.shown.empty());
    const QList<int> ids = p.orderIds();
    QCOMPARE(ids.size(), 3);
    for (int id : ids)
        QVERIFY(p.shown(id));
    QVERIFY(!p.form->cmdNew->isHidden());
    vx::saveScreenshot(p.form.get(), "orderwall", "frmDisplay_new_orders");
}

// A kitchen folder that did not answer is named in a strip just above the bar until it answers.
void TestImport::stallIsNamedAboveTheBar()
{
    PickingStation p;
    p.form->resize(vx::twips(20220), vx::twips(10305 + 1095));
    p.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.form.get()));
    p.form->noteStall("/srv/kitchen");
    QVERIFY(p.form->lblStatus->isVisibleTo(p.form.get()));
    QCOMPARE(p.form->lblStatus->text(), QString("The kitchen folder /srv/kitchen did not answer within 10 s; it is tried again."));
    QCOMPARE(p.form->lblStatus->geometry().bottom() + 1, p.form->Picture2->y());
    QCOMPARE(p.form->lblStatus->width(), p.form->width());
    vx::saveScreenshot(p.form.get(), "orderwall", "frmDisplay_stalled");
    p.form->clearStall();
    QVERIFY(p.form->lblStatus->isHidden());
}

QTEST_MAIN(TestImport)
#include "test_import.moc"
