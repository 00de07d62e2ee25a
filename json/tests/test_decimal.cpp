// The exact decimal: reading with rounding and overflow, its shortest text, comparison.
#include <vx/decimal.h>

#include <QTest>

using vx::Decimal;

// Registering the status enum lets it serve as a data column type and as a QFETCH target in
// parse_data and parse.
Q_DECLARE_METATYPE(Decimal::Status)

class TestDecimal : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void parseLeavesResultOnFailure();
    void partsAndText_data();
    void partsAndText();
    void equality();
    void toDouble();
};

void TestDecimal::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Decimal::Status>("status");
    QTest::addColumn<QString>("value");
    using S = Decimal::Status;
    // Each row's input text doubles as its row name; the expected value column is read only when
    // the status is Ok, so failing rows leave it blank.
    auto row = [](const char *text, S status, const char *value) {
        QTest::newRow(text) << QString::fromLatin1(text) << status << QString::fromLatin1(value);
    };
    row("0", S::Ok, "0");
    row("-0", S::Ok, "0");
    row("007", S::Ok, "7");
    row("0.1", S::Ok, "0.1");
    row("-12.50", S::Ok, "-12.5");
    row("1.", S::Ok, "1");
    row(".5", S::Ok, "0.5");
    row("1e3", S::Ok, "1000");
    row("1E+3", S::Ok, "1000");
    row("2.5e-3", S::Ok, "0.0025");
    row("123e-2", S::Ok, "1.23");
    row("0e999999", S::Ok, "0");
    // The only nonzero digit sits in the 29th place, and a 1 there rounds down, so the result is
    // zero rather than an error.
    row("1e-29", S::Ok, "0");
    row("79228162514264337593543950335", S::Ok, "79228162514264337593543950335");
    row("-79228162514264337593543950335", S::Ok, "-79228162514264337593543950335");
    // This is one more than the largest mantissa, 2^96 - 1, which the max row in partsAndText
    // builds from all-ones words.
    row("79228162514264337593543950336", S::Overflow, "");
    row("7.9228162514264337593543950335e28", S::Ok, "79228162514264337593543950335");
    row("1e29", S::Overflow, "");
    row("1e999999999999", S::Overflow, "");
    row("100000000000000000000000000000", S::Overflow, "");
    // 28 places at most; the 29th decides, ties to even.
    row("0.0000000000000000000000000001", S::Ok, "0.0000000000000000000000000001");
    // A tie rounds to the even neighbour: 1.5 in the last place goes up to 2, while 2.5 on the
    // next line stays at 2.
    row("0.00000000000000000000000000015", S::Ok, "0.0000000000000000000000000002");
    row("0.00000000000000000000000000025", S::Ok, "0.0000000000000000000000000002");
    // Digits past the tie make it more than half, so 2.50001 rounds up to 3.
    row("0.000000000000000000000000000250001", S::Ok, "0.0000000000000000000000000003");
    row("0.12345678901234567890123456789", S::Ok, "0.1234567890123456789012345679");
    // 29 digits at most; a rounding carry that no longer fits moves one place.
    row("7.92281625142643375935439503354", S::Ok, "7.9228162514264337593543950335");
    row("7922816251426433759354395033.5", S::Ok, "7922816251426433759354395033.5");
    // Keeping one place would need the mantissa 79228162514264337593543950345, which is above the
    // limit. The scale drops to 0 and .5 ties to the even 34.
    row("7922816251426433759354395034.5", S::Ok, "7922816251426433759354395034");
    // Rounding at 28 places carries to 10.000... with 30 digits, which no longer fits, so the
    // value moves one place and prints as 10.
    row("9.99999999999999999999999999999", S::Ok, "10");
    // The exponent is applied before rounding: 1e-39 times 1e40 gives exactly 10.
    row("0.000000000000000000000000000000000000001e40", S::Ok, "10");
    // The 40 digits split into 20 whole digits and 20 fractional ones. A 29-digit cap leaves 9
    // fractional places, and the dropped digit 0 rounds down.
    row("1234567890123456789012345678901234567890e-20", S::Ok, "12345678901234567890.123456789");
    // Not numbers.
    row("", S::Invalid, "");
    row("-", S::Invalid, "");
    row(".", S::Invalid, "");
    row("+1", S::Invalid, "");
    row("1e", S::Invalid, "");
    row("1e+", S::Invalid, "");
    row("1e5-", S::Invalid, "");
    row("1.2.3", S::Invalid, "");
    row("1,5", S::Invalid, "");
    row(" 1", S::Invalid, "");
    row("0x10", S::Invalid, "");
}

