// The serialiser: exact layouts in both modes, escapes, number texts whatever the locale,
// and the errors for items it cannot write.
#include "jsontest.h"

#include <QLocale>
#include <QTest>

#include <clocale>
#include <cmath>
#include <limits>

using namespace vx;
using jsontest::caught;
using jsontest::parsed;

class TestSerialise : public QObject {
    Q_OBJECT
private slots:
    void layouts_data();
    void layouts();
    void escapes_data();
    void escapes();
    void namesAreEscapedToo();
    void numbers_data();
    void numbers();
    void numbersIgnoreTheLocale();
    void unsupportedKinds_data();
    void unsupportedKinds();
    void valuesThatDoNotConvert();
    void parentSettingsRuleTheWholeOutput();
    void builtDocument();
};

void TestSerialise::layouts_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("whitespace");
    QTest::addColumn<int>("indent");
    QTest::addColumn<QString>("newLine");
    QTest::addColumn<QString>("output");

    const QString example = QStringLiteral("{\"a\":1,\"b\":[true,null]}");
    QTest::newRow("example indented CR LF") << example << true << 4 << "\r\n"
        << "{\r\n    \"a\":1,\r\n    \"b\":[\r\n        true,\r\n        null\r\n    ]\r\n}";
    QTest::newRow("example compact") << example << false << 4 << "\r\n" << example;
    // The compact layout ignores both indent and new line.
    QTest::newRow("example compact ignores indent and new line") << example << false << 2 << "\n" << example;
    QTest::newRow("LF only keeps the last item") << "[1,2]" << true << 4 << "\n" << "[\n    1,\n    2\n]";
    // The new line may be any text, here three characters with indent 1.
    QTest::newRow("three-character new line") << "[1,2]" << true << 1 << "<->" << "[<-> 1,<-> 2<->]";
    QTest::newRow("indent 2") << "{\"a\":{\"b\":{}}}" << true << 2 << "\n" << "{\n  \"a\":{\n    \"b\":{}\n  }\n}";
    // At depth 2, an indent of 32 gives 64 blanks.
    QTest::newRow("indent 32") << "[[1]]" << true << 32 << "\n"
        << "[\n" + QString(32, QLatin1Char(' ')) + "[\n" + QString(64, QLatin1Char(' ')) + "1\n"
               + QString(32, QLatin1Char(' ')) + "]\n]";
    // Empty containers stay on one line in both modes.
    QTest::newRow("empty object indented") << "{}" << true << 4 << "\r\n" << "{}";
    QTest::newRow("empty array indented") << "[]" << true << 4 << "\r\n" << "[]";
    QTest::newRow("empty array member indented") << "{\"list\":[],\"o\":{}}" << true << 4 << "\r\n"
        << "{\r\n    \"list\":[],\r\n    \"o\":{}\r\n}";
    QTest::newRow("empty containers in array compact") << "[[],{},[[]]]" << false << 4 << "\r\n" << "[[],{},[[]]]";
    QTest::newRow("single item") << "[\"x\"]" << true << 4 << "\n" << "[\n    \"x\"\n]";
    QTest::newRow("array of objects") << "[{\"r\":1},{\"r\":2}]" << true << 2 << "\n"
        << "[\n  {\n    \"r\":1\n  },\n  {\n    \"r\":2\n  }\n]";
}

void TestSerialise::layouts()
{
    QFETCH(QString, input);
    QFETCH(bool, whitespace);
    QFETCH(int, indent);
    QFETCH(QString, newLine);
    QFETCH(QString, output);
    JsonBag bag;
    bag.setWhitespace(whitespace);
    bag.setWhitespaceIndent(qint16(indent));
    bag.setWhitespaceNewLine(newLine);
    bag.setJson(input);
    QCOMPARE(bag.json(), output);
    // Indented output never ends in the new line. Compact rows, and the empty containers, come
    // back equal to their input and are exempt.
    QVERIFY(!output.endsWith(newLine) || output == input);
    // The same text again: the buffer starts afresh on every call.
    QCOMPARE(bag.json(), output);
}

