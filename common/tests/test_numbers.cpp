/*
 * Pins down two number routines with data-driven rows. LeadingNumber reads the number at the start
 * of a text and ignores the rest. It skips blanks, tabs and line feeds anywhere, stops at a
 * carriage return, a comma or a second point, and reads &H and &O prefixes as hex and octal. A
 * value beyond double range becomes signed infinity or zero. FormatMoney gives exactly two
 * decimals with a point, no grouping and no exponent, and the last test sets a German default
 * locale to show that both keep the point.
 */
#include <QtTest>
#include <limits>
#include <vx/numbers.h>

using namespace vx;

class TestNumbers : public QObject {
    Q_OBJECT
private slots:
    void leadingNumber_data();
    void leadingNumber();
    void money_data();
    void money();
    void moneyIgnoresLocale();
};

void TestNumbers::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("decimal") << "1.5" << 1.5;
    QTest::newRow("trailing text") << "2x" << 2.0;
    QTest::newRow("inner blank ignored") << "1 2" << 12.0;
    QTest::newRow("tabs and line feeds") << "\t3\n4" << 34.0;
    QTest::newRow("no number") << "x" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("negative") << "-2.25" << -2.25;
    QTest::newRow("plus sign") << "+7" << 7.0;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("comma stops") << "1,5" << 1.0;
    QTest::newRow("second point stops") << "1.2.3" << 1.2;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    // An e with no digits after it is not an exponent, so only 5 is read.
    QTest::newRow("bare e stops") << "5e" << 5.0;
    QTest::newRow("hex") << "&HFF" << 255.0;
    QTest::newRow("hex lower") << "&hff" << 255.0;
    QTest::newRow("octal") << "&O17" << 15.0;
    QTest::newRow("hex stops at non digit") << "&H1G" << 1.0;
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("carriage return stops") << "4\r5" << 4.0;
    QTest::newRow("too large") << "1e400" << std::numeric_limits<double>::infinity();
    QTest::newRow("too large, negative") << "-1e400" << -std::numeric_limits<double>::infinity();
    QTest::newRow("too small is zero") << "1e-400" << 0.0;
}

void TestNumbers::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(LeadingNumber(text), expected);
}

void TestNumbers::money_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << 12.0 << "12.00";
    QTest::newRow("zero") << 0.0 << "0.00";
    // Neither negative zero nor a negative that rounds to zero prints a minus sign.
    QTest::newRow("negative zero") << -0.0 << "0.00";
    QTest::newRow("tiny negative") << -0.001 << "0.00";
    // 2.675 has no exact double and the nearest one lies just below it, yet it still gives 2.68,
    // so the rounding is not done on the raw binary value.
    QTest::newRow("half cent up") << 2.675 << "2.68";
    // 0.125 is exact in binary, and it rounds up to 0.13, not to the even 0.12.
    QTest::newRow("exact half up") << 0.125 << "0.13";
    QTest::newRow("negative") << -1234.5 << "-1234.50";
    QTest::newRow("no grouping") << 1234567.891 << "1234567.89";
    QTest::newRow("sum of tenths") << (0.1 + 0.2) << "0.30";
    // 9.995 rounds up, and the carry turns 9.99 into 10.00.
    QTest::newRow("carry into the whole") << 9.995 << "10.00";
    QTest::newRow("1e17 in full") << 1e17 << "100000000000000000.00";
    QTest::newRow("-1e17 in full") << -1e17 << "-100000000000000000.00";
    // The value lies above the signed 64-bit limit of about 9.22e18 and is still printed in full.
    QTest::newRow("beyond 64 bits") << 1e19 << "10000000000000000000.00";
    QTest::newRow("currency's largest as double") << 922337203685477.5807 << "922337203685477.60";
    // Infinity has no digits to print and comes out as 0.00.
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "0.00";
}

void TestNumbers::money()
{
    QFETCH(double, amount);
    QFETCH(QString, expected);
    QCOMPARE(FormatMoney(amount), expected);
}

void TestNumbers::moneyIgnoresLocale()
{
    const QLocale old;
    // German uses a decimal comma, yet both results keep the point. The earlier default is saved
    // above and set back at the end.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(FormatMoney(3.5), QString("3.50"));
    QCOMPARE(LeadingNumber("3.5"), 3.5);
    QLocale::setDefault(old);
}

QTEST_GUILESS_MAIN(TestNumbers)
#include "test_numbers.moc"
