// The order file's lines as the rows the import writes.
#include <QtTest>

#include "orderfile.h"

#include <vx/testfolder.h>
#include <vx/textfile.h>

using namespace kds::orderfile;

namespace {

// A 16-field line: description, quantity, item type, item id; header fields of the
// three-line example (table 12, cashier C07, no customer, transaction 1045, order 77).
QString line(const QString &description, const QString &qty, const QString &type, const QString &itemId)
{
    // Fields by index: 0 description, 1 quantity, 3 item type, 4 table, 5 cashier, 6 customer, 7
    // transaction, 11 order, 15 item id; indexes 2, 8–10 and 12–14 stay empty.
    return QStringList{description, qty, "", type, "12", "C07", "", "1045", "", "", "", "77", "", "", "", itemId}
        .join(',');
}

// A null QVariant: the expected value of a field that is not stored.
const QVariant Unset;

} // namespace


class TestOrderFile : public QObject {
    Q_OBJECT
private slots:
    void lineRows_data();
    void lineRows();
    void errorsNameFileLineAndField();
    void header_data();
    void header();
    void refundRows_data();
    void refundRows();
    void wholeFile();
    void rejectedFiles_data();
    void rejectedFiles();
    void windows1252Text();
};

// Expected values of each field of the row, and the count of errors; quantity is a double and item
// type and item id are 64-bit whole numbers.
void TestOrderFile::lineRows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("description");
    QTest::addColumn<QVariant>("qty");
    QTest::addColumn<QVariant>("itemType");
    QTest::addColumn<QVariant>("itemId");
    QTest::addColumn<int>("errors");

    // The three lines of the example order.
    QTest::newRow("burger") << line("Burger", "2", "0", "501") << QVariant("Burger") << QVariant(2.0)
                            << QVariant(qint64(0)) << QVariant(qint64(501)) << 0;
    // An empty quantity stores 1; an empty item id or item type stores 0, with no error.
    QTest::newRow("chips, empty quantity") << line("Chips", "", "0", "502") << QVariant("Chips") << QVariant(1.0)
                                           << QVariant(qint64(0)) << QVariant(qint64(502)) << 0;
    QTest::newRow("modifier, empty item id") << line("No salt", "1", "1", "") << QVariant("No salt") << QVariant(1.0)
                                             << QVariant(qint64(1)) << QVariant(qint64(0)) << 0;
    QTest::newRow("empty item type") << line("Tea", "1", "", "7") << QVariant("Tea") << QVariant(1.0)
                                     << QVariant(qint64(0)) << QVariant(qint64(7)) << 0;

    // Refund marker lines carry no quantity, whatever their letter case.
    QTest::newRow("REFUND") << line("REFUND", "3", "0", "9") << QVariant("REFUND") << Unset << QVariant(qint64(0))
                            << QVariant(qint64(9)) << 0;
    // The refund check ignores letter case but needs the whole word, so "Refunds" keeps its
    // quantity of 3.
    QTest::newRow("Refund") << line("Refund", "3", "0", "9") << QVariant("Refund") << Unset << QVariant(qint64(0))
                            << QVariant(qint64(9)) << 0;
    QTest::newRow("refunds is an item") << line("Refunds", "3", "0", "9") << QVariant("Refunds") << QVariant(3.0)
                                        << QVariant(qint64(0)) << QVariant(qint64(9)) << 0;

    // Quantities by the leading-number rule.
    QTest::newRow("qty 1.5") << line("A", "1.5", "0", "1") << QVariant("A") << QVariant(1.5) << QVariant(qint64(0))
                             << QVariant(qint64(1)) << 0;
    // Only the leading number counts, so "2x" stores 2.
    QTest::newRow("qty 2x") << line("A", "2x", "0", "1") << QVariant("A") << QVariant(2.0) << QVariant(qint64(0))
                            << QVariant(qint64(1)) << 0;
    // Blanks inside the number are skipped: "1 2" stores 12.
    QTest::newRow("qty 1 2") << line("A", "1 2", "0", "1") << QVariant("A") << QVariant(12.0) << QVariant(qint64(0))
                             << QVariant(qint64(1)) << 0;
    // No leading number stores 0, unlike an empty field, which stores 1.
    QTest::newRow("qty x") << line("A", "x", "0", "1") << QVariant("A") << QVariant(0.0) << QVariant(qint64(0))
                           << QVariant(qint64(1)) << 0;
    // The "&H" prefix reads the digits in base 16: "&H10" stores 16.
    QTest::newRow("qty &H10") << line("A", "&H10", "0", "1") << QVariant("A") << QVariant(16.0)
                              << QVariant(qint64(0)) << QVariant(qint64(1)) << 0;
    // A field of one blank is not empty, so it stores 0, not 1.
    QTest::newRow("qty blank") << line("A", " ", "0", "1") << QVariant("A") << QVariant(0.0) << QVariant(qint64(0))
                               << QVariant(qint64(1)) << 0;

    // A quantity beyond the range of a number is an overflow: reported, not stored.
    QTest::newRow("qty 1e400") << line("A", "1e400", "0", "1") << QVariant("A") << Unset << QVariant(qint64(0))
                               << QVariant(qint64(1)) << 1;
    // A run of 400 digits overflows just as 1e400 does: one error and no quantity stored.
    QTest::newRow("qty 400 nines") << line("A", QString(400, '9'), "0", "1") << QVariant("A") << Unset
                                   << QVariant(qint64(0)) << QVariant(qint64(1)) << 1;
    QTest::newRow("qty -1e400") << line("A", "-1e400", "0", "1") << QVariant("A") << Unset << QVariant(qint64(0))
                                << QVariant(qint64(1)) << 1;

    // Short lines: each missing field is a failing step with its own message.
    QTest::newRow("15 fields") << QString("Pie,1,,0,12,C07,,1045,,,,77,,,") << QVariant("Pie") << QVariant(1.0)
                               << QVariant(qint64(0)) << Unset << 2;
    // Fields 0–2 only: quantity 2 is read, item type 0 is stored with an error, and the missing
    // item id gives two, as in the 15-field line: three in all.
    QTest::newRow("3 fields") << QString("Pie,2,") << QVariant("Pie") << QVariant(2.0) << QVariant(qint64(0))
                              << Unset << 3;
    // Description only: quantity 1 and item type 0 stored, each with an error, plus the two item
    // id errors: four.
    QTest::newRow("description only") << QString("Pie") << QVariant("Pie") << QVariant(1.0) << QVariant(qint64(0))
                                      << Unset << 4;
    // An empty line stores no description and no quantity, only item type 0: five errors.
    QTest::newRow("empty line") << QString() << Unset << Unset << QVariant(qint64(0)) << Unset << 5;
    // One comma gives two empty fields: the description is the empty text and the empty quantity
    // stores 1; item type and item id fail as in the 3-field line.
    QTest::newRow("only a comma") << QString(",") << QVariant("") << QVariant(1.0) << QVariant(qint64(0))
                                  << Unset << 3;
    // Fields after index 15 are ignored.
    QTest::newRow("more than 16 fields") << line("Pie", "1", "0", "5") + ",extra,more" << QVariant("Pie")
                                         << QVariant(1.0) << QVariant(qint64(0)) << QVariant(qint64(5)) << 0;

    // Texts where numbers belong.
    QTest::newRow("item type text") << line("Pie", "1", "main", "5") << QVariant("Pie") << QVariant(1.0) << Unset
                                    << QVariant(qint64(5)) << 1;
    // Item type and item id must be whole numbers: unlike the quantity, "5a" is not cut to its
    // leading digits, so nothing is stored and one error is reported.
    QTest::newRow("item id text") << line("Pie", "1", "0", "5a") << QVariant("Pie") << QVariant(1.0)
                                  << QVariant(qint64(0)) << Unset << 1;

    // Quotes stay as written; a comma in a text starts a new field.
    QTest::newRow("quotes") << line("Dave's \"Big\" Burger", "1", "0", "3") << QVariant("Dave's \"Big\" Burger")
                            << QVariant(1.0) << QVariant(qint64(0)) << QVariant(qint64(3)) << 0;
    // The comma splits "Fish, chips" in two and shifts every later field by one: quantity " chips"
    // has no leading number and stores 0, item type lands on an empty field (0), and index 15 is
    // now empty, so the item id is 0 and the "4" at index 16 is ignored.
    QTest::newRow("comma in text") << QString("Fish, chips,1,,0,12,C07,,1045,,,,77,,,,4") << QVariant("Fish")
                                   << QVariant(0.0) << QVariant(qint64(0)) << QVariant(qint64(0)) << 0;
    // Leading and trailing blanks of a text are kept.
    QTest::newRow("blanks kept") << line(" Soup ", "1", "0", "3") << QVariant(" Soup ") << QVariant(1.0)
                                 << QVariant(qint64(0)) << QVariant(qint64(3)) << 0;
}