void TestSerialise::escapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written"); // between the quotes

    auto ch = [](char16_t c) { return QString(QChar(c)); };
    auto u = [](const char *hex) { return QStringLiteral("\\u") + QLatin1String(hex); };
    QTest::newRow("quote backslash") << "a\"b\\c" << "a\\\"b\\\\c";
    QTest::newRow("short escapes") << "\b\f\n\r\t" << "\\b\\f\\n\\r\\t";
    // The slash is written raw, although the parser accepts \/.
    QTest::newRow("slash unchanged") << "a/b" << "a/b";
    QTest::newRow("printable ASCII") << " !#[]~" << " !#[]~";
    // The rows sit on both sides of each edge of the escaped spans: U+0000–001F, U+007F–009F,
    // U+034F, U+200B–200F, U+2028–202E, U+2060, U+FE01–FE0F, U+FEFF, U+FFFD and the surrogates.
    // Hex digits are written in upper case.
    QTest::newRow("U+0000") << ch(0x0000) << u("0000");
    QTest::newRow("U+0001") << ch(0x0001) << u("0001");
    QTest::newRow("U+001F") << ch(0x001F) << u("001F");
    QTest::newRow("U+007F") << ch(0x007F) << u("007F");
    QTest::newRow("U+0080") << ch(0x0080) << u("0080");
    QTest::newRow("U+009F") << ch(0x009F) << u("009F");
    QTest::newRow("U+00A0 unchanged") << ch(0x00A0) << ch(0x00A0);
    QTest::newRow("U+00E9 unchanged") << ch(0x00E9) << ch(0x00E9);
    QTest::newRow("U+034E unchanged") << ch(0x034E) << ch(0x034E);
    QTest::newRow("U+034F") << ch(0x034F) << u("034F");
    QTest::newRow("U+0350 unchanged") << ch(0x0350) << ch(0x0350);
    QTest::newRow("U+200A unchanged") << ch(0x200A) << ch(0x200A);
    QTest::newRow("U+200B") << ch(0x200B) << u("200B");
    QTest::newRow("U+200F") << ch(0x200F) << u("200F");
    QTest::newRow("U+2010 unchanged") << ch(0x2010) << ch(0x2010);
    QTest::newRow("U+2027 unchanged") << ch(0x2027) << ch(0x2027);
    QTest::newRow("U+2028") << ch(0x2028) << u("2028");
    QTest::newRow("U+202E") << ch(0x202E) << u("202E");
    QTest::newRow("U+202F unchanged") << ch(0x202F) << ch(0x202F);
    QTest::newRow("U+2060") << ch(0x2060) << u("2060");
    QTest::newRow("U+2061 unchanged") << ch(0x2061) << ch(0x2061);
    QTest::newRow("U+8C37 unchanged") << ch(0x8C37) << ch(0x8C37);
    QTest::newRow("U+FE00 unchanged") << ch(0xFE00) << ch(0xFE00);
    QTest::newRow("U+FE01") << ch(0xFE01) << u("FE01");
    QTest::newRow("U+FE0F") << ch(0xFE0F) << u("FE0F");
    QTest::newRow("U+FE10 unchanged") << ch(0xFE10) << ch(0xFE10);
    QTest::newRow("U+FEFF") << ch(0xFEFF) << u("FEFF");
    QTest::newRow("U+FFFD") << ch(0xFFFD) << u("FFFD");
    QTest::newRow("U+FFFE unchanged") << ch(0xFFFE) << ch(0xFFFE);
    QTest::newRow("lone high surrogate") << ch(0xD800) << u("D800");
    QTest::newRow("lone low surrogate") << ch(0xDFFF) << u("DFFF");
    // A code point above U+FFFF is written as its two surrogates, each escaped.
    QTest::newRow("beyond U+FFFF") << QStringLiteral("x\U0001F600y") << "x" + u("D83D") + u("DE00") + "y";
    QTest::newRow("empty") << "" << "";
}

