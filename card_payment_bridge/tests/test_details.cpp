// The request and settings checks.
#include <QtTest>

#include "paydetails.h"
#include "bridgetest.h"

#include <vx/ini.h>

using namespace bridge;
using namespace bridgetest;

// Each *_data slot fills a table whose rows QTest runs, one by one, through the slot of the same
// name without the suffix.
class TestDetails : public QObject {
    Q_OBJECT
private slots:
    void amount_data();
    void amount();
    void waitSeconds_data();
    void waitSeconds();
    void checks_data();
    void checks();
    void allPassing();
};

// AMOUNT as the POS writes it, and the cents sent (-1: "Invalid amount entered").
void TestDetails::amount_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("cents");
    QTest::newRow("19.99") << "19.99" << 1999;
    // 12.345 is 1234.5 cents, a half whose even neighbour lies below, so 1234; 12.355 is 1235.5
    // cents and goes up to the even 1236.
    QTest::newRow("12.345 half to even down") << "12.345" << 1234;
    QTest::newRow("12.355 half to even up") << "12.355" << 1236;
    // Rounded at the fourth decimal this is 12.3457, that is 1234.57 cents, so 1235.
    QTest::newRow("further decimals") << "12.34567" << 1235;
    QTest::newRow("blanks around") << " \t19.99 " << 1999;
    QTest::newRow("whole") << "250" << 25000;
    QTest::newRow("point last") << "19." << 1900;
    QTest::newRow("point first") << ".5" << 50;
    QTest::newRow("leading zeros") << "0012.50" << 1250;
    // 0.015 is 1.5 cents, rounded to the even 2; 0.005 below is 0.5 cents, rounded to 0 and so
    // refused as not greater than 0.
    QTest::newRow("half a cent to even up") << "0.015" << 2;
    // 2147483647 is the largest 32-bit value; one cent more is refused below.
    QTest::newRow("largest") << "21474836.47" << 2147483647;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("blanks only") << "   " << -1;
    QTest::newRow("not a number") << "abc" << -1;
    QTest::newRow("thousands comma") << "1,234.50" << -1;
    QTest::newRow("decimal comma") << "10,50" << -1;
    QTest::newRow("negative") << "-5" << -1;
    QTest::newRow("plus sign") << "+5" << -1;
    QTest::newRow("zero") << "0" << -1;
    QTest::newRow("zero cents") << "0.00" << -1;
    QTest::newRow("rounds to no cents") << "0.005" << -1;
    QTest::newRow("text after") << "5.10 ZAR" << -1;
    QTest::newRow("blank inside") << "1 0.5" << -1;
    QTest::newRow("two points") << "12.3.4" << -1;
    QTest::newRow("exponent") << "1e3" << -1;
    QTest::newRow("hexadecimal") << "&H10" << -1;
    QTest::newRow("beyond 32 bits") << "21474836.48" << -1;
    // Here AmountValue itself fails, before WholeCents runs.
    QTest::newRow("beyond the currency") << "99999999999999999999" << -1;
}

// Each row runs twice: through the two helpers, then through GetDetails on a folder holding that
// AMOUNT.
void TestDetails::amount()
{
    QFETCH(QString, amount);
    QFETCH(int, cents);
    const auto value = AmountValue(amount);
    // WholeCents runs only on a parsed amount, so a -1 row holds whether the text or the cent
    // count fails.
    const auto whole = value ? WholeCents(*value) : std::nullopt;
    QCOMPARE(whole, cents < 0 ? std::nullopt : std::optional<qint32>(cents));
    // The same through the request: the message, and nothing read past it.
    vx::test::ProgramFolder f;
    // GetDetails only reads and checks, so this address needs no service behind it.
    setUp(f, QStringLiteral("http://127.0.0.1:1/payment"), amount);
    PaymentDetails d;
    bool pinPad = false;
    // The callback runs only once the printer and amount checks pass; the other settings setUp
    // writes are valid, so the flag shows whether the amount was accepted.
    QCOMPARE(GetDetails(f.path(), d, [&] { pinPad = true; }),
             cents < 0 ? QStringLiteral("Invalid amount entered") : QString());
    QCOMPARE(pinPad, cents >= 0);
    if (cents >= 0)
        QCOMPARE(d.Cents, cents);
}

