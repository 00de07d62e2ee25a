// Entry rules (key filters, loan days, dates, item rows, totals), the accounts hand-over in
// the settings store, and ticket numbering with the summary row on a real pawn database.
#include <QtTest>

#include "pawnrules.h"

#include <vx/runtimeerror.h>

#include <vx/database.h>
#include <vx/settings.h>
#include <vx/testfolder.h>

using namespace pawn;

// Each X_data slot fills a table whose rows QTest feeds one by one to the slot X of the same name.
// The rule functions are pure and share no state between rows. The numbering and summary checks
// each build their own program folder with a new pawn database, so no row or slot sees another's
// data.
class TestPawnRules : public QObject {
    Q_OBJECT
private slots:
    void keyFilters_data();
    void keyFilters();
    void loanDays_data();
    void loanDays();
    void repurchaseDate_data();
    void repurchaseDate();
    void entryDateRoundTrip();
    void itemRow_data();
    void itemRow();
    void totalsWorkedExample();
    void totalsOfRows_data();
    void totalsOfRows();
    void totalsBeyondTheRangeOverflow();
    void configuredFee_data();
    void configuredFee();
    void pickedCustomer_data();
    void pickedCustomer();
    void numberingFromEmptyTable();
    void numberingFromStoredNumber();
    void numberingRollsBackWithTheTransaction();
    void summaryRowStoredAsWritten();
    void summaryRowRefusesABadDate();
};

void TestPawnRules::keyFilters_data()
{
    // The two columns give the expected answers of the amount filter and the day filter for the
    // same key code. Both admit backspace and the digits 0 to 9, only the amount filter admits
    // '.', and tab, signs, '/', ':' and letters pass neither.
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("amount");
    QTest::addColumn<bool>("days");
    QTest::newRow("NUL") << 0 << false << false;
    QTest::newRow("7") << 7 << false << false;
    QTest::newRow("backspace") << 8 << true << true;
    QTest::newRow("tab") << 9 << false << false;
    QTest::newRow("+") << 43 << false << false;
    QTest::newRow("-") << 45 << false << false;
    QTest::newRow(".") << 46 << true << false;
    QTest::newRow("/") << 47 << false << false;
    QTest::newRow("0") << 48 << true << true;
    QTest::newRow("9") << 57 << true << true;
    QTest::newRow(":") << 58 << false << false;
    QTest::newRow("a") << int('a') << false << false;
    QTest::newRow("255") << 255 << false << false;
    // Codes outside 0..255 (here 256 and -1) pass both filters, while every listed code inside
    // that range is judged by the rules above.
    QTest::newRow("256") << 256 << true << true;
    QTest::newRow("negative") << -1 << true << true;
}

void TestPawnRules::keyFilters()
{
    QFETCH(int, code);
    QFETCH(bool, amount);
    QFETCH(bool, days);
    QCOMPARE(AmountKeyAllowed(code), amount);
    QCOMPARE(DayKeyAllowed(code), days);
}

void TestPawnRules::loanDays_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("checked");
    // CheckedLoanDays turns empty text into the 30-day default, caps anything above 90 at 90, and
    // keeps 0 as typed rather than replacing it with the default.
    QTest::newRow("empty") << "" << "30";
    QTest::newRow("within") << "45" << "45";
    QTest::newRow("limit") << "90" << "90";
    QTest::newRow("above") << "120" << "90";
    QTest::newRow("zero") << "0" << "0";
}

void TestPawnRules::loanDays()
{
    QFETCH(QString, typed);
    QFETCH(QString, checked);
    QCOMPARE(CheckedLoanDays(typed), checked);
}

void TestPawnRules::repurchaseDate_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("text");
    // The expected text has a two-digit day, a short month name and a four-digit year, which is
    // the form EntryDateText writes. 30 days from the fifth of a 30-day month lands on the fifth
    // of the next month.
    QTest::newRow("30 days") << QDate(2024, 6, 5) << "30" << "05 Jul 2024";
    QTest::newRow("over year end") << QDate(2024, 12, 20) << "90" << "20 Mar 2025";
    // 28 days from the first of February in a leap year lands on the 29th, so the sum follows the
    // calendar and not a fixed month length.
    QTest::newRow("leap day") << QDate(2024, 2, 1) << "28" << "29 Feb 2024";
    // RepurchaseDateFor does not apply the 30-day default of CheckedLoanDays: an empty count adds
    // no days and gives today back.
    QTest::newRow("empty is today") << QDate(2024, 6, 5) << "" << "05 Jun 2024";
}

