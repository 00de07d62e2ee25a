// The lenient parser: numbered errors with their texts and 1-based positions, what it
// accepts, what a failed parse leaves, and the numbers it makes.
#include "jsontest.h"

#include <QTest>

using namespace vx;
using jsontest::caught;
using jsontest::parsed;

// Each private slot is a test; a slot ending in _data feeds rows to the slot of the same name, and
// the others build JsonBag objects directly or through the jsontest helpers parsed and caught.
class TestParse : public QObject {
    Q_OBJECT
private slots:
    void errors_data();
    void errors();
    void accepted_data();
    void accepted();
    void replacesPreviousContentKeepsSettings();
    void failedParseKeepsCompletedTopLevelItems_data();
    void failedParseKeepsCompletedTopLevelItems();
    void numberKinds();
    void positionsCountUtf16Units();
    void nestingLimit();
    void largeObjectWithRepeatedNames();
};

void TestParse::errors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("number");
    QTest::addColumn<QString>("message"); // description without the position
    QTest::addColumn<int>("position");    // -1: the description has no position

    const QString expected = QStringLiteral("Expected either { or [ at character ");
    const QString empty = QStringLiteral("Empty value at character ");
    const QString badValue = QStringLiteral("Bad value at character ");
    const QString numberParse = QStringLiteral("Number overflow or parse error at character ");
    const QString badEscape = QStringLiteral("Bad string character escape at character ");
    const QString invalid = QStringLiteral("Invalid procedure call or argument");
    // The lambda keeps each row on one line; name becomes the QTest row tag.
    auto row = [](const char *name, const QString &text, qint32 number, const QString &message, int position) {
        QTest::newRow(name) << text << number << message << position;
    };

    // Start of the text.
    row("empty text", "", jsonerr::Expected, expected, 1);
    // Positions are 1-based. At the end of the text the position is one past the last character,
    // so after three blanks it is 4.
    row("three blanks", "   ", jsonerr::Expected, expected, 4);
    row("letter", "x", jsonerr::Expected, expected, 1);
    // A bare number is refused: only { or [ may open the text.
    row("number at top", "5", jsonerr::Expected, expected, 1);
    // Carriage return, line feed, tab and space are all skipped as blanks, so the x is reported at
    // 5.
    row("blank lines then letter", "\r\n\t x", jsonerr::Expected, expected, 5);
    // Commas and closing characters.
    row("comma before bracket", "[1,]", jsonerr::EmptyValue, empty, 3);
    // The second comma stands at 4, so the first comma, at 3, is reported.
    row("two commas", "[1,,2]", jsonerr::EmptyValue, empty, 3);
    // Right after the opening bracket, the bracket itself is reported, at 1.
    row("leading comma", "[,1]", jsonerr::EmptyValue, empty, 1);
    // The stray comma stands at 5, so the blank before it, at 4, is reported.
    row("comma after blank", "[1, ,2]", jsonerr::EmptyValue, empty, 4);
    row("object leading comma", "{,}", jsonerr::EmptyValue, empty, 1);
    row("object comma before brace", "{\"a\":1,}", jsonerr::EmptyValue, empty, 7);
    // An unquoted name follows the same rule: the a stands at 2 and the brace at 1 is reported.
    row("object letter", "{a:1}", jsonerr::Expected, QStringLiteral("Expected , or } at character "), 1);
    row("object letter after member", "{\"a\":1 b}", jsonerr::Expected, QStringLiteral("Expected , or } at character "), 7);
    row("object closed by bracket", "{\"a\":1]", jsonerr::Expected, QStringLiteral("Expected , or } at character "), 6);
    // Unlike the comma cases, a missing colon is reported at the character found in its place: the
    // 1 at 6.
    row("missing colon", "{\"a\" 1}", jsonerr::Expected, QStringLiteral("Expected : at character "), 6);
    // The 4-character text ends where the colon is due, so the reported position is 5.
    row("name at end of text", "{\"a\"", jsonerr::Expected, QStringLiteral("Expected : at character "), 5);
    // A colon where a value belongs has its own error number and is reported at the colon itself.
    row("colon as array value", "[:]", jsonerr::UnexpectedColon, QStringLiteral("Unexpected \":\" at character "), 2);
    // Values.
    row("colon after colon", "{\"a\"::1}", jsonerr::UnexpectedColon, QStringLiteral("Unexpected \":\" at character "), 6);
    row("plus sign", "[+1]", jsonerr::BadValue, badValue, 2);
    row("leading point", "[.5]", jsonerr::BadValue, badValue, 2);
    // A short literal is reported at its first letter, 2. A complete literal followed by a letter
    // that starts no value is reported at that letter: the x at 6.
    row("short literal", "[nul]", jsonerr::BadValue, badValue, 2);
    row("letters after literal", "[truex]", jsonerr::BadValue, badValue, 6);
    row("brace in array", "[}]", jsonerr::BadValue, badValue, 2);
    row("member without value", "{\"a\":}", jsonerr::BadValue, badValue, 6);
    row("single quotes", "['a']", jsonerr::BadValue, badValue, 2);
    // Numbers.
    row("second point", "[1.2.3]", jsonerr::SecondDecimalPoint, QStringLiteral("Second decimal point at character "), 5);
    // A point right after a minus needs a digit first, so the point at 3 is reported.
    row("point after minus", "[-.5]", jsonerr::DigitExpected, QStringLiteral("Digit expected at character "), 3);
    // The second sign stands at 6. With upper-case E in the next row, the + stands at 5.
    row("second exponent sign", "[1e+5+]", jsonerr::SecondExponentSign, QStringLiteral("Second exponent sign at character "), 6);
    row("second exponent sign upper E", "[2E-+1]", jsonerr::SecondExponentSign, QStringLiteral("Second exponent sign at character "), 5);
    // Every NumberParse row reports the number's first character, whatever fails inside it. Here
    // that is 2, and in [1,1e5-] it is 4, where 1e5- begins.
    row("two minus signs", "[--1]", jsonerr::NumberParse, numberParse, 2);
    row("lone minus", "[-]", jsonerr::NumberParse, numberParse, 2);
    row("exponent without digits", "[1e]", jsonerr::NumberParse, numberParse, 2);
    row("sign after exponent digits", "[1,1e5-]", jsonerr::NumberParse, numberParse, 4);
    // Numbers beyond the double range fail in both directions, while 1e-400 in accepted_data reads
    // as 0.
    row("beyond double", "[1e400]", jsonerr::NumberParse, numberParse, 2);
    row("beyond double negative", "[-2e308]", jsonerr::NumberParse, numberParse, 2);
    // A number cut off by the end of the text gets its own message, with no position.
    row("number at end", "[1", jsonerr::NumberRanOffEnd, QStringLiteral("Ran off end of JSON text while parsing a number"), -1);
    row("exponent at end", "[1e5", jsonerr::NumberRanOffEnd, QStringLiteral("Ran off end of JSON text while parsing a number"), -1);
    row("e at end", "[1e", jsonerr::NumberRanOffEnd, QStringLiteral("Ran off end of JSON text while parsing a number"), -1);
    // Strings.
    row("unknown escape", "[\"a\\qb\"]", jsonerr::BadEscape, badEscape, 5);
    row("short unicode escape", "[\"\\u12\"]", jsonerr::BadEscape, badEscape, 5);
    row("unicode escape at end", "[\"\\u12", jsonerr::BadEscape, badEscape, 5);
    row("unicode escape not hex", "[\"ab\\u00G0\"]", jsonerr::BadEscape, badEscape, 7);
    row("backslash at end", "[\"a\\", jsonerr::BadEscape, badEscape, 5);
    // Raw control characters are refused in strings and names alike, at their own position. This
    // message reads "at" without "character".
    row("raw tab", "[\"a\tb\"]", jsonerr::InvalidStringChar, QStringLiteral("Invalid string character at "), 4);
    row("raw line feed in name", "{\"a\nb\":1}", jsonerr::InvalidStringChar, QStringLiteral("Invalid string character at "), 4);
    // The NUL is added with QChar(0) because a C string literal would end there. After the
    // two-character escape it stands at 5.
    row("raw NUL after escape", QStringLiteral("[\"\\n") + QChar(0) + QStringLiteral("\"]"), jsonerr::InvalidStringChar,
        QStringLiteral("Invalid string character at "), 5);
    // An unterminated string is reported one past the end of the text: 5 for ["ab, and 7 for the
    // six-character ["a\nb in the last of these rows.
    row("unterminated string", "[\"ab", jsonerr::Expected, QStringLiteral("Expected \" at character "), 5);
    row("unterminated name", "{\"ab", jsonerr::Expected, QStringLiteral("Expected \" at character "), 5);
    row("unterminated escaped string", "[\"a\\nb", jsonerr::Expected, QStringLiteral("Expected \" at character "), 7);
    // The end of the text where a value or a closing character must follow.
    row("open bracket", "[", jsonerr::InvalidCall, invalid, -1);
    row("open brace", "{", jsonerr::InvalidCall, invalid, -1);
    row("one string", "[\"a\"", jsonerr::InvalidCall, invalid, -1);
    row("after comma", "[1,", jsonerr::InvalidCall, invalid, -1);
    row("after colon", "{\"a\":", jsonerr::InvalidCall, invalid, -1);
    row("after literal", "[true", jsonerr::InvalidCall, invalid, -1);
    // Depth makes no difference: the text ends inside several open levels and raises the same
    // error.
    row("nested open", "{\"a\":[[{\"b\":[", jsonerr::InvalidCall, invalid, -1);
}