void TestOrderFile::lineRows()
{
    QFETCH(QString, text);
    QFETCH(QVariant, description);
    QFETCH(QVariant, qty);
    QFETCH(QVariant, itemType);
    QFETCH(QVariant, itemId);
    QFETCH(int, errors);

    // The line number passed in becomes the row's lineId unchanged.
    const LineRow row = lineRow(text, 4, "order.txt");
    QCOMPARE(row.lineId, 4);
    QCOMPARE(row.description, description);
    QCOMPARE(row.qty, qty);
    QCOMPARE(row.itemType, itemType);
    QCOMPARE(row.itemId, itemId);
    QCOMPARE(row.errors.size(), errors);
}

void TestOrderFile::errorsNameFileLineAndField()
{
    // Every message starts with the file name and line number, then names the field by its 0-based
    // index.
    const LineRow fifteen = lineRow("Pie,1,,0,12,C07,,1045,,,,77,,,", 2, "1045.txt");
    QCOMPARE(fifteen.errors.size(), 2);
    for (const QString &e : fifteen.errors)
        QVERIFY2(e.startsWith("order file \"1045.txt\", line 2"), qPrintable(e));
    QVERIFY(fifteen.errors[0].contains("no field 15 (item id)"));
    QVERIFY(fifteen.errors[1].contains("no item id is stored"));

    // A missing quantity or item type reports the default that was stored instead.
    const LineRow shortLine = lineRow("Pie", 3, "a.txt");
    QVERIFY(shortLine.errors[0].contains("no field 1 (quantity); quantity 1 is stored"));
    QVERIFY(shortLine.errors[1].contains("no field 3 (item type); item type 0 is stored"));

    const LineRow empty = lineRow("", 5, "a.txt");
    QVERIFY(empty.errors[0].contains("line 5 is empty; no description"));
    QVERIFY(empty.errors[1].contains("line 5 is empty; no quantity"));

    // A text item type is reported by its value.
    const LineRow badType = lineRow(line("Pie", "1", "x1", "5"), 1, "a.txt");
    QVERIFY(badType.errors[0].contains("the item type \"x1\" is not a whole number"));
}

