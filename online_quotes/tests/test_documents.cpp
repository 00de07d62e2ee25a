/*
 * Tests the documents module against a throwaway program folder that holds a master database. The
 * cases cover which download files are listed for a kind, how a name splits into grid columns, and
 * how header and detail lines land in the kind's tables. They check that a bad document leaves no
 * rows and that ImportDocumentOnce keeps a hashed record, so a file is imported once. Further
 * cases cover the claimed ".saving" names that RestoreClaims puts back and the tick WholeDocuments
 * waits before a file counts as whole.
 */
#include <QtTest>

#include "documents.h"

#include <vx/clock.h>
#include <vx/database.h>
#include <vx/testfolder.h>

using namespace quotes;

namespace {

// Each MasterDb gets its own program folder with a database at Stores/Main/Master.mdb, so tests
// share no rows; count takes a table name, or a table followed by a WHERE clause as used later.
struct MasterDb {
    vx::test::ProgramFolder folder;
    vx::db::Connection c;
    MasterDb() { c.openFile(folder.createDatabase("Stores/Main/Master.mdb", "Master")); }
    int count(const QString &table) {
        return int(c.query("SELECT COUNT(*) AS n FROM " + table).integer("n"));
    }
};

} // namespace

class TestDocuments : public QObject {
    Q_OBJECT
private slots:
    void documentOfPrefix_data();
    void documentOfPrefix();
    void gridParts_data();
    void gridParts();
    void shortestNumber_data();
    void shortestNumber();
    void listingKeepsOnlyTheKind();
    void quoteImportsHeaderAndLines();
    void keysInAnyCaseAndKinds_data();
    void keysInAnyCaseAndKinds();
    void customerIdAsLeadingNumber_data();
    void customerIdAsLeadingNumber();
    void linesEndAtEmptyLineOrWithoutDetail_data();
    void linesEndAtEmptyLineOrWithoutDetail();
    void badDocumentKeepsNothing_data();
    void badDocumentKeepsNothing();
    void headerValuesAreNotCarriedOver();
    void errorMessageText();
    void fileIsImportedOnce_data();
    void fileIsImportedOnce();
    void recordTableIsMadeWhenMissing();
    void failedImportRecordsNothing();
    void oldRecordsArePruned();
    void claimedFilesAreRestored();
    void wholeDocumentsStayUnchangedOverATick();
};

void TestDocuments::documentOfPrefix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("listed");
    QTest::newRow("quote") << "QUOTEDOC_s_c_i_d.txt" << "QUOTEDOC" << true;
    QTest::newRow("purchase as quote") << "PURCHDOC_s_c_i_d.txt" << "QUOTEDOC" << false;
    QTest::newRow("purchase") << "PURCHDOC_s_c_i_d.txt" << "PURCHDOC" << true;
    // The prefix match is case-sensitive, so a lower-case name is not listed for QUOTEDOC.
    QTest::newRow("lower case") << "quotedoc_s_c_i_d.txt" << "QUOTEDOC" << false;
    QTest::newRow("short name") << "QUOTE" << "QUOTEDOC" << false;
    // With no prefix set, no file is listed.
    QTest::newRow("no prefix yet") << "QUOTEDOC_s_c_i_d.txt" << "" << false;
}

void TestDocuments::documentOfPrefix()
{
    QFETCH(QString, name);
    QFETCH(QString, prefix);
    QFETCH(bool, listed);
    QCOMPARE(IsDocumentOf(name, prefix), listed);
}

void TestDocuments::gridParts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("parts");
    // The prefix part is dropped and the next four '_'-separated parts fill the columns; the last
    // keeps ".txt" because only five parts are present.
    QTest::newRow("five parts") << "QUOTEDOC_Main_42_Q100_20261212.txt"
                                << QStringList{"Main", "42", "Q100", "20261212.txt"};
    // Parts past the fourth are dropped, so "2026_extra.txt" gives only "2026".
    QTest::newRow("more parts") << "QUOTEDOC_Main_42_Q100_2026_extra.txt"
                                << QStringList{"Main", "42", "Q100", "2026"};
    // Missing parts become empty strings, so the list always has four entries.
    QTest::newRow("fewer parts") << "QUOTEDOC_Main.txt" << QStringList{"Main.txt", "", "", ""};
}