void TestDecimal::parse()
{
    QFETCH(QString, text);
    QFETCH(Decimal::Status, status);
    QFETCH(QString, value);
    Decimal d;
    QCOMPARE(Decimal::parse(text, d), status);
    if (status == Decimal::Status::Ok) {
        QCOMPARE(d.toString(), value);
        // Every successful parse, including the rounded rows, must end with at most 28 places.
        QVERIFY(d.scale() <= 28);
        // The text reads back to the same value.
        Decimal again;
        // Printing and reparsing must give back an equal value, which ties toString to parse.
        QCOMPARE(Decimal::parse(d.toString(), again), Decimal::Status::Ok);
        QCOMPARE(again, d);
    }
}

void TestDecimal::parseLeavesResultOnFailure()
{
    Decimal d = Decimal::fromInt64(42);
    // Both an overflow and an invalid parse must leave the earlier value in the destination
    // untouched.
    QCOMPARE(Decimal::parse(u"1e40", d), Decimal::Status::Overflow);
    QCOMPARE(Decimal::parse(u"abc", d), Decimal::Status::Invalid);
    QCOMPARE(d, Decimal::fromInt64(42));
}

void TestDecimal::partsAndText_data()
{
    QTest::addColumn<quint64>("low");
    QTest::addColumn<quint32>("high");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("negative");
    QTest::addColumn<QString>("text");
    // A negative zero with a scale still prints as plain 0.
    QTest::newRow("zero with scale") << quint64(0) << quint32(0) << 5 << true << "0";
    QTest::newRow("trailing zeros") << quint64(1500) << quint32(0) << 3 << false << "1.5";
    QTest::newRow("all fraction") << quint64(5) << quint32(0) << 3 << true << "-0.005";
    QTest::newRow("whole after trim") << quint64(2000) << quint32(0) << 3 << false << "2";
    QTest::newRow("max") << ~quint64(0) << ~quint32(0) << 0 << false << "79228162514264337593543950335";
    QTest::newRow("max scaled") << ~quint64(0) << ~quint32(0) << 28 << true << "-7.9228162514264337593543950335";
    // A scale of 40 is clamped to 28, so mantissa 1 reads as 1e-28.
    QTest::newRow("scale clamped") << quint64(1) << quint32(0) << 40 << false << "0.0000000000000000000000000001";
    QTest::newRow("high word") << quint64(0) << quint32(1) << 0 << false << "18446744073709551616";
}

void TestDecimal::partsAndText()
{
    QFETCH(quint64, low);
    QFETCH(quint32, high);
    QFETCH(int, scale);
    QFETCH(bool, negative);
    QFETCH(QString, text);
    const Decimal d = Decimal::fromParts(low, high, scale, negative);
    QCOMPARE(d.toString(), text);
    char buffer[Decimal::MaxChars];
    // The buffer sized by MaxChars must hold any output, and toChars must produce the same text as
    // toString for the first n characters.
    const int n = d.toChars(buffer);
    QVERIFY(n <= Decimal::MaxChars);
    QCOMPARE(QString::fromLatin1(buffer, n), text);
}

void TestDecimal::equality()
{
    // Equality goes by value, not representation: 1.50 equals 1.5, but 1.5 and 0.15 differ.
    QCOMPARE(Decimal::fromParts(150, 0, 2, false), Decimal::fromParts(15, 0, 1, false));
    QVERIFY(!(Decimal::fromParts(15, 0, 1, false) == Decimal::fromParts(15, 0, 1, true)));
    QVERIFY(!(Decimal::fromParts(15, 0, 1, false) == Decimal::fromParts(15, 0, 2, false)));
    // A negative zero equals a default-constructed Decimal.
    QCOMPARE(Decimal::fromParts(0, 0, 3, true), Decimal());
    QCOMPARE(Decimal::fromInt64(-5), Decimal::fromParts(5, 0, 0, true));
    // The most negative qint64 has no positive qint64 counterpart, so this checks that its
    // magnitude still prints in full.
    QCOMPARE(Decimal::fromInt64(std::numeric_limits<qint64>::min()).toString(), QStringLiteral("-9223372036854775808"));
}

void TestDecimal::toDouble()
{
    Decimal d;
    QCOMPARE(Decimal::parse(u"-1234.5678", d), Decimal::Status::Ok);
    QCOMPARE(d.toDouble(), -1234.5678);
    QCOMPARE(Decimal::fromParts(~quint64(0), ~quint32(0), 0, false).toDouble(), 79228162514264337593543950335.0);
}

// No application object is created, since these tests need no event loop.
QTEST_APPLESS_MAIN(TestDecimal)
#include "test_decimal.moc"