void TestParse::errors()
{
    QFETCH(QString, text);
    QFETCH(qint32, number);
    QFETCH(QString, message);
    QFETCH(int, position);
    // Each row runs with decimal mode off and on, and both runs must give the same number, text
    // and source.
    for (bool decimalMode : {false, true}) {
        // The bag that parsed builds is thrown away; only what caught records is checked.
        const auto c = caught([&] { parsed(text, decimalMode); });
        QVERIFY2(c.raised, qPrintable(text));
        QCOMPARE(c.number, number);
        // The position is appended as plain digits, so message "Empty value at character " with
        // position 3 gives "Empty value at character 3".
        QCOMPARE(c.description, position >= 0 ? message + QString::number(position) : message);
        QCOMPARE(c.source, number == jsonerr::InvalidCall ? QString() : QStringLiteral("JsonBag"));
    }
}

void TestParse::accepted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("json");
    auto row = [](const char *name, const QString &text, const QString &json) {
        QTest::newRow(name) << text << json;
    };
    row("empty array", "[]", "[]");
    row("empty object", "{}", "{}");
    row("blank inside brackets", "[ ]", "[]");
    row("whitespace around", " \t\r\n{ \t\r\n} ", "{}");
    // Parsing stops once the top-level value closes, so whatever follows, even an unclosed
    // bracket, is ignored.
    row("text after the top level", "{\"a\":1} trailing [text", "{\"a\":1}");
    row("second top level ignored", "[1][2]", "[1]");
    // Commas between items are optional.
    row("values without commas", "[1 2 3]", "[1,2,3]");
    row("members without comma", "{\"a\":1 \"b\":2}", "{\"a\":1,\"b\":2}");
    row("literals in any case", "[nULL,TRUE,False]", "[null,true,false]");
    // After a literal's last letter the next literal may begin at once.
    row("literals run together", "[truefalse]", "[true,false]");
    // A minus ends the running number and starts the next, so 1-2 becomes two items.
    row("minus starts a new number", "[1-2]", "[1,-2]");
    row("number right after string", "[\"a\"1]", "[\"a\",1]");
    // Setting a name again moves it to the end with the later value, so a is written after b.
    row("repeated name keeps the later value last", "{\"a\":1,\"b\":2,\"a\":3}", "{\"b\":2,\"a\":3}");
    // Names are compared case-sensitively, so both members stay.
    row("names differing in case", "{\"Room\":1,\"room\":2}", "{\"Room\":1,\"room\":2}");
    row("empty name", "{\"\":1}", "{\"\":1}");
    row("leading zeros", "[007,-007]", "[7,-7]");
    // The exponent takes E or e, an optional sign and leading zeros: 1e0002 is 100.
    row("exponents", "[1E2,1e+2,1e-2,2E-0,1e0002]", "[100,100,0.01,2,100]");
    row("point without fraction", "[1.]", "[1]");
    row("point then exponent", "[1.e2]", "[100]");
    row("negative zero", "[-0,-0.0]", "[0,0]");
    row("below double range", "[1e-400]", "[0]");
    // Escape letters are accepted in upper case, and \U0041 reads as A. The \/ escape comes back
    // as a plain /.
    row("upper-case escape letters", "[\"\\N\\T\\U0041\\/\\B\\F\\R\"]", "[\"\\n\\tA/\\b\\f\\r\"]");
    row("escaped quote and backslash", "[\"\\\"\\\\\"]", "[\"\\\"\\\\\"]");
    row("lower-case hex", "[\"\\u00e9\\u00E9\"]", QStringLiteral("[\"\u00e9\u00e9\"]"));
    row("escaped surrogate pair", "[\"\\ud83d\\ude00\"]", "[\"\\uD83D\\uDE00\"]");
    // A lone surrogate survives as a single code unit.
    row("lone surrogate escape", "[\"\\udc00\"]", "[\"\\uDC00\"]");
    row("escaped NUL", "[\"\\u0000\"]", "[\"\\u0000\"]");
    // U+8C37 is written back raw while U+FFFD comes back escaped; escapes_data in
    // test_serialise.cpp pins which characters are escaped.
    row("raw U+8C37 and U+FFFD", QStringLiteral("[\"\u8c37\ufffd\"]"), QStringLiteral("[\"\u8c37\\uFFFD\"]"));
    row("raw DEL", QStringLiteral("[\"\x7f\"]"), "[\"\\u007F\"]");
    row("nested", "{\"a\":{\"b\":[1,{\"c\":null},[]]},\"d\":{}}", "{\"a\":{\"b\":[1,{\"c\":null},[]]},\"d\":{}}");
    row("whitespace everywhere", "{ \"a\" : [ 1 , 2 ] , \"b\" : \"x\" }", "{\"a\":[1,2],\"b\":\"x\"}");
}