void TestDocuments::gridParts()
{
    QFETCH(QString, name);
    QFETCH(QStringList, parts);
    QCOMPARE(GridParts(name), parts);
}

void TestDocuments::shortestNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Integral values print without a decimal point, and fractions print without trailing zeros.
    QTest::newRow("integral") << 42.0 << "42";
    QTest::newRow("fraction") << 12.5 << "12.5";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative") << -3.25 << "-3.25";
}

void TestDocuments::shortestNumber()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(ShortestNumberText(value), text);
}

void TestDocuments::listingKeepsOnlyTheKind()
{
    vx::test::ProgramFolder f;
    // The names differ in kind, case and store part; only the upper-case QUOTEDOC files are kept,
    // whatever their store.
    for (const char *name : {"QUOTEDOC_a_1_Q1_d.txt", "PURCHDOC_a_2_P1_d.txt",
                             "quotedoc_a_3_Q3_d.txt", "QUOTEDOC_b_4_Q4_d.txt"})
        f.writeLines(QString("downloads/") + name, {"INVNUMBER,x"});
    // A folder whose name carries the prefix is not listed, so only files count.
    QDir().mkpath(f.file("downloads/QUOTEDOC_folder"));
    QCOMPARE(ListDocuments(f.file("downloads"), "QUOTEDOC"),
             (QStringList{"QUOTEDOC_a_1_Q1_d.txt", "QUOTEDOC_b_4_Q4_d.txt"}));
    QCOMPARE(ListDocuments(f.file("downloads"), "PURCHDOC"), QStringList{"PURCHDOC_a_2_P1_d.txt"});
}

void TestDocuments::quoteImportsHeaderAndLines()
{
    MasterDb m;
    DocFields fields;
    // The header keys match tblQuote columns, and CUSTNAME keeps only its first field. Detail
    // fields are description, code, quantity, unit price, discount and line total; any seventh
    // field is ignored.
    const auto error = ImportDocument(m.c, QuoteKind(),
                                      {"INVNUMBER,Q100", "CUSTID,0042", "SDATE,2026-12-12",
                                       "CUSTNAME,Anna Smit,ignored", "TOTAL,31.50", "<DETAIL>",
                                       "Widget,ABC1,2,10.50,0,21", "Gadget,XY9, 1 ,10.5 0,0.5,10,extra"},
                                      fields);
    QVERIFY2(!error, error ? qPrintable(ImportErrorMessage(*error)) : "");
    auto h = m.c.query("SELECT * FROM tblQuote");
    QCOMPARE(h.recordCount(), 1);
    QCOMPARE(h.text("INVNUMBER"), QString("Q100"));
    QCOMPARE(h.integer("CUSTID"), 42);
    QCOMPARE(h.text("SDATE"), QString("2026-12-12"));
    QCOMPARE(h.text("CUSTNAME"), QString("Anna Smit"));
    QCOMPARE(h.number("TOTAL"), 31.5);
    auto l = m.c.query("SELECT * FROM tblQuoteItems ORDER BY LineNo");
    QCOMPARE(l.recordCount(), 2);
    QCOMPARE(l.text("Description"), QString("Widget"));
    QCOMPARE(l.text("itemcode"), QString("ABC1"));
    // The one code field fills both itemcode and productcode.
    QCOMPARE(l.text("productcode"), QString("ABC1"));
    QCOMPARE(l.number("Qty"), 2.0);
    QCOMPARE(l.number("UnitPrice"), 10.5);
    QCOMPARE(l.number("Discount"), 0.0);
    QCOMPARE(l.number("LineTotal"), 21.0);
    QCOMPARE(l.integer("LineNo"), 1);
    // Each line copies the header's customer, date and invoice number; the customer is kept as the
    // number text "42", not "0042".
    QCOMPARE(l.text("CUSTID"), QString("42"));
    QCOMPARE(l.text("SDATE"), QString("2026-12-12"));
    QCOMPARE(l.text("INVNO"), QString("Q100"));
    l.moveNext();
    QCOMPARE(l.text("Description"), QString("Gadget"));
    // A quantity of " 1 " with blanks around it reads as 1.
    QCOMPARE(l.number("Qty"), 1.0);
    QCOMPARE(l.number("UnitPrice"), 10.5);   // blanks are skipped wherever they stand
    QCOMPARE(l.number("Discount"), 0.5);
    QCOMPARE(l.integer("LineNo"), 2);
    // A quote writes nothing to the purchase tables.
    QCOMPARE(m.count("tblPurchase") + m.count("tblPurchaseItems"), 0);
}

