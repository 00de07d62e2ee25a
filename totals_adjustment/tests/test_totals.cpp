// The amount rules and the stored correction, on a real sales database.
#include <QtTest>

#include "tallyfolder.h"
#include "totals.h"

#include <vx/numbers.h>
#include <vx/runtimeerror.h>

using namespace tally;
using namespace tallytest;

// The adjust tests each use the database makeStation builds; the rule tests use no files.
class TestTotals : public QObject {
    Q_OBJECT
private slots:
    void keyFilter_data();
    void keyFilter();
    void decimals_data();
    void decimals();
    void totalsAgainstTurnover_data();
    void totalsAgainstTurnover();
    void sumBeyondTheRange_data();
    void sumBeyondTheRange();
    void journalLinesOfWorkedExample();
    void cashierListAndFigures();
    void adjustSetsCashierAndFinancialSums();
    void adjustStoresWholeCents();
    void adjustUnknownCashierChangesNothing_data();
    void adjustUnknownCashierChangesNothing();
    void adjustNameWithQuote();
};

void TestTotals::keyFilter_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("passes");
    // Backspace (8), the point (46) and digits 48 to 57 pass; every other code tried in 0 to 255
    // is rejected.
    QTest::newRow("backspace") << 8 << true;
    QTest::newRow("point") << 46 << true;
    QTest::newRow("digit 0") << 48 << true;
    QTest::newRow("digit 9") << 57 << true;
    QTest::newRow("letter a") << int('a') << false;
    QTest::newRow("minus") << 45 << false;
    QTest::newRow("slash") << 47 << false;
    QTest::newRow("colon") << 58 << false;
    QTest::newRow("comma") << 44 << false;
    QTest::newRow("code 0") << 0 << false;
    QTest::newRow("code 7") << 7 << false;
    QTest::newRow("tab") << 9 << false;
    QTest::newRow("code 255") << 255 << false;
    // Codes outside 0 to 255, such as 256 and -1, are expected to pass rather than be filtered.
    QTest::newRow("code 256") << 256 << true;
    QTest::newRow("negative") << -1 << true;
}

void TestTotals::keyFilter()
{
    QFETCH(int, code);
    QFETCH(bool, passes);
    QCOMPARE(AmountKeyPasses(code), passes);
}

void TestTotals::decimals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("tooMany");
    QTest::newRow("none") << "550" << false;
    QTest::newRow("one") << "550.25" << false;
    QTest::newRow("two") << "550.2.5" << true;
    // Two points side by side count as too many, just as points apart do.
    QTest::newRow("adjacent") << "1.." << true;
    // Empty text has no point, so it is not too many.
    QTest::newRow("empty") << "" << false;
}

void TestTotals::decimals()
{
    QFETCH(QString, text);
    QFETCH(bool, tooMany);
    QCOMPARE(HasTooManyDecimals(text), tooMany);
}

void TestTotals::totalsAgainstTurnover_data()
{
    QTest::addColumn<QString>("cash");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("card2");
    QTest::addColumn<QString>("charge");
    QTest::addColumn<QString>("turnover");
    QTest::addColumn<QString>("total");
    QTest::addColumn<bool>("match");
    QTest::newRow("worked example") << "550" << "450" << "0" << "0" << "1000.00" << "1000.00" << true;
    QTest::newRow("one cent short") << "550" << "449.99" << "0" << "0" << "1000.00" << "999.99" << false;
    // Empty boxes count as zero, and the total is still written with two decimals.
    QTest::newRow("empty boxes") << "" << "" << "" << "" << "0.00" << "0.00" << true;
    QTest::newRow("cents add up") << "0.1" << "0.2" << "0.3" << "0.4" << "1.00" << "1.00" << true;
    QTest::newRow("split over four") << "900" << "300" << "150" << "50" << "1400.00" << "1400.00" << true;
    // Text that is not a number counts as zero, so 0 plus 1000 still matches the turnover.
    QTest::newRow("text not a number") << "abc" << "1000" << "0" << "0" << "1000.00" << "1000.00" << true;
    QTest::newRow("too much") << "1000" << "0.01" << "0" << "0" << "1000.00" << "1000.01" << false;
    // Each amount counts as the whole cents it is stored as.
    QTest::newRow("third decimals, stored sum") << "500.005" << "499.995" << "0" << "0" << "1000.00" << "1000.01" << false;
    // 600.004 is stored as 600.00 and 399.996 as 400.00, so the sum is exactly 1000.00.
    QTest::newRow("third decimals round off") << "600.004" << "399.996" << "0" << "0" << "1000.00" << "1000.00" << true;
}