void TestOrderFile::header_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QStringList>("fields");   // table, order, cashier, customer, transaction
    QTest::addColumn<bool>("refund");

    // The header comes from the first line: table at index 4, order 11, cashier 5, customer 6,
    // transaction 7, and refund when the description is the refund word in any case.
    QTest::newRow("example") << line("Burger", "2", "0", "501") << true
                             << QStringList{"12", "77", "C07", "", "1045"} << false;
    QTest::newRow("refund any case") << line("rEfUnD", "", "0", "") << true
                                     << QStringList{"12", "77", "C07", "", "1045"} << true;
    // Index 11, the order, is the last field the header needs, so 12 fields are enough; quotes in
    // a field are kept.
    QTest::newRow("12 fields is enough") << QString("A,1,,0,T9,Ann,Bob,55,,,,O'1") << true
                                         << QStringList{"T9", "O'1", "Ann", "Bob", "55"} << false;
    // Without field 11 there is no header, and the reason says that at least 12 are needed.
    QTest::newRow("11 fields") << QString("A,1,,0,T9,Ann,Bob,55,,,") << false << QStringList{} << false;
    QTest::newRow("empty") << QString() << false << QStringList{} << false;
}

void TestOrderFile::header()
{
    QFETCH(QString, first);
    QFETCH(bool, valid);
    QFETCH(QStringList, fields);
    QFETCH(bool, refund);

    // On an invalid line parseHeader returns no value and writes the reason into this string.
    QString reason;
    const auto h = parseHeader(first, &reason);
    QCOMPARE(h.has_value(), valid);
    if (!valid) {
        QVERIFY2(reason.contains("needs at least 12"), qPrintable(reason));
        return;
    }
    QCOMPARE((QStringList{h->tableNo, h->orderNo, h->cashier, h->custName, h->transNo}), fields);
    QCOMPARE(h->refund, refund);
}

void TestOrderFile::refundRows_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QVariantList>("qty");        // per row
    QTest::addColumn<QVariantList>("itemType");
    QTest::addColumn<QVariantList>("itemId");

    // Refund rows keep each text as written: empty fields store nothing instead of 1 or 0, and
    // even the refund line's "5" is not stored as a quantity.
    QTest::newRow("texts as written, no defaults")
        << QStringList{line("REFUND", "5", "0", ""), line("Burger", "2", "0", "501"), line("Chips", "", "", "502")}
        << 3 << QVariantList{Unset, 2.0, Unset} << QVariantList{qint64(0), qint64(0), Unset}
        << QVariantList{Unset, qint64(501), qint64(502)};
    // Copying stops at the first line that would give an error; lines before it are kept, the
    // stopping line and everything after it are not.
    QTest::newRow("short line stops the copy")
        << QStringList{line("REFUND", "", "0", "1"), "Pie,1,,0,12,C07,,1045,,,,77,,,", line("Tea", "1", "0", "2")}
        << 1 << QVariantList{Unset} << QVariantList{qint64(0)} << QVariantList{qint64(1)};
    // "1.5" is a full number and is copied; "2x" would be cut to its leading number, so the copy
    // stops there.
    QTest::newRow("text quantity stops the copy")
        << QStringList{line("REFUND", "", "0", "1"), line("Tea", "1.5", "0", "2"), line("Pie", "2x", "0", "3")}
        << 2 << QVariantList{Unset, 1.5} << QVariantList{qint64(0), qint64(0)} << QVariantList{qint64(1), qint64(2)};
    QTest::newRow("empty line stops the copy") << QStringList{line("REFUND", "", "0", "1"), QString()} << 1
                                               << QVariantList{Unset} << QVariantList{qint64(0)}
                                               << QVariantList{qint64(1)};
}