void TestDocuments::keysInAnyCaseAndKinds_data()
{
    QTest::addColumn<bool>("purchase");
    QTest::newRow("quote") << false;
    QTest::newRow("purchase") << true;
}

void TestDocuments::keysInAnyCaseAndKinds()
{
    QFETCH(bool, purchase);
    MasterDb m;
    const DocumentKind kind = purchase ? PurchaseKind() : QuoteKind();
    DocFields fields;
    // Keys match whatever their case, and each kind writes to its own header and items tables.
    QVERIFY(!ImportDocument(m.c, kind,
                            {"invnumber,P7", "CustId,7", "sdate,2026-01-02", "<DETAIL>", "Bolt,B1,3,1,0,3"},
                            fields));
    QCOMPARE(fields.invoiceNumber, QString("P7"));
    QCOMPARE(fields.customerId, QString("7"));
    QCOMPARE(fields.saleDate, QString("2026-01-02"));
    auto h = m.c.query("SELECT INVNUMBER, CUSTID, SDATE FROM " + kind.headerTable);
    QCOMPARE(h.recordCount(), 1);
    QCOMPARE(h.text("INVNUMBER"), QString("P7"));
    QCOMPARE(h.text("SDATE"), QString("2026-01-02"));
    auto l = m.c.query("SELECT INVNO, CUSTID, SDATE FROM " + kind.itemsTable);
    QCOMPARE(l.recordCount(), 1);
    QCOMPARE(l.text("INVNO"), QString("P7"));
    QCOMPARE(l.text("CUSTID"), QString("7"));
    const QString other = purchase ? "tblQuote" : "tblPurchase";
    // Neither kind touches the other's header table.
    QCOMPARE(m.count(other), 0);
}

void TestDocuments::customerIdAsLeadingNumber_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("remembered");
    // The customer id is its leading number in shortest form: "0042" gives 42, "12.50" gives 12.5,
    // "12abc" gives 12, and no leading number gives 0.
    QTest::newRow("leading zeros") << "0042" << "42";
    QTest::newRow("fraction") << "12.50" << "12.5";
    QTest::newRow("trailing letters") << "12abc" << "12";
    QTest::newRow("no number") << "abc" << "0";
    QTest::newRow("empty") << "" << "0";
}

void TestDocuments::customerIdAsLeadingNumber()
{
    QFETCH(QString, value);
    QFETCH(QString, remembered);
    MasterDb m;
    DocFields fields;
    QVERIFY(!ImportDocument(m.c, QuoteKind(), {"CUSTID," + value, "<DETAIL>", "A,1,1,1,0,1"}, fields));
    QCOMPARE(fields.customerId, remembered);
    // The header stores the customer as a number, while the item lines store its text.
    QCOMPARE(m.c.query("SELECT CUSTID FROM tblQuote").number("CUSTID"), remembered.toDouble());
    QCOMPARE(m.c.query("SELECT CUSTID FROM tblQuoteItems").text("CUSTID"), remembered);
}

void TestDocuments::linesEndAtEmptyLineOrWithoutDetail_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("items");
    // Without a "<DETAIL>" mark every line is a header line, and no items are written.
    QTest::newRow("no detail mark") << QStringList{"INVNUMBER,Q1", "CUSTNAME,Bob"} << 0;
    // The mark is matched case-sensitively, so the lower-case form is read as a header line and
    // the import fails on it.
    QTest::newRow("lower-case mark is a header line")
        << QStringList{"INVNUMBER,Q1", "<detail>", "A,1,1,1,0,1"} << -1;
    // An empty line stops the detail, so line B after it is never read.
    QTest::newRow("empty line ends the lines")
        << QStringList{"INVNUMBER,Q1", "<DETAIL>", "A,1,1,1,0,1", "", "B,2,1,1,0,1"} << 1;
    // A line whose description is empty also ends the detail, leaving two items.
    QTest::newRow("empty first field ends the lines")
        << QStringList{"INVNUMBER,Q1", "<DETAIL>", "A,1,1,1,0,1", "B,2,1,1,0,1", ",3,1,1,0,1"} << 2;
}

