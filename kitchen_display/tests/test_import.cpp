// The picking station's import of order files, tick by tick, on a real folder and database:
// orders stored as written, signals and sounds, refunds and completions.
#include <QtTest>

#include "import_fixture.h"

using namespace importtest;

// Each test builds its own PickingStation with a message script and a sound counter, drops files
// into the station's orders folder and runs the import by hand with tick(), then reads the
// database, the folder and the form.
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
    void overflowingQuantityIsReported();
    void slowWriterIsImportedWhole();
};

void TestImport::emptyFolderDoesNothing()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    p.folder.writeLines("KDSResult/OrderNew", {}); // another station's signal: not the picking tick's business
    QDir().mkpath(p.folder.file(p.orders + "/Failed"));  // a folder is not an order file
    // The timer is started first so the test can see that a tick finding nothing leaves it
    // running.
    p.form->Timer1.start();
    p.tick();
    QVERIFY(p.form->Timer1.isActive());
    QVERIFY(sound.played.isEmpty());
    QVERIFY(p.form->cmdNew->isHidden());
    QVERIFY(messages.shown.empty());
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrder"), 0);
    // The OrderNew file written before the tick is still there afterwards, so an empty tick
    // neither reads nor removes it.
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
    // An empty pending list means the imported file is gone from the orders folder.
    QCOMPARE(p.pending(), QStringList());
    const QList<int> ids = p.orderIds();
    QCOMPARE(ids.size(), 1);
    const int id = ids[0];
    QCOMPARE(p.order(id, "TableNo").toString(), QString("12"));
    QCOMPARE(p.order(id, "Cashier").toString(), QString("C07"));
    // CustName is stored as an empty string, not NULL, while DeliveryCo and ViewedTime below stay
    // NULL.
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

    // The third line is a modifier: ItemType 1 and item id 0, and it keeps its own LineID 3.
    QCOMPARE(p.lines(id, "Description"), (QVariantList{"Burger", "Chips", "No salt"}));
    QCOMPARE(p.lines(id, "LineID"), (QVariantList{1, 2, 3}));
    QCOMPARE(p.lines(id, "Qty"), (QVariantList{2.0, 1.0, 1.0}));
    QCOMPARE(p.lines(id, "ItemType"), (QVariantList{0, 0, 1}));
    QCOMPARE(p.lines(id, "itemid"), (QVariantList{501, 502, 0}));
    QCOMPARE(p.lines(id, "Picked"), (QVariantList{0, 0, 0}));
    QCOMPARE(p.lines(id, "Complete"), (QVariantList{0, 0, 0}));

    // The form selects the new order; Grid0 holds a header row plus one row per order, so one
    // order gives 2 rows, column 0 being the database id and column 2 the order number.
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
    // b.txt is dropped before a.txt, yet a.txt is stored first, as the check below shows.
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
    // The new-order signal file is written empty, and two files in one tick still give a single
    // sound.
    QCOMPARE(p.folder.readBytes("KDSResult/OrderNew"), QByteArray());
    QCOMPARE(sound.played, (QList<QByteArray>{"RIFF-alert"}));
    QVERIFY(!p.form->cmdNew->isHidden());
    QVERIFY(p.form->Timer1.isActive());
    // Header row plus the two new orders.
    QCOMPARE(p.form->Grid0->rows(), 3);
}

void TestImport::timerTickRunsTheImport()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    p.drop("1.txt", ExampleOrder);
    // A 10 ms interval lets QTRY_VERIFY and QTRY_COMPARE poll until a tick fired by the timer, not
    // by tick(), has imported the file.
    p.form->Timer1.setInterval(10);
    p.form->Timer1.start();
    QTRY_VERIFY(p.orderNewRaised());
    QTRY_COMPARE(sound.played.size(), 1);
    QCOMPARE(p.orderIds().size(), 1);
    QVERIFY(p.form->Timer1.isActive());
    // Stopped so no tick runs after the station is torn down.
    p.form->Timer1.stop();
}

void TestImport::quotesAndBlanksAreStoredAsWritten()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    // Quotes, a semicolon, text that reads like SQL and leading and trailing blanks must all come
    // back exactly as written; the second line has 16 fields, most of them empty.
    p.drop("q.txt", {QStringList{"Dave's \"Big\" Burger", "1", "", "0", " T'1 ", "O'Neil", "Mrs O'Brien; DROP TABLE tblOrder",
                                 "10'45", "", "", "", "7'7", "", "", "", "9"}
                         .join(','),
                     QString::fromUtf8("Crème brûlée €4,1,,0,,,,,,,,,,,,10")});   // written as Windows-1252
    p.tick();
    QVERIFY(messages.shown.empty());
    const int id = p.orderIds().value(0);
    // The blanks around T'1 are kept, not trimmed.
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
    // The report has only an Ok button.
    QCOMPARE(messages.shown[0].buttons, vx::MsgButtons::Ok);

    // Every line still gives its row; the whole order is there.
    const int id = p.orderIds().value(0);
    QCOMPARE(p.lines(id, "LineID"), (QVariantList{1, 2, 3, 4}));
    const QVariantList itemIds = p.lines(id, "itemid");
    QCOMPARE(itemIds[0], QVariant(501));
    // No item id is stored for the short lines or the text id, while Burger keeps 501.
    QVERIFY(itemIds[1].isNull());
    QVERIFY(itemIds[2].isNull());
    QVERIFY(itemIds[3].isNull());
    QCOMPARE(p.lines(id, "Description")[2], QVariant("Salt"));
    // The one-field line "Salt" still gets quantity 1 and item type 0.
    QCOMPARE(p.lines(id, "Qty")[2], QVariant(1.0));
    QCOMPARE(p.lines(id, "ItemType")[2], QVariant(0));
    // The line missing field 15 keeps the quantity 3 it did carry.
    QCOMPARE(p.lines(id, "Qty")[1], QVariant(3.0));
    QCOMPARE(p.pending(), QStringList());
    // The order counts as imported despite the errors: the file is gone and the sound plays once.
    QCOMPARE(sound.played.size(), 1);
}

void TestImport::blankLinesAreNoOrderLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QVariantList>("descriptions");
    // Chips has an empty quantity; it is used only to check the order and count of lines, not the
    // stored quantity.
    const QByteArray burger = orderLine("Burger", "2", "0", "501").toLatin1();
    const QByteArray chips = orderLine("Chips", "", "0", "502").toLatin1();
    QTest::newRow("between lines") << burger + "\r\n\r\n" + chips + "\r\n" << QVariantList{"Burger", "Chips"};
    QTest::newRow("before the first line") << "\r\n \r\n" + chips + "\r\n" + burger << QVariantList{"Chips", "Burger"};
    QTest::newRow("blanks and tabs only") << burger + "\n \t \n\t\r" + chips + "\r\n  \r\n" << QVariantList{"Burger", "Chips"};
    // 500 × 1024 repeats of two bytes make 1,024,000 bytes of line ends after a single order line;
    // they must give one row and no message.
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
    // On failure the messages shown are printed to explain it.
    QVERIFY2(messages.shown.empty(), qPrintable(messages.texts().join('\n')));
    const int id = p.orderIds().value(0);
    QCOMPARE(p.lines(id, "Description"), descriptions);
    // LineIDs must run 1..n over the non-blank lines only: in the "before the first line" row the
    // two blank lines do not push Chips off LineID 1.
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
    // Whether copies of the refund's lines are added to the stored order.
    QTest::addColumn<bool>("appended");

    // The rows show that matching ignores completion and letter case, copes with a quote, and that
    // an empty refund number matches nothing even though a stored order has an empty number.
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
    // Both flags are set, so a finished order is still matched.
    if (existingCompleted)
        p.db.execute("UPDATE tblOrder SET Completed = ?, Picked = ? WHERE ID = ?", {true, true, original});

    // A marker line "refund" without quantity or item id, a refunded Burger at -1, and a "No salt"
    // line whose quantity, type and item id are all empty.
    p.drop("r.txt", {orderLine("refund", "", "0", "", refundOrderNo), orderLine("Burger", "-1", "0", "501", refundOrderNo),
                     orderLine("No salt", "", "", "", refundOrderNo)});
    p.tick();
    QVERIFY(messages.shown.empty());
    QCOMPARE(p.pending(), QStringList());

    // The refund is a new order with the refund's header and its lines numbered from 1.
    const QList<int> ids = p.orderIds();
    // Whether or not a match is found, the refund is always stored as an order of its own, the
    // second id.
    QCOMPARE(ids.size(), 2);
    const int refund = ids[1];
    QCOMPARE(p.order(refund, "OrderNo").toString(), refundOrderNo);
    QCOMPARE(p.lines(refund, "Description"), (QVariantList{"refund", "Burger", "No salt"}));
    QCOMPARE(p.lines(refund, "LineID"), (QVariantList{1, 2, 3}));
    const QVariantList qty = p.lines(refund, "Qty");
    QVERIFY(qty[0].isNull());               // the marker line has no quantity
    QCOMPARE(qty[1], QVariant(-1.0));
    // In the refund order the empty quantity of "No salt" becomes 1, its empty type 0 and its
    // empty item id 0.
    QCOMPARE(qty[2], QVariant(1.0));
    QCOMPARE(p.lines(refund, "ItemType"), (QVariantList{0, 0, 0}));
    QCOMPARE(p.lines(refund, "itemid"), (QVariantList{0, 501, 0}));

    // The refunded order gets the same lines numbered from 0, texts as written.
    const QVariantList originalLines = p.lines(original, "Description");
    // With no match the stored order keeps just its two lines and the test ends here.
    if (!appended) {
        QCOMPARE(originalLines, (QVariantList{"Burger", "Chips"}));
        return;
    }
    QCOMPARE(originalLines, (QVariantList{"Burger", "Chips", "refund", "Burger", "No salt"}));
    // mid(2) skips the order's own two lines; the copies are numbered 0, 1, 2 after LineIDs 1 and
    // 2.
    QCOMPARE(p.lines(original, "LineID").mid(2), (QVariantList{0, 1, 2}));
    const QVariantList copyQty = p.lines(original, "Qty").mid(2);
    QVERIFY(copyQty[0].isNull());
    QCOMPARE(copyQty[1], QVariant(-1.0));
    QVERIFY(copyQty[2].isNull());           // empty text: no default of 1
    const QVariantList copyType = p.lines(original, "ItemType").mid(2);
    QCOMPARE(copyType[0], QVariant(0));
    QVERIFY(copyType[2].isNull());          // empty text: no default of 0
    const QVariantList copyIds = p.lines(original, "itemid").mid(2);
    // The marker's empty item id is NULL in the copy although the refund order stored 0 for it.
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
    // The order is listed and put on panel 3 so the tick can be seen to take it off the screen.
    p.loadList();
    p.show(3, done);
    // The dispatch station completed it by override.
    p.db.execute("UPDATE tblOrder SET Completed = ?, Picked = ? WHERE ID = ?", {true, true, done});
    // The OrderCompleted file names the finished order by its database id.
    p.folder.writeLines(p.orders + "/OrderCompleted", {QString::number(done)});
    p.drop("A.txt", {orderLine("Tea", "1", "0", "1", "A")});   // listed before OrderCompleted
    p.drop("z.txt", {orderLine("Pie", "1", "0", "2", "Z")});   // listed after it
    p.tick();

    QVERIFY(messages.shown.empty());
    QCOMPARE(p.pending(), QStringList());
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrder WHERE OrderNo IN ('A', 'Z')"), 2);
    // The completed id is kept as text, and panel 3 is hidden.
    QCOMPARE(p.form->completedOrderIds, QStringList{QString::number(done)});
    QVERIFY(p.form->panel[3].Frame->isHidden());
    QVERIFY(p.orderNewRaised());
    QCOMPARE(sound.played.size(), 1);
    QVERIFY(!p.form->cmdNew->isHidden());
    // The rebuilt list holds the two new orders only.
    QCOMPARE(p.form->Grid0->rows(), 3);
    // A tick that finds both kinds of file keeps the timer running.
    QVERIFY(p.form->Timer1.isActive());
}