void TestParse::accepted()
{
    QFETCH(QString, text);
    QFETCH(QString, json);
    JsonBag bag;
    bag.setJson(text);
    QCOMPARE(bag.json(), json);
    // The expected JSON's outer character tells whether the bag must be an array.
    QCOMPARE(bag.isArray(), json.startsWith(QLatin1Char('[')));
    // What the serialiser writes reads back to the same text.
    JsonBag again;
    again.setJson(bag.json());
    QCOMPARE(again.json(), json);
}

void TestParse::replacesPreviousContentKeepsSettings()
{
    JsonBag bag;
    // These settings are made before any parse and survive every setJson, which replaces only the
    // content.
    bag.setWhitespaceIndent(2);
    bag.setWhitespaceNewLine(QStringLiteral("\n"));
    bag.setJson(u"[1,2,3]");
    QVERIFY(bag.isArray());
    bag.setJson(u"{\"a\":{\"b\":1}}");
    QVERIFY(!bag.isArray());
    // The count is 1, the new object's single member; none of the three earlier array items
    // remain.
    QCOMPARE(bag.count(), 1);
    QCOMPARE(bag.whitespaceIndent(), qint16(2));
    // Children made by the parser take the bag's settings.
    const JsonBag child = bag.item("a").toBag();
    QCOMPARE(child.whitespaceIndent(), qint16(2));
    QCOMPARE(child.whitespaceNewLine(), QStringLiteral("\n"));
    // The parent's whitespace was off during that parse, so the child's is off too.
    QCOMPARE(child.whitespace(), false);
    // After whitespace is turned on, a fresh parse gives the new child whitespace on. Children
    // take the setting in force when they are parsed.
    bag.setWhitespace(true);
    bag.setJson(u"{\"a\":{\"b\":1}}");
    QVERIFY(bag.item("a").toBag().whitespace());
}