void TestDocuments::linesEndAtEmptyLineOrWithoutDetail()
{
    QFETCH(QStringList, lines);
    QFETCH(int, items);
    MasterDb m;
    DocFields fields;
    const auto error = ImportDocument(m.c, QuoteKind(), lines, fields);
    if (items < 0) {   // "<detail>" names no column
        QVERIFY(error);
        QCOMPARE(error->field, QString("<detail>"));
        QCOMPARE(m.count("tblQuote"), 0);
        return;
    }
    QVERIFY(!error);
    QCOMPARE(m.count("tblQuote"), 1);
    QCOMPARE(m.count("tblQuoteItems"), items);
}

void TestDocuments::badDocumentKeepsNothing_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("inHeader");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("description");
    // Each row names where the import failed (header or detail), the field it reports and the
    // exact description text.
    QTest::newRow("unknown key") << QStringList{"INVNUMBER,Q1", "COLOUR,red", "<DETAIL>", "A,1,1,1,0,1"}
                                 << true << "COLOUR" << "The table tblQuote has no column named \"COLOUR\".";
    QTest::newRow("key without value") << QStringList{"INVNUMBER,Q1", "CUSTNAME", "<DETAIL>"}
                                       << true << "CUSTNAME" << "The header line has no value after its key.";
    QTest::newRow("text for a number") << QStringList{"INVNUMBER,Q1", "TOTAL,ten"}
                                       << true << "TOTAL" << "Type mismatch: \"ten\" is not a number.";
    // Infinite, not-a-number and out-of-range values are rejected as text for a number rather than
    // stored.
    for (const char *notFinite : {"inf", "-inf", "nan", "1e400", "-1e400"})
        QTest::addRow("%s for a number", notFinite)
            << QStringList{"INVNUMBER,Q1", QStringLiteral("TOTAL,") + notFinite} << true << "TOTAL"
            << QStringLiteral("Type mismatch: \"%1\" is not a number.").arg(notFinite);
    QTest::newRow("customer beyond range") << QStringList{"CUSTID,1e400"} << true << "CUSTID"
                                           << "Type mismatch: \"1e400\" is not a number.";
    // For a detail line, the reported field is the line's description, here "Big", even though the
    // bad value is the price.
    QTest::newRow("line price beyond range")
        << QStringList{"INVNUMBER,Q1", "<DETAIL>", "A,1,1,1,0,1", "Big,2,1,1e400,0,1"} << false << "Big"
        << "Type mismatch: \"1e400\" is not a number.";
    // A key holding SQL text is reported as an unknown column, and the counts below show tblQuote
    // still exists and is empty.
    QTest::newRow("key that is SQL")
        << QStringList{"INVNUMBER\") VALUES ('x');DROP TABLE tblQuote;--,1"} << true
        << "INVNUMBER\") VALUES ('x');DROP TABLE tblQuote;--"
        << "The table tblQuote has no column named \"INVNUMBER\") VALUES ('x');DROP TABLE tblQuote;--\".";
    // The two good lines before the short one are rolled back too, as the zero item count below
    // checks.
    QTest::newRow("short line after good lines")
        << QStringList{"INVNUMBER,Q1", "<DETAIL>", "A,1,1,1,0,1", "B,2,1,1,0,1", "Broken,3,1"}
        << false << "Broken" << "The line has 3 fields; 6 are needed.";
}

void TestDocuments::badDocumentKeepsNothing()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, inHeader);
    QFETCH(QString, field);
    QFETCH(QString, description);
    MasterDb m;
    DocFields fields;
    const auto error = ImportDocument(m.c, QuoteKind(), lines, fields);
    QVERIFY(error);
    QCOMPARE(error->inHeader, inHeader);
    QCOMPARE(error->field, field);
    QCOMPARE(error->description, description);
    // Nothing of the failed document stays in either table.
    QCOMPARE(m.count("tblQuote"), 0);
    QCOMPARE(m.count("tblQuoteItems"), 0);
    // The connection is usable for the next document.
    QVERIFY(!ImportDocument(m.c, QuoteKind(), {"INVNUMBER,Q2"}, fields));
    QCOMPARE(m.count("tblQuote"), 1);
}