void TestPawnRules::repurchaseDate()
{
    QFETCH(QDate, today);
    QFETCH(QString, days);
    QFETCH(QString, text);
    QCOMPARE(EntryDateText(RepurchaseDateFor(today, days)), text);
}

// EntryDate reads only the text form that EntryDateText writes, so each date survives the round
// trip. ISO text and a null string both give an invalid QDate instead of a guess.
void TestPawnRules::entryDateRoundTrip()
{
    for (const QDate &d : {QDate(2024, 1, 9), QDate(2025, 5, 31), QDate(2026, 12, 1)})
        QCOMPARE(EntryDate(EntryDateText(d)), d);
    QVERIFY(!EntryDate(QStringLiteral("2024-06-05")).isValid());
    QVERIFY(!EntryDate(QString()).isValid());
}

void TestPawnRules::itemRow_data()
{
    QTest::addColumn<QString>("purchase");
    QTest::addColumn<QString>("rePurchase");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("interest");
    // Price is the re-purchase amount with two decimals, and interest is re-purchase minus
    // purchase: 650 - 500 = 150.00, and 20.05 - 12.50 = 7.55.
    QTest::newRow("loan") << "500" << "650" << "650.00" << "150.00";
    QTest::newRow("cents") << "12.50" << "20.05" << "20.05" << "7.55";
    // With no re-purchase amount the price stays empty and the re-purchase counts as zero, so
    // interest is 0 - 500 = -500.00.
    QTest::newRow("buy: no re-purchase") << "500" << "" << "" << "-500.00";
}

void TestPawnRules::itemRow()
{
    QFETCH(QString, purchase);
    QFETCH(QString, rePurchase);
    QFETCH(QString, price);
    QFETCH(QString, interest);
    // Seven input texts. The first four have blanks around them to show they come back trimmed,
    // the fifth is empty, and the last two are the amounts as typed.
    const QStringList t =
        ItemRowTexts({QStringLiteral(" Gold ring "), QStringLiteral(" Acme "), QStringLiteral("M1 "),
                      QStringLiteral(" SN9"), QString(), purchase, rePurchase});
    // Ten output texts: the five trimmed fields, both amounts unchanged, a quantity of "1", the
    // price and the interest.
    QCOMPARE(t.size(), 10);
    QCOMPARE(t.mid(0, 5), QStringList({"Gold ring", "Acme", "M1", "SN9", ""}));
    QCOMPARE(t[5], purchase);
    QCOMPARE(t[6], rePurchase);
    QCOMPARE(t[7], QStringLiteral("1"));
    QCOMPARE(t[8], price);
    QCOMPARE(t[9], interest);
}

// The fee joins the re-purchase total once per ticket, not once per item. One item gives 650 + 150
// = 800.00. With a second item of 260 it gives 650 + 260 + 150 = 1060.00, while the purchase total
// is just 500 + 200.
void TestPawnRules::totalsWorkedExample()
{
    const vx::Currency fee = vx::Currency::fromText("150");
    QList<ItemAmounts> items{ItemAmountsOf("500", "650")};
    Totals t = TotalsOf(items, fee);
    QCOMPARE(t.TotalCost, QStringLiteral("500.00"));
    QCOMPARE(t.TotalRePurchCost, QStringLiteral("800.00"));
    items.append(ItemAmountsOf("200", "260"));
    t = TotalsOf(items, fee);
    QCOMPARE(t.TotalCost, QStringLiteral("700.00"));
    QCOMPARE(t.TotalRePurchCost, QStringLiteral("1060.00"));
}