void TestParse::failedParseKeepsCompletedTopLevelItems_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isArray");
    QTest::addColumn<QString>("left"); // the bag's JSON after the failure

    // Only complete top-level members stay. b's unfinished array is dropped whole, not kept as
    // [1,2].
    QTest::newRow("object, nested member unfinished") << "{\"a\":1,\"b\":[1,2," << false << "{\"a\":1}";
    // c's object was complete, so it stays; only b, whose value failed, is lost.
    QTest::newRow("object, simple member bad") << "{\"a\":1,\"c\":{\"x\":1},\"b\":tru}" << false << "{\"a\":1,\"c\":{\"x\":1}}";
    QTest::newRow("object, name without colon") << "{\"a\":1,\"b\" 2}" << false << "{\"a\":1}";
    QTest::newRow("array, child object unfinished") << "[1,2,{\"x\":1,\"y\":[3" << true << "[1,2]";
    // The second top-level item is dropped whole, even though [2] inside it was complete.
    QTest::newRow("array, deep child bad") << "[[1],[[2],[3,x]]]" << true << "[[1]]";
    // Failing at the end of the text still leaves the bag switched to an empty array.
    QTest::newRow("array, nothing completed") << "[" << true << "[]";
    QTest::newRow("array, bad after duplicate-free items") << "[\"a\",\"b\",-]" << true << "[\"a\",\"b\"]";
    // The repeated a had already moved after b when the stray colon failed.
    QTest::newRow("object, repeated name then error") << "{\"a\":1,\"b\":2,\"a\":3,:" << false << "{\"b\":2,\"a\":3}";
    // With no opening character the bag ends up an empty object, and the earlier array is gone.
    QTest::newRow("no opening character") << "  x" << false << "{}";
}

