// The currency type: exact conversions, checked arithmetic and the Overflow error.
#include <QtTest>
#include <limits>
#include <vx/currency.h>
#include <vx/numbers.h>
#include <vx/runtimeerror.h>

using vx::Currency;

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kNoRaw = 0x7ead;   // marks "overflows" in the tables (not a tested value)

// The raw value of `make()`, or -1 with `number` set when it throws a runtime error.
template <class F> qint64 rawOrError(F make, int &number)
{
    // number is reset first, so a row that succeeds reports 0.
    number = 0;
    try {
        return make().raw();
    } catch (const vx::RuntimeError &e) {
        number = e.number();
        return kNoRaw;
    }
}

} // namespace

// Each X_data slot fills a table of rows, and QtTest runs the matching X slot once per row.
class TestCurrency : public QObject {
    Q_OBJECT
private slots:
    void fromText_data();
    void fromText();
    void fromDouble_data();
    void fromDouble();
    void arithmetic_data();
    void arithmetic();
    void overflowIsTheRuntimeError();
    void formatExactOverTheRange_data();
    void formatExactOverTheRange();
    void toStringRoundTrips_data();
    void toStringRoundTrips();
};

void TestCurrency::fromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("raw");   // kNoRaw: Overflow
    QTest::newRow("whole") << "12" << qint64(120000);
    QTest::newRow("cents") << "12.34" << qint64(123400);
    // Scanning stops at the first character that cannot continue the number.
    QTest::newRow("trailing text") << "850.5 rand" << qint64(8505000);
    // The scanner drops blanks, so "1 000.25" reads as 1000.25.
    QTest::newRow("inner blanks") << "1 000.25" << qint64(10002500);
    QTest::newRow("no number") << "abc" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("negative") << "-900" << qint64(-9000000);
    QTest::newRow("fifth decimal below half") << "1.00004" << qint64(10000);
    QTest::newRow("half to even, down") << "1.00005" << qint64(10000);
    QTest::newRow("half to even, up") << "1.00015" << qint64(10002);
    QTest::newRow("just past half") << "1.000050001" << qint64(10001);
    QTest::newRow("negative half to even") << "-2.00025" << qint64(-20002);
    QTest::newRow("below a unit") << "0.00004999" << qint64(0);
    // Here the kept count is 0: the dropped '5' has nothing after it and units 0 is even, so it
    // stays 0.
    QTest::newRow("half a unit") << "0.00005" << qint64(0);
    QTest::newRow("far below") << "0.0000000001" << qint64(0);
    QTest::newRow("exponent") << "1.5e3" << qint64(15000000);
    QTest::newRow("negative exponent") << "125e-2" << qint64(12500);
    QTest::newRow("hex") << "&H10" << qint64(160000);
    QTest::newRow("leading zeros") << "000000000000000000000012.5" << qint64(125000);
    QTest::newRow("largest") << "922337203685477.5807" << kMax;
    QTest::newRow("smallest") << "-922337203685477.5808" << kMin;
    QTest::newRow("rounds to largest") << "922337203685477.58074" << kMax;
    QTest::newRow("one past largest") << "922337203685477.5808" << kNoRaw;
    QTest::newRow("rounds past largest") << "922337203685477.58075" << kNoRaw;
    QTest::newRow("one past smallest") << "-922337203685477.5809" << kNoRaw;
    // All 19 digits fit in kept, but the magnitude exceeds the largest raw, so fromMagnitude
    // raises Overflow.
    QTest::newRow("fifteen nines") << "999999999999999" << kNoRaw;
    // kept becomes 24, more than 19, so Overflow comes before any digit is converted.
    QTest::newRow("twenty digits") << "12345678901234567890" << kNoRaw;
    QTest::newRow("huge exponent") << "1e400" << kNoRaw;
    // The digit loop passes the positive limit before the last digit.
    QTest::newRow("huge hex") << "&HFFFFFFFFFFFFFFFF" << kNoRaw;
}

void TestCurrency::fromText()
{
    QFETCH(QString, text);
    QFETCH(qint64, raw);
    int number = 0;
    QCOMPARE(rawOrError([&] { return Currency::fromText(text); }, number), raw);
    // Rows that must fail expect error number 6; all others expect 0.
    QCOMPARE(number, raw == kNoRaw ? 6 : 0);
}