void TestTotals::totalsAgainstTurnover()
{
    QFETCH(QString, cash);
    QFETCH(QString, card);
    QFETCH(QString, card2);
    QFETCH(QString, charge);
    QFETCH(QString, turnover);
    QFETCH(QString, total);
    QFETCH(bool, match);
    // The amounts go in the order cash, card, card2, charge, and TotalsMatch compares the summed
    // text with the turnover text.
    const QString sum = SumTotal({cash, card, card2, charge});
    QCOMPARE(sum, total);
    QCOMPARE(TotalsMatch(sum, turnover), match);
}

// The four amounts add up exactly to the edge of the currency's range; one cent more is
// the Overflow error, never a wrapped total.
void TestTotals::sumBeyondTheRange_data()
{
    QTest::addColumn<QString>("cash");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("total");   // "" for the Overflow error
    // 922337203685477 plus 0.58 must come out exactly as the edge value, with no rounding.
    QTest::newRow("at the edge") << "922337203685477" << "0.58" << "922337203685477.58";
    QTest::newRow("a cent more") << "922337203685477" << "0.59" << "";
    QTest::newRow("plus one") << "922337203685477" << "1" << "";
    // An exponent is read as a number, but 1e17 lies beyond the range.
    QTest::newRow("exponent beyond") << "1e17" << "0" << "";
    QTest::newRow("twenty digits") << "99999999999999999999" << "0" << "";
}

void TestTotals::sumBeyondTheRange()
{
    QFETCH(QString, cash);
    QFETCH(QString, card);
    QFETCH(QString, total);
    const NewAmounts amounts{cash, card, QStringLiteral("0"), QStringLiteral("0")};
    if (!total.isEmpty()) {
        // Rows with a total must sum without throwing.
        QCOMPARE(SumTotal(amounts), total);
        return;
    }
    try {
        SumTotal(amounts);
        QFAIL("no Overflow error");
    } catch (const vx::RuntimeError &e) {
        // The Overflow error is expected as vx::RuntimeError number 6 with description "Overflow".
        QCOMPARE(e.number(), 6);
        QCOMPARE(e.description(), QString("Overflow"));
    }
}

void TestTotals::journalLinesOfWorkedExample()
{
    // The totals are given by position: turnover 1000, cash 600, card 400, card2 and charge left
    // default.
    const QStringList lines = JournalLines(QStringLiteral("Thandi"),
                                           {vx::Currency::fromWhole(1000), vx::Currency::fromWhole(600),
                                            vx::Currency::fromWhole(400), {}, {}},
                                           {QStringLiteral("550"), QStringLiteral("450"), QStringLiteral("0"),
                                            QStringLiteral("0")});
    // Old amounts are written with two decimals, new ones exactly as typed.
    QCOMPARE(lines, QStringList({"Sales adjusted for Thandi", "Cash adjusted FROM 600.00 to 550",
                                 "Card adjusted FROM 400.00 to 450", "Card2 adjusted FROM 0.00 to 0",
                                 "Charge adjusted FROM 0.00 to 0"}));
}

void TestTotals::cashierListAndFigures()
{
    vx::test::ProgramFolder f;
    makeStation(f);
    QCOMPARE(LoadCashiers(f.path()), QStringList({"Andre", "O'Brien", "Thandi"}));
    CashierTotals t;
    // The lower-case "andre" finds Andre, so the lookup ignores case; an unknown name returns
    // false.
    QVERIFY(ReadCashier(f.path(), QStringLiteral("andre"), t));
    QCOMPARE(t.turnover, vx::Currency::fromWhole(1400));
    QCOMPARE(t.card2, vx::Currency::fromWhole(150));
    QCOMPARE(t.charge, vx::Currency::fromWhole(50));
    QVERIFY(!ReadCashier(f.path(), QStringLiteral("Nobody"), t));
}

void TestTotals::adjustSetsCashierAndFinancialSums()
{
    vx::test::ProgramFolder f;
    makeStation(f);
    // The empty charge box is stored as 0.
    QCOMPARE(AdjustTotals(f.path(), QStringLiteral("Thandi"), vx::Currency::fromWhole(1000),
                          {QStringLiteral("550"), QStringLiteral("450.10"), QStringLiteral("0"), QStringLiteral("")}),
             SaveResult::Saved);
    const QString db = f.file(QStringLiteral("Posdata/Sales.mdb"));
    const auto cashier = rows(db, QStringLiteral("select turnoveramount, totalcash, totalcard, totalcard2, totalcharge "
                                                 "from tblSalesCashier where cashiername = 'Thandi'"));
    QCOMPARE(cashier.size(), 1);
    QCOMPARE(cashier[0], QVariantList({1000.0, 550.0, 450.1, 0.0, 0.0}));
    const auto fin = rows(db, QStringLiteral("select TotalCash, TotalCard, TotalCard2, TotalCharge, turnoveramount, "
                                             "VoidAmount from tblSalesFinancial"));
    QCOMPARE(fin.size(), 1);
    // Sums over all cashiers; the other columns stay.
    QCOMPARE(fin[0], QVariantList({1450.0, 750.1, 150.0, 50.0, 2400.0, 12.5}));
    // The other cashiers are untouched.
    QCOMPARE(rows(db, QStringLiteral("select totalcash from tblSalesCashier where cashiername = 'Andre'"))[0][0],
             QVariant(900.0));
}