void TestParse::failedParseKeepsCompletedTopLevelItems()
{
    QFETCH(QString, text);
    QFETCH(bool, isArray);
    QFETCH(QString, left);
    JsonBag bag;
    // The bag starts with content so that each row shows the old items are replaced, not merged.
    bag.setJson(u"[9,9,9]");
    QVERIFY(caught([&] { bag.setJson(text); }).raised);
    QCOMPARE(bag.isArray(), isArray);
    QCOMPARE(bag.json(), left);
    // The bag stays fully usable: names are found, items can be added.
    if (!isArray && bag.count() > 0) {
        QVERIFY(bag.exists(bag.name(1)));
        bag.setItem("z", 1);
        QCOMPARE(bag.name(bag.count()).toString(), QStringLiteral("z"));
    }
}

void TestParse::numberKinds()
{
    // Without decimal mode every number becomes a Double, whole numbers too: 5 reads as 5.0.
    JsonBag doubles = parsed(QStringLiteral("[0.1,5,-2.5e3]"));
    QCOMPARE(doubles.item(1).kind(), JsonValue::Kind::Double);
    QCOMPARE(doubles.item(1), JsonValue(0.1));
    QCOMPARE(doubles.item(2), JsonValue(5.0));
    QCOMPARE(doubles.item(3), JsonValue(-2500.0));

    // In decimal mode numbers become Decimal, members of nested objects included.
    JsonBag decimals = parsed(QStringLiteral("[0.1,5,-2.5e3,{\"x\":79228162514264337593543950335}]"), true);
    QCOMPARE(decimals.item(1).kind(), JsonValue::Kind::Decimal);
    QCOMPARE(decimals.item(1).toDecimal().toString(), QStringLiteral("0.1"));
    QCOMPARE(decimals.item(2).toDecimal(), Decimal::fromInt64(5));
    QCOMPARE(decimals.item(3).toDecimal(), Decimal::fromInt64(-2500));
    QCOMPARE(decimals.item(4).toBag().item("x").toDecimal().toString(), QStringLiteral("79228162514264337593543950335"));
    // Exponent forms are written out in full: -2.5e3 becomes -2500.
    QCOMPARE(decimals.json(), QStringLiteral("[0.1,5,-2500,{\"x\":79228162514264337593543950335}]"));

    // Beyond the decimal's range: the overflow error at the number's first character.
    const auto c = caught([] { parsed(QStringLiteral("[1,79228162514264337593543950336]"), true); });
    QCOMPARE(c.number, jsonerr::NumberParse);
    QCOMPARE(c.description, QStringLiteral("Number overflow or parse error at character 4"));
    // More places than the decimal keeps are rounded, not refused.
    QCOMPARE(parsed(QStringLiteral("[0.12345678901234567890123456789]"), true).json(),
             QStringLiteral("[0.1234567890123456789012345679]"));
    // Doubles keep every digit they hold.
    QCOMPARE(parsed(QStringLiteral("[0.30000000000000004,9007199254740993,123456789012345678]")).json(),
             QStringLiteral("[0.30000000000000004,9.007199254740992e+15,1.2345678901234568e+17]"));
}