void TestDocuments::headerValuesAreNotCarriedOver()
{
    MasterDb m;
    DocFields fields;
    // The first import sets the invoice, customer and date; the second document names none of
    // these.
    QVERIFY(!ImportDocument(m.c, QuoteKind(), {"INVNUMBER,Q1", "CUSTID,5", "SDATE,2026-01-01"}, fields));
    QVERIFY(!ImportDocument(m.c, QuoteKind(), {"CUSTNAME,Bob", "<DETAIL>", "A,1,1,1,0,1"}, fields));
    // The second document's line gets empty values, so the header values from the earlier import
    // are not reused.
    auto l = m.c.query("SELECT INVNO, CUSTID, SDATE FROM tblQuoteItems");
    QCOMPARE(l.text("INVNO"), QString());
    QCOMPARE(l.text("CUSTID"), QString());
    QCOMPARE(l.text("SDATE"), QString());
}

void TestDocuments::errorMessageText()
{
    // The header flag picks "header" or "detail" in the text; the description and the field follow
    // after CRLF breaks.
    QCOMPARE(ImportErrorMessage({true, "No such column.", "COLOUR"}),
             QString("An error occurred uploading the quote header. Error \r\nNo such column.\r\n\r\nField:  COLOUR"));
    QCOMPARE(ImportErrorMessage({false, "Bad line.", "Widget"}),
             QString("An error occurred uploading the quote detail. Error \r\nBad line.\r\n\r\nField:  Widget"));
}

namespace {
// A whole quote document with one detail line, used as the bytes of a download file.
const QByteArray Doc = "INVNUMBER,Q7\r\nCUSTID,3\r\n<DETAIL>\r\nWidget,W1,2,5,0,10\r\n";
}

// A second save of the file imports nothing when both its name and its bytes match the
// record; a changed file of the same name, or the same bytes under another name, is new.
void TestDocuments::fileIsImportedOnce_data()
{
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<QByteArray>("secondBytes");
    QTest::addColumn<bool>("already");
    const QString name = "QUOTEDOC_Main_3_Q7_20261212.txt";
    QTest::newRow("same name and bytes") << name << Doc << true;
    QTest::newRow("same name, other bytes") << name << QByteArray(Doc).replace("Q7", "Q8") << false;
    QTest::newRow("other name, same bytes") << "QUOTEDOC_Main_3_Q7_20261213.txt" << Doc << false;
}

void TestDocuments::fileIsImportedOnce()
{
    QFETCH(QString, secondName);
    QFETCH(QByteArray, secondBytes);
    QFETCH(bool, already);
    MasterDb m;
    DocFields fields;
    std::optional<ImportError> error;
    // The first import of a name records the file name, the kind's header table as Kind, and the
    // SHA-256 hex of its bytes.
    QCOMPARE(ImportDocumentOnce(m.c, QuoteKind(), {"QUOTEDOC_Main_3_Q7_20261212.txt", Doc}, fields, error),
             ImportOutcome::Imported);
    QVERIFY(!error);
    auto r = m.c.query("SELECT * FROM tblImportedDocument");
    QCOMPARE(r.recordCount(), 1);
    QCOMPARE(r.text("FileName"), QString("QUOTEDOC_Main_3_Q7_20261212.txt"));
    QCOMPARE(r.text("Kind"), QString("tblQuote"));
    QCOMPARE(r.text("FileHash"), QString(QCryptographicHash::hash(Doc, QCryptographicHash::Sha256).toHex()));
    QCOMPARE(fields.invoiceNumber, QString("Q7"));

    fields = {};
    // An unchanged repeat returns AlreadyImported and adds no rows; any other second file writes a
    // second set of rows.
    QCOMPARE(ImportDocumentOnce(m.c, QuoteKind(), {secondName, secondBytes}, fields, error),
             already ? ImportOutcome::AlreadyImported : ImportOutcome::Imported);
    QVERIFY(!error);
    QCOMPARE(m.count("tblQuote"), already ? 1 : 2);
    QCOMPARE(m.count("tblQuoteItems"), already ? 1 : 2);
    // Each name has exactly one record row, even after a repeat.
    QCOMPARE(m.count("tblImportedDocument WHERE FileName = '" + secondName + "'"), 1);
}