// The cashier row and the day totals hold the same whole cents, so the day totals are the
// exact sums of the cashier rows.
void TestTotals::adjustStoresWholeCents()
{
    vx::test::ProgramFolder f;
    makeStation(f);
    // 600.004, 399.996 and 0.005 are stored as 600.00, 400.00 and 0.01.
    AdjustTotals(f.path(), QStringLiteral("Thandi"), vx::Currency::fromWhole(1000),
                 {QStringLiteral("600.004"), QStringLiteral("399.996"), QStringLiteral("0.005"), QStringLiteral("0")});
    const QString db = f.file(QStringLiteral("Posdata/Sales.mdb"));
    QCOMPARE(rows(db, QStringLiteral("select totalcash, totalcard, totalcard2 from tblSalesCashier "
                                     "where cashiername = 'Thandi'"))[0],
             QVariantList({600.0, 400.0, 0.01}));
    const auto fin = rows(db, QStringLiteral("select TotalCash, TotalCard, TotalCard2 from tblSalesFinancial"))[0];
    // The day totals add Andre's 900, 300 and 150 to Thandi's stored cents: 1500, 700 and 150.01.
    QCOMPARE(fin, QVariantList({1500.0, 700.0, 150.01}));
    const auto sums = rows(db, QStringLiteral("select sum(totalcash), sum(totalcard), sum(totalcard2) "
                                              "from tblSalesCashier"))[0];
    for (int i = 0; i < 3; ++i)
        QCOMPARE(vx::FormatMoney(sums[i].toDouble()), vx::FormatMoney(fin[i].toDouble()));
}

// A save that cannot set both the cashier row and the day totals changes neither.
void TestTotals::adjustUnknownCashierChangesNothing_data()
{
    QTest::addColumn<QString>("cashier");
    QTest::addColumn<bool>("dayTotalsRow");
    QTest::addColumn<QString>("error");
    // Either missing row must make the whole save fail with the given description.
    QTest::newRow("unknown cashier") << "Nobody" << true << "No sales totals found for Nobody";
    QTest::newRow("no day totals row") << "Thandi" << false << "No day totals found in tblSalesFinancial";
}

void TestTotals::adjustUnknownCashierChangesNothing()
{
    QFETCH(QString, cashier);
    QFETCH(bool, dayTotalsRow);
    QFETCH(QString, error);
    vx::test::ProgramFolder f;
    makeStation(f);
    const QString db = f.file(QStringLiteral("Posdata/Sales.mdb"));
    if (!dayTotalsRow) {
        vx::db::Connection c;
        c.openFile(db);
        // Deleting the only day totals row leaves the cashier update with no partner row.
        c.execute(QStringLiteral("delete from tblSalesFinancial"));
    }
    // A snapshot of both tables, compared after the failed save.
    const auto before = rows(db, QStringLiteral("select * from tblSalesCashier")) + rows(db, QStringLiteral("select * from tblSalesFinancial"));
    try {
        AdjustTotals(f.path(), cashier, vx::Currency::fromWhole(1000),
                     {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
        QFAIL("the save was taken as done");
    } catch (const vx::db::Error &e) {
        QCOMPARE(e.description(), error);
    }
    // Equal snapshots show the cashier row was not changed even when only the day totals were
    // missing.
    QCOMPARE(rows(db, QStringLiteral("select * from tblSalesCashier")) + rows(db, QStringLiteral("select * from tblSalesFinancial")), before);
}

void TestTotals::adjustNameWithQuote()
{
    vx::test::ProgramFolder f;
    makeStation(f);
    // The apostrophe in the name must neither break the statement nor touch other rows; the
    // default turnover is passed.
    AdjustTotals(f.path(), QStringLiteral("O'Brien"), {},
                 {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});
    CashierTotals t;
    QVERIFY(ReadCashier(f.path(), QStringLiteral("O'Brien"), t));
    // All four amounts were "0", so cash reads back as the default Currency.
    QCOMPARE(t.cash, vx::Currency());
    QCOMPARE(LoadCashiers(f.path()).size(), 3);
}

// QTEST_MAIN supplies main, which builds the application and runs every slot of TestTotals.
QTEST_MAIN(TestTotals)
#include "test_totals.moc"