void TestPawnRules::totalsOfRows_data()
{
    QTest::addColumn<QStringList>("rows");   // "purchase/re-purchase" as typed
    QTest::addColumn<QString>("totalCost");
    QTest::addColumn<QString>("totalRePurch");
    // The fee 150 counts once with the rows.
    QTest::newRow("no rows: no fee either") << QStringList() << "0.00" << "0.00";
    QTest::newRow("two rows") << QStringList{"500/650", "200/260"} << "700.00" << "1060.00";
    // 3 × 99.99 = 299.97. The empty re-purchase amounts count as zero, which leaves the fee of
    // 150.00 alone in the re-purchase total.
    QTest::newRow("a buy's rows: no re-purchase") << QStringList{"99.99/", "99.99/", "99.99/"} << "299.97" << "150.00";
    // 1.005 + 2.005 = 3.010, shown as 3.01, and with the fee 153.01. The row name states the rule
    // that rows are summed before the result is rounded to two places.
    QTest::newRow("amounts summed before rounding") << QStringList{"1.005/1.005", "2.005/2.005"} << "3.01" << "153.01";
    // 259.5 + 150 = 409.50: an amount typed with one decimal comes back padded to two.
    QTest::newRow("cents as typed") << QStringList{"199.99/259.5"} << "199.99" << "409.50";
}

void TestPawnRules::totalsOfRows()
{
    QFETCH(QStringList, rows);
    QList<ItemAmounts> items;
    for (const QString &row : rows)
        items.append(ItemAmountsOf(row.section('/', 0, 0), row.section('/', 1, 1)));
    const Totals t = TotalsOf(items, vx::Currency::fromText("150"));
    QTEST(t.TotalCost, "totalCost");
    QTEST(t.TotalRePurchCost, "totalRePurch");
}

void TestPawnRules::totalsBeyondTheRangeOverflow()
{
    const vx::Currency fee = vx::Currency::fromText("150");
    // 922337203685000 + 500 goes past the range TotalsOf accepts and throws vx::RuntimeError
    // instead of wrapping. ItemRowTexts throws the same way when its interest, 922337203685477
    // minus -922337203685477, overflows.
    QVERIFY_THROWS_EXCEPTION(vx::RuntimeError,
                             TotalsOf({ItemAmountsOf("922337203685000.00", ""), ItemAmountsOf("500", "")}, fee));
    QVERIFY_THROWS_EXCEPTION(vx::RuntimeError, ItemRowTexts({"x", "", "", "", "", "-922337203685477", "922337203685477"}));
    // 922337203684977 + 500 = 922337203685477.00 is still accepted and printed exactly, which puts
    // the edge of the range between this sum and the one above.
    const Totals t = TotalsOf({ItemAmountsOf("922337203684977.00", ""), ItemAmountsOf("500", "")}, fee);
    QCOMPARE(t.TotalCost, QStringLiteral("922337203685477.00"));
}

void TestPawnRules::configuredFee_data()
{
    QTest::addColumn<QStringList>("ini");
    QTest::addColumn<QString>("fee");
    // A missing file or a missing key gives the default "150". Section and key are matched
    // whatever their case, and an empty value comes back empty instead of falling back to the
    // default.
    QTest::newRow("no file") << QStringList() << "150";
    QTest::newRow("no key") << QStringList({"[FEES]", "OTHER=1"}) << "150";
    QTest::newRow("key") << QStringList({"[fees]", "fees=200"}) << "200";
    QTest::newRow("empty key") << QStringList({"[FEES]", "FEES="}) << "";
}

void TestPawnRules::configuredFee()
{
    QFETCH(QStringList, ini);
    QFETCH(QString, fee);
    vx::test::ProgramFolder folder;
    // The file is written only for rows that have lines, so the "no file" row really has no
    // pawnfees.ini.
    if (!ini.isEmpty())
        folder.writeLines(QStringLiteral("Posdata/pawnfees.ini"), ini);
    QCOMPARE(ConfiguredFee(folder.path()), fee);
}

void TestPawnRules::pickedCustomer_data()
{
    QTest::addColumn<QString>("cont");
    QTest::addColumn<bool>("picked");
    // Only True, true, -1 and 1 count as a picked customer. False, 0, any other word and a missing
    // value do not.
    QTest::newRow("True") << "True" << true;
    QTest::newRow("true") << "true" << true;
    QTest::newRow("-1") << "-1" << true;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("False") << "False" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("neither") << "maybe" << false;
    QTest::newRow("missing") << QString() << false;
}