void TestSerialise::escapes()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    JsonBag bag;
    bag.setIsArray(true);
    // With isArray set, a null key appends an array item.
    bag.setItem(JsonKey::null(), text);
    QCOMPARE(bag.json(), "[\"" + written + "\"]");
    // Read back, the text is the same code units.
    JsonBag again = parsed(bag.json());
    QCOMPARE(again.item(1).toString(), text);
}

void TestSerialise::namesAreEscapedToo()
{
    JsonBag bag;
    // Names go through the same escaping as string values.
    bag.setItem(QStringLiteral("a\"\t\u2028"), 1);
    QCOMPARE(bag.json(), QStringLiteral("{\"a\\\"\\t\\u2028\":1}"));
}

void TestSerialise::numbers_data()
{
    QTest::addColumn<JsonValue>("value");
    QTest::addColumn<QString>("written");
    // dec builds a Decimal value from its text.
    auto dec = [](const char *text) {
        Decimal d;
        Decimal::parse(QString::fromLatin1(text), d);
        return JsonValue(d);
    };
    QTest::newRow("true") << JsonValue(true) << "true";
    QTest::newRow("false") << JsonValue(false) << "false";
    QTest::newRow("Null") << JsonValue::null() << "null";
    // An Empty value is written as null, the same as Null.
    QTest::newRow("Empty") << JsonValue() << "null";
    QTest::newRow("integer") << JsonValue::fromInteger(-32768) << "-32768";
    QTest::newRow("long") << JsonValue(2147483647) << "2147483647";
    QTest::newRow("byte") << JsonValue::fromByte(255) << "255";
    QTest::newRow("double 1.5") << JsonValue(1.5) << "1.5";
    QTest::newRow("double 0.1") << JsonValue(0.1) << "0.1";
    QTest::newRow("double whole") << JsonValue(100000.0) << "100000";
    QTest::newRow("double negative") << JsonValue(-123.25) << "-123.25";
    // Minus zero loses its sign.
    QTest::newRow("double negative zero") << JsonValue(-0.0) << "0";
    // Doubles are written plainly from 1e-4 up to just below 1e15, and in exponent form outside
    // that range. The exponent has a sign and at least two digits: 1e-05.
    QTest::newRow("double below 1e15") << JsonValue(999999999999999.0) << "999999999999999";
    QTest::newRow("double 1e15") << JsonValue(1e15) << "1e+15";
    QTest::newRow("double 1.5e300") << JsonValue(1.5e300) << "1.5e+300";
    QTest::newRow("double 0.0001") << JsonValue(0.0001) << "0.0001";
    QTest::newRow("double 0.00001") << JsonValue(0.00001) << "1e-05";
    QTest::newRow("double 1.25e-7") << JsonValue(-1.25e-7) << "-1.25e-07";
    // Up to 17 significant digits are written, enough to read back the same double.
    QTest::newRow("double 17 digits") << JsonValue(0.1 + 0.2) << "0.30000000000000004";
    QTest::newRow("single 1.5") << JsonValue(1.5f) << "1.5";
    // A single is written from its own shortest digits, so 0.1f gives 0.1, not the longer text of
    // its double value.
    QTest::newRow("single 0.1") << JsonValue(0.1f) << "0.1";
    QTest::newRow("single 1234567") << JsonValue(1234567.0f) << "1234567";
    // Singles switch to exponent form sooner: 16777216 becomes 1.6777216e+07, while 1234567 stays
    // plain.
    QTest::newRow("single 16777216") << JsonValue(16777216.0f) << "1.6777216e+07";
    // Currency holds ten-thousandths in an integer, so 15000 is 1.5 and -1 is -0.0001; trailing
    // zeros are dropped.
    QTest::newRow("currency 1.5") << JsonValue::fromCurrency(15000) << "1.5";
    QTest::newRow("currency -0.0001") << JsonValue::fromCurrency(-1) << "-0.0001";
    QTest::newRow("currency whole") << JsonValue::fromCurrency(70000) << "7";
    // The qint64 extremes are written exactly, with four places.
    QTest::newRow("currency max") << JsonValue::fromCurrency(std::numeric_limits<qint64>::max()) << "922337203685477.5807";
    QTest::newRow("currency min") << JsonValue::fromCurrency(std::numeric_limits<qint64>::min()) << "-922337203685477.5808";
    // Trailing zeros are dropped from decimals, and -0.000 is written as 0.
    QTest::newRow("decimal 1.50") << dec("1.50") << "1.5";
    QTest::newRow("decimal tiny") << dec("-0.0000000000000000000000000001") << "-0.0000000000000000000000000001";
    QTest::newRow("decimal max") << dec("79228162514264337593543950335") << "79228162514264337593543950335";
    QTest::newRow("decimal zero") << dec("-0.000") << "0";
    // 12500 with 4 places is 1.25, and the true flag adds the minus.
    QTest::newRow("decimal from parts") << JsonValue(Decimal::fromParts(12500, 0, 4, true)) << "-1.25";
}