void TestImport::orderCompletedAloneRaisesNothing()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    // The OrderCompleted file alone is consumed, yet it gives no signal, no sound, no new-order
    // button and no row.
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
    // The lowercase name differs from OrderCompleted only in letter case, so the check for that
    // name must be case-sensitive for this file to be taken as an order.
    p.drop("ordercompleted", {"12"}, true);
    p.tick();
    // Taken as an order file: one line of one field has no order header.
    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY(messages.shown[0].text.contains("\"ordercompleted\" was not imported"));
    // The file that fails is moved into the Failed folder, out of the pending list.
    QCOMPARE(p.failed(), QStringList{"ordercompleted"});
    QCOMPARE(p.pending(), QStringList());
    QVERIFY(!p.orderNewRaised());
    QVERIFY(sound.played.isEmpty());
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
    // Burger is kept with a NULL quantity, and Chips keeps its quantity 2.
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrderItems WHERE Description = 'Burger' AND Qty IS NULL"), 1);
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrderItems WHERE Description = 'Chips' AND Qty = 2"), 1);
}

void TestImport::slowWriterIsImportedWhole()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    qint64 now = 0;
    // The injected clock lets the test move time forward by hand instead of waiting.
    p.form->inbox->setClock([&now] { return now; });
    // The POS writes the first line, pauses 2.5 s holding the file open, then writes the rest.
    QFile pos(p.folder.file(p.orders + "/slow.txt"));
    QVERIFY(pos.open(QIODevice::WriteOnly));
    // Flushed so the first line is on disk while the file stays open.
    pos.write(orderLine("Burger", "2", "0", "1", "S").toLatin1() + "\r\n");
    pos.flush();
    p.drop("next.txt", ExampleOrder);
    // Ticks at 0, 1000 and 2500 ms on the injected clock import next.txt but leave the
    // half-written slow.txt in the folder.
    p.tick();
    now += 1000;
    p.tick();
    now += 1500;
    p.tick();
    QCOMPARE(p.pending(), QStringList{"slow.txt"});
    QCOMPARE(p.orderIds().size(), 1);
    // Once the last two lines are written and the file is closed, the next tick imports all three
    // lines as one order.
    pos.write(orderLine("Chips", "1", "0", "2", "S").toLatin1() + "\r\n" + orderLine("Cola", "1", "0", "3", "S").toLatin1()
              + "\r\n");
    pos.close();
    p.tick();

    QVERIFY(messages.shown.empty());
    QCOMPARE(p.pending(), QStringList());
    const QList<int> ids = p.orderIds();
    QCOMPARE(ids.size(), 2);
    // The slow file's order is the second stored, after next.txt.
    QCOMPARE(p.lines(ids[1], "Description"), (QVariantList{"Burger", "Chips", "Cola"}));
    QVERIFY(p.failed().isEmpty());
}

QTEST_MAIN(TestImport)
#include "test_import.moc"