// Master databases made before the record table existed get it at the first save.
void TestDocuments::recordTableIsMadeWhenMissing()
{
    MasterDb m;
    // Dropping the table stands for an older database; the first import must make it again.
    m.c.execute("DROP TABLE tblImportedDocument");
    DocFields fields;
    std::optional<ImportError> error;
    QCOMPARE(ImportDocumentOnce(m.c, PurchaseKind(), {"PURCHDOC_a.txt", Doc}, fields, error),
             ImportOutcome::Imported);
    // The remade record is used at once, so the second save of the same file is skipped.
    QCOMPARE(ImportDocumentOnce(m.c, PurchaseKind(), {"PURCHDOC_a.txt", Doc}, fields, error),
             ImportOutcome::AlreadyImported);
    QCOMPARE(m.count("tblPurchase"), 1);
    QCOMPARE(m.count("tblImportedDocument WHERE Kind = 'tblPurchase'"), 1);
}

// A document that fails leaves no record: once mended, the same file name imports.
void TestDocuments::failedImportRecordsNothing()
{
    MasterDb m;
    DocFields fields;
    std::optional<ImportError> error;
    // The detail line has only three fields, so the import fails.
    QCOMPARE(ImportDocumentOnce(m.c, QuoteKind(), {"QUOTEDOC_b.txt", "INVNUMBER,Q1\r\n<DETAIL>\r\nA,1,1\r\n"},
                                fields, error),
             ImportOutcome::Failed);
    QVERIFY(error);
    QCOMPARE(error->description, QString("The line has 3 fields; 6 are needed."));
    // A failed import writes neither document rows nor a record row, so the same name is not
    // blocked later.
    QCOMPARE(m.count("tblImportedDocument") + m.count("tblQuote") + m.count("tblQuoteItems"), 0);
    QCOMPARE(ImportDocumentOnce(m.c, QuoteKind(), {"QUOTEDOC_b.txt", Doc}, fields, error),
             ImportOutcome::Imported);
    QVERIFY(!error);
    QCOMPARE(m.count("tblImportedDocument"), 1);
}

void TestDocuments::oldRecordsArePruned()
{
    MasterDb m;
    // The clock is fixed, so both the stamp of the new record and the ages of the seeded rows are
    // known.
    const QDateTime now(QDate(2026, 12, 13), QTime(10, 0), Qt::UTC);
    vx::Clock::setFixed(now);
    const auto stamp = [](const QDateTime &t) { return t.toString("yyyy-MM-ddTHH:mm:ss"); };
    // The two seeded records lie 31 and 29 days before now.
    m.c.execute("INSERT INTO tblImportedDocument (FileName, Kind, FileHash, ImportedAt) VALUES "
                "('old.txt', 'tblQuote', 'x', ?), ('recent.txt', 'tblQuote', 'y', ?)",
                {stamp(now.addDays(-31)), stamp(now.addDays(-29))});
    DocFields fields;
    std::optional<ImportError> error;
    const ImportOutcome outcome = ImportDocumentOnce(m.c, QuoteKind(), {"new.txt", Doc}, fields, error);
    // The fixed clock is cleared before any check, because a failing compare returns at once and
    // would leave it set for later tests.
    vx::Clock::clearFixed();
    QCOMPARE(outcome, ImportOutcome::Imported);
    QStringList names;
    for (auto r = m.c.query("SELECT FileName, ImportedAt FROM tblImportedDocument ORDER BY FileName");
         !r.eof(); r.moveNext())
        names << r.text("FileName") + " " + r.text("ImportedAt");
    // Importing new.txt drops the 31-day-old record and keeps the 29-day-old one, so the pruning
    // age lies between those; the new row carries the fixed time.
    QCOMPARE(names, (QStringList{"new.txt 2026-12-13T10:00:00", "recent.txt " + stamp(now.addDays(-29))}));
}