void TestDetails::waitSeconds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds");   // -1: refused
    QTest::newRow("unset") << "" << 300;
    // Blanks alone count as unset, like empty text.
    QTest::newRow("blanks") << "   " << 300;
    QTest::newRow("short") << "1" << 1;
    QTest::newRow("blanks around") << " 45 " << 45;
    QTest::newRow("a day") << "86400" << 86400;
    QTest::newRow("zero") << "0" << -1;
    QTest::newRow("negative") << "-5" << -1;
    QTest::newRow("fraction") << "1.5" << -1;
    QTest::newRow("with unit") << "30s" << -1;
    QTest::newRow("beyond a day") << "86401" << -1;
}

void TestDetails::waitSeconds()
{
    QFETCH(QString, text);
    QFETCH(int, seconds);
    QCOMPARE(WaitSecondsValue(text), seconds < 0 ? std::nullopt : std::optional<int>(seconds));
}

// One setting spoilt per row; the message of the first failing check.
void TestDetails::checks_data()
{
    QTest::addColumn<QString>("where");   // "store" or the ini section
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("pinPadShown");
    // pinPadShown is false for failures before the callback (printer, terminal, cashier, amount)
    // and true for the site and TIMEOUT ones after it.
    QTest::newRow("no printer") << "PRINTER_SETUP" << "RECEIPT_NAME" << "" << "No printer name setup" << false;
    QTest::newRow("no site id") << "KORVA_CARD_INTEGRATION" << "SITEID" << "" << "Invalid Site ID" << true;
    QTest::newRow("no site url") << "KORVA_CARD_INTEGRATION" << "SITEURL" << "" << "Invalid Site URL" << true;
    QTest::newRow("terminal empty") << "store" << "TERMINAL" << "" << "Incorrect POS terminal number" << false;
    QTest::newRow("terminal text") << "store" << "TERMINAL" << "T3" << "Incorrect POS terminal number" << false;
    QTest::newRow("cashier fraction") << "store" << "CASHIERID" << "1.5" << "Incorrect CASHIER id" << false;
    QTest::newRow("wait zero") << "KORVA_CARD_INTEGRATION" << "TIMEOUT" << "0"
                               << "Invalid TIMEOUT: give the wait for the card service in whole seconds (1 to 86400)"
                               << true;
    // 99999999 is 9999999900 cents, beyond 2147483647.
    QTest::newRow("amount beyond 32 bits") << "store" << "AMOUNT" << "99999999" << "Invalid amount entered" << false;
}

void TestDetails::checks()
{
    QFETCH(QString, where);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(bool, pinPadShown);
    vx::test::ProgramFolder f;
    setUp(f, QStringLiteral("http://127.0.0.1:1/payment"));
    // Only the named key changes; the rest stays as setUp wrote it, so the spoilt setting is the
    // first check to fail.
    if (where == QLatin1String("store"))
        vx::SaveSetting(kApp, kSection, key, value);
    else
        vx::WriteINI(f.file(QStringLiteral("Posdata/Posconfig.ini")), where, key, value);
    PaymentDetails d;
    bool shown = false;
    QCOMPARE(GetDetails(f.path(), d, [&] { shown = true; }), message);
    QCOMPARE(shown, pinPadShown);
}

void TestDetails::allPassing()
{
    vx::test::ProgramFolder f;
    setUp(f, QStringLiteral("http://127.0.0.1:1/payment"));
    PaymentDetails d;
    QCOMPARE(GetDetails(f.path(), d), QString());
    QCOMPARE(d.Terminal, QString("3"));
    QCOMPARE(d.CashierId, QString("17"));
    QCOMPARE(d.Reference, QString("INV-1042"));
    // With four decimals kept, 19.99 is held as the raw value 199900.
    QCOMPARE(d.Amount, vx::Currency::fromRaw(199900));
    QCOMPARE(d.Cents, 1999);
    QCOMPARE(d.PrinterName, QString("Receipt Printer"));
    QCOMPARE(d.SiteId, QString("SITE-0042"));
    QCOMPARE(d.SiteUrl, QString("http://127.0.0.1:1/payment"));
    QCOMPARE(d.WaitSeconds, 300);
    // The same d is filled again, so WaitSeconds becoming 20 shows TIMEOUT is read on each call.
    vx::WriteINI(f.file(QStringLiteral("Posdata/Posconfig.ini")), QStringLiteral("KORVA_CARD_INTEGRATION"),
                 QStringLiteral("TIMEOUT"), QStringLiteral("20"));
    QCOMPARE(GetDetails(f.path(), d), QString());
    QCOMPARE(d.WaitSeconds, 20);
}

QTEST_MAIN(TestDetails)
#include "test_details.moc"