void TestParse::positionsCountUtf16Units()
{
    // The emoji takes two code units, so x stands at position 8.
    const auto c = caught([] { parsed(QStringLiteral("[\"\U0001F600\", x]")); });
    QCOMPARE(c.description, QStringLiteral("Bad value at character 8"));
    // The hotel interface reads the position as the text after the last blank.
    QCOMPARE(c.description.section(QLatin1Char(' '), -1).toInt(), 8);
}

void TestParse::nestingLimit()
{
    const int limit = JsonBag::MaxDepth + 1; // the top bag and MaxDepth levels below it
    const QString deepest = QString(limit, QLatin1Char('[')) + QString(limit, QLatin1Char(']'));
    JsonBag bag;
    // At exactly the limit, parsing, serialising and cloning all succeed.
    bag.setJson(deepest);
    QCOMPARE(bag.json(), deepest);
    QCOMPARE(bag.clone().json(), deepest);

    // One more level fails with OutOfStackSpace, and that description has no position.
    const QString deeper = QLatin1Char('[') + deepest + QLatin1Char(']');
    const auto c = caught([&] { bag.setJson(deeper); });
    QCOMPARE(c.number, jsonerr::OutOfStackSpace);
    QCOMPARE(c.description, QStringLiteral("Out of stack space"));
}

void TestParse::largeObjectWithRepeatedNames()
{
    QString text = QStringLiteral("{");
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("\"k%1\":%1,").arg(i);
    // Setting k5 again moves it to the end with a string value, while K5 differs in case and is a
    // new name. That gives 300 distinct k names plus K5, 301 in all.
    text += QStringLiteral("\"k5\":\"again\",\"K5\":1}");
    const JsonBag bag = parsed(text);
    QCOMPARE(bag.count(), 301);
    // Once k5 moves, k6 to k299 each shift down by one, so k299 sits at 299, k5 at 300 and K5 at
    // 301.
    QCOMPARE(bag.name(299).toString(), QStringLiteral("k299"));
    QCOMPARE(bag.name(300).toString(), QStringLiteral("k5"));
    QCOMPARE(bag.item("k5").toString(), QStringLiteral("again"));
    // Numbers read as doubles by default, so k6 holds 6.0.
    QCOMPARE(bag.item("k6"), JsonValue(6.0));
    QCOMPARE(bag.item("K5"), JsonValue(1.0));
    for (int i = 0; i < 300; ++i)
        QVERIFY(bag.exists(QStringLiteral("k%1").arg(i)));
    // The loop wrote k0 to k299, so k300 does not exist.
    QVERIFY(!bag.exists("k300"));
}

QTEST_APPLESS_MAIN(TestParse)
#include "test_parse.moc"