// Files claimed by a save that was stopped come back under their names, unless a new file of
// that name has come meanwhile; other hidden files are left alone.
void TestDocuments::claimedFilesAreRestored()
{
    vx::test::ProgramFolder f;
    const QString a = "QUOTEDOC_Main_1_Q1_20261201.txt", b = "QUOTEDOC_Main_2_Q2_20261201.txt";
    // Both a and b have claimed copies left from a stopped save, and b has also been downloaded
    // again under its own name.
    f.writeBytes("downloads/" + ClaimedName(a), "old a");
    f.writeBytes("downloads/" + ClaimedName(b), "old b");
    f.writeBytes("downloads/" + b, "new b");
    f.writeBytes("downloads/.hidden.txt", "x");
    // A claimed name is the document name with a leading dot and ".saving" after it.
    QCOMPARE(ClaimedName(a), "." + a + ".saving");
    QCOMPARE(ClaimedDocument(ClaimedName(a)), a);
    // ClaimedDocument gives an empty name for a bare ".saving" and for a name that is not claimed.
    QCOMPARE(ClaimedDocument(".saving"), QString());
    QCOMPARE(ClaimedDocument(a), QString());
    // Only a is restored; b's claim stays because a new b already holds the name.
    QCOMPARE(RestoreClaims(f.file("downloads")), QStringList{a});
    QCOMPARE(f.readBytes("downloads/" + a), QByteArray("old a"));
    QCOMPARE(f.readBytes("downloads/" + b), QByteArray("new b"));
    QCOMPARE(f.readBytes("downloads/" + ClaimedName(b)), QByteArray("old b"));
    // A hidden file without the ".saving" ending is not touched.
    QVERIFY(f.exists("downloads/.hidden.txt"));
    // After restoring, the listing shows the restored a and the new b; the dot names are not
    // listed.
    QCOMPARE(ListDocuments(f.file("downloads"), "QUOTEDOC"), (QStringList{a, b}));
}

// A file is whole once nothing has changed it for a tick: by its change time, or by an
// earlier look with the same stamp. A change starts the tick again; a file gone is forgotten.
void TestDocuments::wholeDocumentsStayUnchangedOverATick()
{
    vx::test::ProgramFolder f;
    f.writeBytes("downloads/A.txt", "a");
    f.writeBytes("downloads/B.txt", "b");
    const QString folder = f.file("downloads");
    const QStringList names{"A.txt", "B.txt", "Gone.txt"};
    // The file's change time in nanoseconds serves as the wall time, so A and B look just written.
    const qint64 wall = vx::files::stampOf(f.file("downloads/A.txt")).changedNs;
    Looks looks;
    // Just written: not whole yet.
    QCOMPARE(WholeDocuments(folder, names, looks, 1000, wall, 500), QStringList());
    // Only the two files that exist are remembered; Gone.txt gets no look.
    QCOMPARE(looks.size(), 2);
    // Half a tick later, by the steady clock only: still not.
    QCOMPARE(WholeDocuments(folder, names, looks, 1400, wall, 500), QStringList());
    // B grows meanwhile; a tick after the first look A is whole, B's tick starts again.
    QFile grow(f.file("downloads/B.txt"));
    QVERIFY(grow.open(QIODevice::Append));
    grow.write("more");
    grow.close();
    // A was first seen unchanged at 1000, so 1500 completes its tick; B's new stamp is first seen
    // at 1500.
    QCOMPARE(WholeDocuments(folder, names, looks, 1500, wall, 500), QStringList{"A.txt"});
    // At 2000, B has been unchanged for 500 since its new stamp was seen.
    QCOMPARE(WholeDocuments(folder, names, looks, 2000, wall, 500), (QStringList{"A.txt", "B.txt"}));
    // By the change time alone: a file unchanged for a tick is whole at the first look.
    Looks fresh;
    // A wall time 10 s after the change is far past the tick, so both files are whole with no
    // earlier look.
    QCOMPARE(WholeDocuments(folder, names, fresh, 0, wall + 10'000'000'000LL, 500), (QStringList{"A.txt", "B.txt"}));
    QFile::remove(f.file("downloads/A.txt"));
    // After A is removed, the next listing drops its look.
    WholeDocuments(folder, names, fresh, 0, wall, 500);
    QVERIFY(!fresh.contains("A.txt"));
}

QTEST_GUILESS_MAIN(TestDocuments)
#include "test_documents.moc"