void TestPawnRules::pickedCustomer()
{
    QFETCH(QString, cont);
    QFETCH(bool, picked);
    vx::test::ProgramFolder folder;
    const QString app = "VELTRIX", sec = "ACCOUNTSALES";
    // The null row leaves CONTINUE unset, to cover the missing setting.
    if (!cont.isNull())
        vx::SaveSetting(app, sec, "CONTINUE", cont);
    vx::SaveSetting(app, sec, "CUSTID", "1234");
    vx::SaveSetting(app, sec, "CUSTNAME", "Thandi O'Neill");
    vx::SaveSetting(app, sec, "CUSTDETAIL3", "12 Long St");
    vx::SaveSetting(app, sec, "IDPassport", "8001015009087");
    vx::SaveSetting(app, sec, "TEL", "0821234567");

    // In every row, picked or not, the take writes CONTINUE back as "False", so the second take
    // below reports no customer.
    const PickedCustomer c = TakePickedCustomer();
    QCOMPARE(c.picked, picked);
    if (picked) {
        QCOMPARE(c.CustID, QStringLiteral("1234"));
        QCOMPARE(c.CustName, QStringLiteral("Thandi O'Neill"));
        QCOMPARE(c.Address, QStringLiteral("12 Long St"));
        QCOMPARE(c.IDPassport, QStringLiteral("8001015009087"));
        QCOMPARE(c.Tel, QStringLiteral("0821234567"));
    } else {
        // When nothing was picked the customer fields stay empty, even though the stored settings
        // hold values for them.
        QVERIFY(c.CustID.isEmpty() && c.CustName.isEmpty());
    }
    QCOMPARE(vx::GetSetting(app, sec, "CONTINUE"), QStringLiteral("False"));
    // A second take finds nothing.
    QVERIFY(!TakePickedCustomer().picked);
}

void TestPawnRules::numberingFromEmptyTable()
{
    vx::test::ProgramFolder folder;
    vx::db::Connection db;
    db.openFile(folder.createDatabase("Posdata/PAWNDATA.mdb", "PAWNDATA"));
    // An empty tblNumber reads as 5000. AdvanceTicketNumber then inserts the single row with 5001
    // and returns that number.
    QCOMPARE(ReadTicketNumber(db), QStringLiteral("5000"));
    QCOMPARE(AdvanceTicketNumber(db, "5000"), qint64(5001));
    vx::db::Recordset rs = db.query("SELECT BuyNumber FROM tblNumber");
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.integer("BuyNumber"), qint64(5001));
    QCOMPARE(ReadTicketNumber(db), QStringLiteral("5001"));
}

void TestPawnRules::numberingFromStoredNumber()
{
    vx::test::ProgramFolder folder;
    vx::db::Connection db;
    db.openFile(folder.createDatabase("Posdata/PAWNDATA.mdb", "PAWNDATA"));
    // Two rows are inserted. Only the first by rowid is read and raised, and the second keeps its
    // 1.
    db.execute("INSERT INTO tblNumber (BuyNumber) VALUES (?)", {7311});
    db.execute("INSERT INTO tblNumber (BuyNumber) VALUES (?)", {1});   // only the first row counts
    const QString n = ReadTicketNumber(db);
    QCOMPARE(n, QStringLiteral("7311"));
    QCOMPARE(AdvanceTicketNumber(db, n), qint64(7312));
    vx::db::Recordset rs = db.query("SELECT BuyNumber FROM tblNumber ORDER BY rowid");
    QCOMPARE(rs.integer("BuyNumber"), qint64(7312));
    rs.moveNext();
    QCOMPARE(rs.integer("BuyNumber"), qint64(1));
}