void TestSerialise::numbers()
{
    QFETCH(JsonValue, value);
    QFETCH(QString, written);
    JsonBag bag;
    bag.setItem("n", value);
    QCOMPARE(bag.json(), "{\"n\":" + written + "}");
}

void TestSerialise::numbersIgnoreTheLocale()
{
    // Both the Qt default locale and the C library locale are saved, switched to German, where the
    // decimal separator is a comma, and put back at the end.
    const QLocale before;
    const QByteArray cBefore = std::setlocale(LC_ALL, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The C library switch fails where that locale is not installed; the run then goes on with
    // only the Qt default changed.
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    JsonBag bag;
    bag.setJson(u"[1.5,1234567.25,1e-7]");
    bag.setItem(JsonKey::null(), JsonValue(2.5f));
    QCOMPARE(bag.json(), QStringLiteral("[1.5,1234567.25,1e-07,2.5]"));
    // A number read as a string also uses a point.
    QCOMPARE(bag.item(1).toString(), QStringLiteral("1.5"));
    // Decimal mode is checked under the same locales.
    bag.setDecimalMode(true);
    bag.setJson(u"[1.5]");
    QCOMPARE(bag.json(), QStringLiteral("[1.5]"));
    std::setlocale(LC_ALL, cBefore.constData());
    QLocale::setDefault(before);
    if (!german)
        qInfo("de_DE.UTF-8 is not installed; only the Qt default locale was German");
}

void TestSerialise::unsupportedKinds_data()
{
    QTest::addColumn<QString>("name"); // empty: an array item
    QTest::addColumn<JsonValue>("value");
    QTest::addColumn<QString>("description");
    // The description quotes the word Item and the name together, and the name is empty for an
    // array item. 7 and 10 are the codes it shows for the two kinds.
    QTest::newRow("date member") << "when" << JsonValue::fromDate(45000.5)
                                 << "\"Item when\" unknown/unsupported type = 7";
    QTest::newRow("date array item") << "" << JsonValue::fromDate(1) << "\"Item \" unknown/unsupported type = 7";
    QTest::newRow("error value") << "e" << JsonValue::fromError(5) << "\"Item e\" unknown/unsupported type = 10";
}

void TestSerialise::unsupportedKinds()
{
    QFETCH(QString, name);
    QFETCH(JsonValue, value);
    QFETCH(QString, description);
    // Deep inside the document: the error comes out of the top bag's json() at once.
    JsonBag bag;
    // The value sits three levels down: the top object, the list array, then an object inside it.
    JsonBag inner = bag.addNewArray("list").addNewObject(JsonKey::null());
    inner.setItem("before", 1);
    if (name.isEmpty())
        inner.addNewArray("items").setItem(JsonKey::null(), value);
    else
        inner.setItem(name, value);
    // Serialising the top bag raises from that depth, with source JsonBag.
    const auto c = caught([&] { bag.json(); });
    QCOMPARE(c.number, jsonerr::UnsupportedType);
    QCOMPARE(c.source, QStringLiteral("JsonBag"));
    QCOMPARE(c.description, description);
    // The value is stored all the same and can be read and removed.
    QCOMPARE(inner.item(2).isBag() ? inner.item(2).toBag().item(1) : inner.item(name), value);
    // Removing item 2 takes away either the items array or the named value, and the whole document
    // serialises again.
    inner.remove(2);
    QCOMPARE(bag.json(), QStringLiteral("{\"list\":[{\"before\":1}]}"));
}

void TestSerialise::valuesThatDoNotConvert()
{
    JsonBag bag;
    // NaN and infinities have no JSON number form and raise SerializeFailed. Here the name is
    // quoted after Item, unlike the unsupported-type text, and the value appears as nan or -inf.
    bag.setItem("x", std::numeric_limits<double>::quiet_NaN());
    auto c = caught([&] { bag.json(); });
    QCOMPARE(c.number, jsonerr::SerializeFailed);
    QCOMPARE(c.description, QStringLiteral("Item \"x\" value nan failed to serialize"));

    // clear empties the bag, and setIsArray makes the next null key append.
    bag.clear();
    bag.setIsArray(true);
    bag.setItem(JsonKey::null(), -std::numeric_limits<float>::infinity());
    c = caught([&] { bag.json(); });
    QCOMPARE(c.number, jsonerr::SerializeFailed);
    QCOMPARE(c.description, QStringLiteral("Item \"\" value -inf failed to serialize"));
}

void TestSerialise::parentSettingsRuleTheWholeOutput()
{
    JsonBag bag;
    JsonBag child = bag.addNewArray("c");
    child.setItem(JsonKey::null(), 1);
    child.setItem(JsonKey::null(), 2);
    // The child's settings are changed after it has been added, so they differ from the parent's.
    child.setWhitespace(true);
    child.setWhitespaceNewLine(QStringLiteral("\n"));
    QVERIFY(!bag.whitespace());
    // Serialising the parent applies the parent's settings to the whole tree, so the child comes
    // out compact.
    QCOMPARE(bag.json(), QStringLiteral("{\"c\":[1,2]}"));
    // The child's own json() uses its own settings: the default indent of 4 with the new line set
    // to \n.
    QCOMPARE(child.json(), QStringLiteral("[\n    1,\n    2\n]"));
    // itemJson writes the member with the child's settings, not the parent's.
    QCOMPARE(bag.itemJson("c"), QStringLiteral("[\n    1,\n    2\n]"));
    // And the other way round: an indented parent writes a compact child indented.
    bag.setWhitespace(true);
    child.setWhitespace(false);
    // The parent never set an indent or a new line, so 4 blanks and CR LF apply at every depth.
    QCOMPARE(bag.json(), QStringLiteral("{\r\n    \"c\":[\r\n        1,\r\n        2\r\n    ]\r\n}"));
    QCOMPARE(bag.itemJson("c"), QStringLiteral("[1,2]"));
}

void TestSerialise::builtDocument()
{
    // A document built through the members, as a caller would post it.
    JsonBag post;
    post.setItem("room", QStringLiteral("101"));
    // 123450 ten-thousandths is written as 12.345.
    post.setItem("amount", JsonValue::fromCurrency(123450));
    // ë and ü are written raw; only the quotes are escaped.
    post.setItem("guest", QStringLiteral("Zoë \"Z\" Müller"));
    JsonBag lines = post.addNewArray("lines");
    JsonBag line = lines.addNewObject(JsonKey::null());
    line.setItem("qty", 2);
    line.setItem("paid", true);
    line.setItem("note", JsonValue::null());
    QCOMPARE(post.json(), QStringLiteral("{\"room\":\"101\",\"amount\":12.345,\"guest\":\"Zoë \\\"Z\\\" Müller\","
                                         "\"lines\":[{\"qty\":2,\"paid\":true,\"note\":null}]}"));
}

QTEST_APPLESS_MAIN(TestSerialise)
#include "test_serialise.moc"