void TestCurrency::fromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("raw");
    QTest::newRow("cents") << 19.99 << qint64(199900);
    QTest::newRow("half to even, down") << 0.00125 << qint64(12);
    QTest::newRow("half to even, up") << 0.00375 << qint64(38);
    QTest::newRow("negative half") << -2.5e-4 << qint64(-2);
    QTest::newRow("large") << 1e14 << qint64(1000000000000000000);
    // The scaled product rounds to 2^63 - 1024, the largest double below 2^63, so the raw is that
    // value and not the qint64 maximum.
    QTest::newRow("largest double in range") << 922337203685477.5 << qint64(9223372036854774784);
    // This literal, scaled, rounds to 2^63 and fails the upper bound.
    QTest::newRow("2^63 units") << 922337203685477.5808 << kNoRaw;
    QTest::newRow("1e17") << 1e17 << kNoRaw;
    // -2^63 is exact as a double and the lower bound is inclusive, so the minimum is reached.
    QTest::newRow("smallest") << -922337203685477.5808 << kMin;
    QTest::newRow("below smallest") << -922337203685478.0 << kNoRaw;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << kNoRaw;
    // NaN fails both comparisons of the range test.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << kNoRaw;
}

void TestCurrency::fromDouble()
{
    QFETCH(double, value);
    QFETCH(qint64, raw);
    int number = 0;
    QCOMPARE(rawOrError([&] { return Currency::fromDouble(value); }, number), raw);
    QCOMPARE(number, raw == kNoRaw ? 6 : 0);
}

void TestCurrency::arithmetic_data()
{
    QTest::addColumn<qint64>("a");
    QTest::addColumn<char>("op");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<int>("error");
    QTest::newRow("add") << qint64(12500) << '+' << qint64(7500) << qint64(20000) << 0;
    QTest::newRow("subtract below zero") << qint64(9500000) << '-' << qint64(17500000) << qint64(-8000000) << 0;
    QTest::newRow("add to the edge") << kMax - 1 << '+' << qint64(1) << kMax << 0;
    QTest::newRow("add past the edge") << kMax << '+' << qint64(1) << kNoRaw << 6;
    QTest::newRow("subtract past the edge") << kMin << '-' << qint64(1) << kNoRaw << 6;
    QTest::newRow("subtract the smallest") << qint64(0) << '-' << kMin << kNoRaw << 6;
    QTest::newRow("multiply") << qint64(25000) << '*' << qint64(30000) << qint64(75000) << 0;
    // 1 * 5000 / 10000 gives q 0 and r 5000, an exact half with q even, so the result stays 0.
    QTest::newRow("multiply rounds half to even") << qint64(1) << '*' << qint64(5000) << qint64(0) << 0;
    QTest::newRow("multiply rounds half up to even") << qint64(3) << '*' << qint64(5000) << qint64(2) << 0;
    QTest::newRow("multiply negative") << qint64(-15000) << '*' << qint64(20000) << qint64(-30000) << 0;
    // Raw 30000 is three units, so half the maximum times three leaves the range.
    QTest::newRow("multiply past the edge") << kMax / 2 << '*' << qint64(30000) << kNoRaw << 6;
    // Raw 10000 is one unit, so the maximum comes back unchanged.
    QTest::newRow("multiply large, exact") << kMax << '*' << qint64(10000) << kMax << 0;
    QTest::newRow("divide") << qint64(10000) << '/' << qint64(30000) << qint64(3333) << 0;
    // Two thirds is 6666.67 units, which rounds to 6667.
    QTest::newRow("divide rounds") << qint64(20000) << '/' << qint64(30000) << qint64(6667) << 0;
    QTest::newRow("divide by negative") << qint64(10000) << '/' << qint64(-40000) << qint64(-2500) << 0;
    // Raw 5000 is half a unit, so dividing the maximum by it doubles it.
    QTest::newRow("divide past the edge") << kMax << '/' << qint64(5000) << kNoRaw << 6;
    // Division by zero carries error number 11 instead of 6.
    QTest::newRow("divide by zero") << qint64(10000) << '/' << qint64(0) << kNoRaw << 11;
    // The minimum divided by one unit negated gives +2^63, one past the largest raw.
    QTest::newRow("smallest by minus one") << kMin << '/' << qint64(-10000) << kNoRaw << 6;
}