void TestOrderFile::refundRows()
{
    QFETCH(QStringList, lines);
    QFETCH(int, rows);
    QFETCH(QVariantList, qty);
    QFETCH(QVariantList, itemType);
    QFETCH(QVariantList, itemId);

    // Every copied row has an empty error list.
    const std::vector<LineRow> got = kds::orderfile::refundRows(lines);
    QCOMPARE(int(got.size()), rows);
    for (int i = 0; i < rows; ++i) {
        // Refund rows count from 0, while parse() counts the order lines from 1.
        QCOMPARE(got[size_t(i)].lineId, i);   // counted from 0
        // The description is field 0 of the line as splitLine cuts it.
        QCOMPARE(got[size_t(i)].description.toString(), splitLine(lines[i]).value(0));
        QCOMPARE(got[size_t(i)].qty, qty[i]);
        QCOMPARE(got[size_t(i)].itemType, itemType[i]);
        QCOMPARE(got[size_t(i)].itemId, itemId[i]);
        QVERIFY(got[size_t(i)].errors.isEmpty());
    }
}

void TestOrderFile::wholeFile()
{
    const QStringList lines{line("Burger", "2", "0", "501"), line("Chips", "", "0", "502"),
                            line("No salt", "1", "1", "")};
    const auto c = parse(lines, "77.txt");
    QVERIFY(c);
    QCOMPARE(c->header.orderNo, QString("77"));
    QCOMPARE(int(c->lines.size()), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(c->lines[size_t(i)].lineId, i + 1);
    QVERIFY(c->refundLines.empty());

    // The refund marker line is the header and is also kept as an order line, so both lists hold
    // four rows: refund rows from 0, order lines from 1.
    const auto refund = parse(QStringList{line("REFUND", "", "0", "")} + lines, "r.txt");
    QVERIFY(refund);
    QVERIFY(refund->header.refund);
    QCOMPARE(int(refund->lines.size()), 4);
    QCOMPARE(int(refund->refundLines.size()), 4);
    QCOMPARE(refund->refundLines.front().lineId, 0);
    QCOMPARE(refund->lines.front().lineId, 1);
}

void TestOrderFile::rejectedFiles_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("reason");
    // Each reason is checked word for word; for a first line it gives that line's field count.
    QTest::newRow("empty file") << QStringList{} << "the file is empty";
    QTest::newRow("short first line") << QStringList{"Burger,2,,0", line("Chips", "1", "0", "1")}
                                      << "its first line has 4 fields, the order header needs at least 12";
    QTest::newRow("empty first line") << QStringList{QString(), line("Chips", "1", "0", "1")}
                                      << "its first line has 0 fields, the order header needs at least 12";
}

void TestOrderFile::rejectedFiles()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, reason);
    QString why;
    // A rejected file returns nothing and writes the reason into why.
    QVERIFY(!parse(lines, "x.txt", &why));
    QCOMPARE(why, reason);
}

void TestOrderFile::windows1252Text()
{
    vx::test::ProgramFolder folder;
    // "Crème brûlée €3" and customer "Zoë" in Windows-1252 bytes.
    folder.writeBytes("KDSOrders/1.txt", "Cr\xE8me br\xFBl\xE9" "e \x80" "3,1,,0,12,C07,Zo\xEB,1045,,,,77,,,,8\r\n");
    // The line ends in CR LF; the item id compared below as 8 shows that neither character stays
    // in field 15.
    const auto lines = vx::text::readLines(folder.file("KDSOrders/1.txt"));
    QVERIFY(lines);
    const auto c = parse(*lines, "1.txt");
    QVERIFY(c);
    // The one line gives both the header's customer (index 6) and the first order line.
    QCOMPARE(c->header.custName, QString::fromUtf8("Zoë"));
    QCOMPARE(c->lines.at(0).description.toString(), QString::fromUtf8("Crème brûlée €3"));
    QCOMPARE(c->lines.at(0).itemId, QVariant(qint64(8)));
}

QTEST_GUILESS_MAIN(TestOrderFile)
#include "test_orderfile.moc"