// The number is raised inside a transaction that is never committed. A second connection opened on
// the same file afterwards still reads 6000, so the raise went through that transaction and was
// undone with it.
void TestPawnRules::numberingRollsBackWithTheTransaction()
{
    vx::test::ProgramFolder folder;
    const QString file = folder.createDatabase("Posdata/PAWNDATA.mdb", "PAWNDATA");
    vx::db::Connection a;
    a.openFile(file);
    a.execute("INSERT INTO tblNumber (BuyNumber) VALUES (?)", {6000});
    {
        vx::db::Transaction t(a);
        QCOMPARE(AdvanceTicketNumber(a, ReadTicketNumber(a)), qint64(6001));
    }   // not committed
    vx::db::Connection b;
    b.openFile(file);
    QCOMPARE(ReadTicketNumber(b), QStringLiteral("6000"));
}

void TestPawnRules::summaryRowStoredAsWritten()
{
    vx::test::ProgramFolder folder;
    vx::db::Connection db;
    db.openFile(folder.createDatabase("Posdata/PAWNDATA.mdb", "PAWNDATA"));
    SummaryRow row;
    row.CustID = "1234";
    row.BuyNumber = "5000";
    row.TransType = "LOAN";
    // The currency fields come back as numbers, 700.0 and 1060.5. PurchaseDate, a QDate, and
    // RepurchaseDate, in entry text form, are both stored as ISO text.
    row.TotalPurchaseCost = vx::Currency::fromWhole(700);
    row.TotalRepurchCost = vx::Currency::fromText("1060.5");
    row.PurchaseDate = QDate(2024, 6, 5);
    row.RepurchaseDate = "05 Jul 2024";
    row.Fees = "150";
    // The quotes, semicolons and SQL text in this comment must come back unchanged, and tblSummary
    // must still be there to be read afterwards.
    row.Comment = "Ring's box; \"kept\" -- '); DROP TABLE tblSummary; --";
    row.Custname = "Thandi O'Neill";
    row.Cell = "0821234567";
    row.IDnumber = "8001015009087";
    row.Address = "12 Long St";
    const qint64 id = InsertSummary(db, row);
    vx::db::Recordset rs = db.query("SELECT * FROM tblSummary WHERE id = ?", {id});
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.text("CustID"), QStringLiteral("1234"));
    QCOMPARE(rs.text("BuyNumber"), QStringLiteral("5000"));
    QCOMPARE(rs.text("TransType"), QStringLiteral("LOAN"));
    QCOMPARE(rs.number("TotalPurchaseCost"), 700.0);
    QCOMPARE(rs.number("TotalRepurchCost"), 1060.5);
    QCOMPARE(rs.text("PurchaseDate"), QStringLiteral("2024-06-05"));
    QCOMPARE(rs.text("RepurchaseDate"), QStringLiteral("2024-07-05"));
    QCOMPARE(rs.number("Fees"), 150.0);
    QCOMPARE(rs.text("Comment"), row.Comment);
    QCOMPARE(rs.text("Custname"), row.Custname);
    QCOMPARE(rs.text("Cell"), row.Cell);
    QCOMPARE(rs.text("IDnumber"), row.IDnumber);
    QCOMPARE(rs.text("Address"), row.Address);
    // Fields the row does not set start at 0 for the two flags and stay NULL for the payment
    // fields.
    QCOMPARE(rs.integer("GoodsCollected"), qint64(0));
    QCOMPARE(rs.integer("Completed"), qint64(0));
    QVERIFY(rs.isNull("Paymentmade"));
    QVERIFY(rs.isNull("Paydate"));
}

void TestPawnRules::summaryRowRefusesABadDate()
{
    vx::test::ProgramFolder folder;
    vx::db::Connection db;
    db.openFile(folder.createDatabase("Posdata/PAWNDATA.mdb", "PAWNDATA"));
    SummaryRow row;
    // A RepurchaseDate that EntryDate cannot read makes InsertSummary throw vx::db::Error, and the
    // count below shows no partial row was kept.
    row.RepurchaseDate = "soon";
    QVERIFY_THROWS_EXCEPTION(vx::db::Error, InsertSummary(db, row));
    QCOMPARE(db.query("SELECT COUNT(*) AS n FROM tblSummary").integer("n"), qint64(0));
}

QTEST_MAIN(TestPawnRules)
#include "test_pawnrules.moc"