void TestCurrency::arithmetic()
{
    QFETCH(qint64, a);
    QFETCH(char, op);
    QFETCH(qint64, b);
    QFETCH(qint64, raw);
    QFETCH(int, error);
    const Currency x = Currency::fromRaw(a), y = Currency::fromRaw(b);
    int number = 0;
    const qint64 got = rawOrError(
        [&] {
            // The default branch covers '/', the only other operator in the table.
            switch (op) {
            case '+': return x + y;
            case '-': return x - y;
            case '*': return x * y;
            default: return x / y;
            }
        },
        number);
    QCOMPARE(got, raw);
    QCOMPARE(number, error);
}

void TestCurrency::overflowIsTheRuntimeError()
{
    // The largest whole amount that fits.
    Currency total = Currency::fromText(QStringLiteral("922337203685477"));
    const Currency before = total;
    try {
        // One more whole unit passes the maximum raw, so the addition raises Overflow.
        total += Currency::fromWhole(1);
        QFAIL("no error");
    } catch (const vx::RuntimeError &e) {
        QCOMPARE(e.number(), 6);
        QCOMPARE(e.description(), QStringLiteral("Overflow"));
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Overflow"));
    }
    QCOMPARE(total, before);   // the failed sum changed nothing
    // The minimum has no positive counterpart, so negating it throws.
    QVERIFY_THROWS_EXCEPTION(vx::RuntimeError, -Currency::fromRaw(kMin));
    QVERIFY_THROWS_EXCEPTION(vx::RuntimeError, Currency::fromWhole(922337203685478));
    // Whole amounts are multiplied by 10000 with no rounding.
    QCOMPARE(Currency::fromWhole(-922337203685477).raw(), qint64(-9223372036854770000));
    QVERIFY(Currency::fromText("1.5") < Currency::fromText("1.5001"));
    // 2.5 is exact in binary, so an exact comparison holds.
    QCOMPARE(Currency::fromText("2.5").toDouble(), 2.5);
}

void TestCurrency::formatExactOverTheRange_data()
{
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0.00";
    QTest::newRow("cents") << qint64(123400) << "12.34";
    QTest::newRow("half cent up") << qint64(26750) << "2.68";
    QTest::newRow("below half cent") << qint64(26749) << "2.67";
    QTest::newRow("negative half away") << qint64(-26750) << "-2.68";
    QTest::newRow("tiny negative is zero") << qint64(-49) << "0.00";
    QTest::newRow("negative half cent") << qint64(-50) << "-0.01";
    // Raw 99950 gives 999 cents with 50 left over; rounding up carries into the whole amount,
    // giving 1000 cents and "10.00".
    QTest::newRow("carry into the whole") << qint64(99950) << "10.00";
    // Raw ...5807 divided by 100 leaves 7, below half a cent, so the last two raw digits are
    // simply dropped.
    QTest::newRow("largest") << kMax << "922337203685477.58";
    // The minimum's magnitude is formatted through unsigned arithmetic; its remainder 8 also
    // rounds down.
    QTest::newRow("smallest") << kMin << "-922337203685477.58";
    QTest::newRow("fourteen digits") << qint64(1234567890123456000) << "123456789012345.60";
}

void TestCurrency::formatExactOverTheRange()
{
    QFETCH(qint64, raw);
    QTEST(vx::FormatMoney(Currency::fromRaw(raw)), "text");
}

void TestCurrency::toStringRoundTrips_data()
{
    QTest::addColumn<QString>("text");
    // Each text is in the shortest form toString writes, with trailing fraction zeros dropped, so
    // the text itself must come back.
    QTest::newRow("whole") << "1234";
    QTest::newRow("fraction") << "1234.5";
    QTest::newRow("unit") << "-0.0001";
    // A zero fraction writes no point at all, so zero reads back as "0".
    QTest::newRow("zero") << "0";
    QTest::newRow("largest") << "922337203685477.5807";
    QTest::newRow("smallest") << "-922337203685477.5808";
}

void TestCurrency::toStringRoundTrips()
{
    QFETCH(QString, text);
    QCOMPARE(Currency::fromText(text).toString(), text);
}

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestCurrency)
#include "test_currency.moc"
