// The bag's members: item access by key kind and bag kind, order and name rules, settings
// passed on to children, clones, and the errors with their numbers and texts.
#include "jsontest.h"

#include <QList>
#include <QPair>
#include <QRandomGenerator>
#include <QTest>

using namespace vx;
using jsontest::caught;
using jsontest::parsed;
using jsontest::show;

namespace {

// Keys of the matrix: null, empty, 'name' for a text, true, bag, or a number.
JsonValue keyValue(const QString &text)
{
    // Turns a matrix token into a key value: quoted text such as 'a' becomes the string a, a token
    // with a point becomes a Double, and any other number becomes a Long.
    if (text == u"null")
        return JsonValue::null();
    if (text == u"empty")
        return JsonValue();
    if (text == u"true")
        return JsonValue(true);
    if (text == u"bag")
        return JsonValue(JsonBag());
    if (text.startsWith(QLatin1Char('\'')))
        return JsonValue(text.mid(1, text.size() - 2));
    if (text.contains(QLatin1Char('.')))
        return JsonValue(text.toDouble());
    return JsonValue(text.toInt());
}

// Outcome as text: "E<number>" for an error, else what the operation gives.
template <typename F>
QString outcome(F &&f)
{
    QString result;
    // Runs f and turns any JsonError into "E" followed by its number, so good results and errors
    // compare as one text.
    const auto c = caught([&] { result = f(); });
    return c.raised ? QStringLiteral("E") + QString::number(c.number) : result;
}

// Each fixture has three members, so positions 1 to 3 are valid and 0 and 4 are out of range, and
// the second member is itself a bag.
const QString ObjectJson = QStringLiteral("{\"a\":1,\"b\":[2],\"c\":\"x\"}");
const QString ArrayJson = QStringLiteral("[1,[2],\"x\"]");

QString e(qint32 number)
{
    return QStringLiteral("E") + QString::number(number);
}

struct MatrixRow {
    const char *key;
    QString object;
    QString array;
};

void addMatrix(const char *operation, const std::initializer_list<MatrixRow> &rows)
{
    // Each row gives two data rows, one against the object fixture and one against the array
    // fixture, named by operation, bag kind and key.
    for (const MatrixRow &row : rows) {
        QTest::addRow("%s object %s", operation, row.key) << false << QString::fromLatin1(row.key) << row.object;
        QTest::addRow("%s array %s", operation, row.key) << true << QString::fromLatin1(row.key) << row.array;
    }
}

void matrixColumns()
{
    QTest::addColumn<bool>("isArray");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
}

JsonBag matrixBag(bool isArray)
{
    // Each row starts from a freshly parsed bag, so one row's changes never reach another.
    return parsed(isArray ? ArrayJson : ObjectJson);
}

} // namespace

class TestBag : public QObject {
    Q_OBJECT
private slots:
    void readByKey_data();
    void readByKey();
    void storeByKey_data();
    void storeByKey();
    void existsByKey_data();
    void existsByKey();
    void removeByKey_data();
    void removeByKey();
    void itemIsJsonByKey_data();
    void itemIsJsonByKey();
    void itemJsonByKey_data();
    void itemJsonByKey();
    void objectsOfOtherClassesAreRefused();

    void replacingMovesMemberToTheEnd();
    void namesAreCaseSensitive();
    void arrayPositions();
    void nameOfPosition();
    void manyNamesAgainstModel();
    void keyOverloads();
    void isArrayOnlyWhileEmpty();
    void clearKeepsSettings();
    void indentAndNewLineLimits_data();
    void indentAndNewLineLimits();
    void settingsPassDown();
    void newChildrenTakeSettings();
    void itemJsonStoreFailureLeavesBagUnchanged();
    void childrenAreHeldByReference();
    void cloneIsIndependent();
    void cloneItemAndSetCloneItem();
    void enumeration();
    void bagInsideItselfRaisesInsteadOfCrashing();
    void version();
    void errorTexts_data();
    void errorTexts();
    void valueConversions();
};

// ---------------------------------------------------------------- key matrix

void TestBag::readByKey_data()
{
    matrixColumns();
    const QString missing = e(jsonerr::KeyMissing), range = e(jsonerr::SubscriptOutOfRange),
                  byKey = e(jsonerr::ArrayByKey), notFound = e(jsonerr::KeyNotFound);
    // Text keys on an array raise ArrayByKey before any lookup, even '2'. A bag key raises
    // TypeMismatch. Position 2.5 rounds to 2, while 3.5 rounds to 4, which is out of range. True
    // and empty become positions -1 and 0, both out of range.
    addMatrix("item", {
        {"null", missing, missing},
        {"empty", range, range},
        {"'a'", "1", byKey},
        {"'A'", notFound, byKey},
        {"'zz'", notFound, byKey},
        {"'2'", notFound, byKey},
        {"1", "1", "1"},
        {"2", "[2]", "[2]"},
        {"3", "\"x\"", "\"x\""},
        {"0", range, range},
        {"4", range, range},
        {"-1", range, range},
        {"2.5", "[2]", "[2]"},
        {"3.5", range, range},
        {"true", range, range},
        {"bag", e(jsonerr::TypeMismatch), e(jsonerr::TypeMismatch)},
    });
}

void TestBag::readByKey()
{
    QFETCH(bool, isArray);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const JsonBag bag = matrixBag(isArray);
    const JsonValue k = keyValue(key);
    // show renders the item as JSON, so numbers appear without a type and bags as their text.
    QCOMPARE(outcome([&] { return show(bag.item(k)); }), expected);
    // cloneItem reads by the same rules.
    QCOMPARE(outcome([&] { return show(bag.cloneItem(k)); }), expected);
    // Reading never changes the bag.
    QCOMPARE(bag.json(), isArray ? ArrayJson : ObjectJson);
}

void TestBag::storeByKey_data()
{
    matrixColumns();
    const QString byIndex = e(jsonerr::ObjectChangeByIndex), byKey = e(jsonerr::ArrayChangeByKey),
                  range = e(jsonerr::SubscriptOutOfRange);
    // An object refuses any key that is not text with ObjectChangeByIndex, null and empty
    // included, and storing an existing name moves it to the end. On an array, null and any
    // position past the end (4 or 10) append, and 2.5 replaces position 2.
    addMatrix("setItem", {
        {"null", byIndex, "[1,[2],\"x\",\"v\"]"},
        {"empty", byIndex, range},
        {"'a'", "{\"b\":[2],\"c\":\"x\",\"a\":\"v\"}", byKey},
        {"'c'", "{\"a\":1,\"b\":[2],\"c\":\"v\"}", byKey},
        {"'A'", "{\"a\":1,\"b\":[2],\"c\":\"x\",\"A\":\"v\"}", byKey},
        {"'2'", "{\"a\":1,\"b\":[2],\"c\":\"x\",\"2\":\"v\"}", byKey},
        {"1", byIndex, "[\"v\",[2],\"x\"]"},
        {"2", byIndex, "[1,\"v\",\"x\"]"},
        {"3", byIndex, "[1,[2],\"v\"]"},
        {"0", byIndex, range},
        {"-1", byIndex, range},
        {"4", byIndex, "[1,[2],\"x\",\"v\"]"},
        {"10", byIndex, "[1,[2],\"x\",\"v\"]"},
        {"2.5", byIndex, "[1,\"v\",\"x\"]"},
        {"true", byIndex, range},
        {"bag", byIndex, e(jsonerr::TypeMismatch)},
    });
}

void TestBag::storeByKey()
{
    QFETCH(bool, isArray);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    JsonBag bag = matrixBag(isArray);
    const QString before = bag.json();
    const QString result = outcome([&] {
        bag.setItem(keyValue(key), QStringLiteral("v"));
        return bag.json();
    });
    QCOMPARE(result, expected);
    // A refused store leaves the bag's text exactly as before.
    if (result.startsWith(QLatin1Char('E')))
        QCOMPARE(bag.json(), before); // a refused store changes nothing

    // The other storing members follow the same rules.
    for (int way = 0; way < 3; ++way) {
        // Way 0 stores the same text value, while ways 1 and 2 store an array holding "v". Their
        // expected texts therefore have "v" replaced by ["v"], and error texts have no "v" to
        // replace.
        JsonBag other = matrixBag(isArray);
        const QString viaOther = outcome([&] {
            switch (way) {
            case 0: other.setCloneItem(keyValue(key), QStringLiteral("v")); break;
            case 1: other.setItemJson(keyValue(key), u"[\"v\"]"); break;
            default: other.addNewArray(keyValue(key)).setItem(JsonKey::null(), QStringLiteral("v")); break;
            }
            return other.json();
        });
        // The replace works on a copy, so expected itself stays as the row gave it.
        QCOMPARE(viaOther, way == 0 ? expected : QString(expected).replace(QStringLiteral("\"v\""), QStringLiteral("[\"v\"]")));
    }
}

void TestBag::existsByKey_data()
{
    matrixColumns();
    // exists never raises; any key that cannot name a member, text on an array included, gives
    // false.
    addMatrix("exists", {
        {"null", "false", "false"},
        {"empty", "false", "false"},
        {"'a'", "true", "false"},
        {"'A'", "false", "false"},
        {"'2'", "false", "false"},
        {"1", "true", "true"},
        {"3", "true", "true"},
        {"0", "false", "false"},
        {"4", "false", "false"},
        {"2.5", "true", "true"},
        {"true", "false", "false"},
        {"bag", "false", "false"},
    });
}

void TestBag::existsByKey()
{
    QFETCH(bool, isArray);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const JsonBag bag = matrixBag(isArray);
    QCOMPARE(outcome([&] { return bag.exists(keyValue(key)) ? QStringLiteral("true") : QStringLiteral("false"); }),
             expected);
}

void TestBag::removeByKey_data()
{
    matrixColumns();
    const QString byKey = e(jsonerr::RemoveByKeyInArray);
    // Keys that match nothing, or that cannot be positions (null, empty, true, bag, out of range),
    // leave the bag unchanged without an error; only a text key on an array raises.
    addMatrix("remove", {
        {"null", ObjectJson, ArrayJson},
        {"empty", ObjectJson, ArrayJson},
        {"'a'", "{\"b\":[2],\"c\":\"x\"}", byKey},
        {"'A'", ObjectJson, byKey},
        {"'zz'", ObjectJson, byKey},
        {"1", "{\"b\":[2],\"c\":\"x\"}", "[[2],\"x\"]"},
        {"2", "{\"a\":1,\"c\":\"x\"}", "[1,\"x\"]"},
        {"3", "{\"a\":1,\"b\":[2]}", "[1,[2]]"},
        {"0", ObjectJson, ArrayJson},
        {"4", ObjectJson, ArrayJson},
        {"99", ObjectJson, ArrayJson},
        {"2.5", "{\"a\":1,\"c\":\"x\"}", "[1,\"x\"]"},
        {"true", ObjectJson, ArrayJson},
        {"bag", ObjectJson, ArrayJson},
    });
}

void TestBag::removeByKey()
{
    QFETCH(bool, isArray);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    JsonBag bag = matrixBag(isArray);
    QCOMPARE(outcome([&] {
                 bag.remove(keyValue(key));
                 return bag.json();
             }),
             expected);
    // Positions and names still line up after the removal.
    if (!isArray) {
        // After a removal, each object position must still reach the same member as its name, and
        // an array's last position must report that position as its name.
        for (int i = 1; i <= bag.count(); ++i)
            QCOMPARE(bag.item(bag.name(i)), bag.item(i));
    } else {
        QCOMPARE(bag.name(bag.count()), JsonValue(bag.count()));
    }
}

void TestBag::itemIsJsonByKey_data()
{
    matrixColumns();
    const QString missing = e(jsonerr::KeyMissing), range = e(jsonerr::SubscriptOutOfRange),
                  byKey = e(jsonerr::ArrayByKey), notFound = e(jsonerr::KeyNotFound);
    // itemIsJson is true only for members that are bags and follows the same key rules as item.
    addMatrix("itemIsJson", {
        {"null", missing, missing},
        {"'a'", "false", byKey},
        {"'b'", "true", byKey},
        {"'B'", notFound, byKey},
        {"1", "false", "false"},
        {"2", "true", "true"},
        {"4", range, range},
    });
}

void TestBag::itemIsJsonByKey()
{
    QFETCH(bool, isArray);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const JsonBag bag = matrixBag(isArray);
    QCOMPARE(outcome([&] { return bag.itemIsJson(keyValue(key)) ? QStringLiteral("true") : QStringLiteral("false"); }),
             expected);
}

void TestBag::itemJsonByKey_data()
{
    matrixColumns();
    const QString missing = e(jsonerr::KeyMissing), range = e(jsonerr::SubscriptOutOfRange),
                  byKey = e(jsonerr::ArrayByKey), simple = e(jsonerr::SimpleItemJson);
    // itemJson returns a bag member's JSON and raises SimpleItemJson for a plain value.
    addMatrix("itemJson", {
        {"null", missing, missing},
        {"'a'", simple, byKey},
        {"'b'", "[2]", byKey},
        {"1", simple, simple},
        {"2", "[2]", "[2]"},
        {"0", range, range},
    });
}

void TestBag::itemJsonByKey()
{
    QFETCH(bool, isArray);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const JsonBag bag = matrixBag(isArray);
    QCOMPARE(outcome([&] { return bag.itemJson(keyValue(key)); }), expected);
}

void TestBag::objectsOfOtherClassesAreRefused()
{
    // A plain QObject is not a bag, so both storing members must raise NotJsonBag with the JsonBag
    // source and leave the fixture unchanged.
    QObject foreign;
    for (bool isArray : {false, true}) {
        JsonBag bag = matrixBag(isArray);
        const JsonValue key = isArray ? JsonValue(1) : JsonValue(QStringLiteral("a"));
        for (int way = 0; way < 2; ++way) {
            const auto c = caught([&] {
                if (way == 0)
                    bag.setItem(key, JsonValue::fromObject(&foreign));
                else
                    bag.setCloneItem(key, JsonValue::fromObject(&foreign));
            });
            QCOMPARE(c.number, jsonerr::NotJsonBag);
            QCOMPARE(c.source, QStringLiteral("JsonBag"));
            QCOMPARE(bag.json(), isArray ? ArrayJson : ObjectJson);
        }
        // Even a text key on an array: the value is checked first.
        QCOMPARE(caught([&] { bag.setItem("k", JsonValue::fromObject(&foreign)); }).number, jsonerr::NotJsonBag);
    }
}

// ---------------------------------------------------------------- order and names

void TestBag::replacingMovesMemberToTheEnd()
{
    // Replacing a name keeps the count but moves the member to the last position.
    JsonBag bag;
    bag.setItem("a", 1);
    bag.setItem("b", 2);
    bag.setItem("a", 3);
    QCOMPARE(bag.count(), 2);
    QCOMPARE(bag.name(1).toString(), QStringLiteral("b"));
    QCOMPARE(bag.item(2), JsonValue(3));
    QCOMPARE(bag.json(), QStringLiteral("{\"b\":2,\"a\":3}"));
}

void TestBag::namesAreCaseSensitive()
{
    // Names differing only in case are separate members, and removing an absent name is silently
    // ignored.
    JsonBag bag;
    bag.setItem("room", 101);
    QCOMPARE(caught([&] { bag.item("Room"); }).number, jsonerr::KeyNotFound);
    QVERIFY(!bag.exists("Room"));
    QVERIFY(bag.exists("room"));
    bag.setItem("Room", 102);
    QCOMPARE(bag.count(), 2);
    QCOMPARE(bag.item("room"), JsonValue(101));
    QCOMPARE(bag.item("Room"), JsonValue(102));
    bag.remove("ROOM");
    QCOMPARE(bag.count(), 2);
}

void TestBag::arrayPositions()
{
    // Null and the position past the end both append; afterwards a text key is refused for both
    // storing and reading, and removal renumbers the later members.
    JsonBag bag = parsed(QStringLiteral("[\"a\",\"b\",\"c\"]"));
    bag.setItem(JsonKey::null(), QStringLiteral("d"));
    bag.setItem(10, QStringLiteral("e"));
    QCOMPARE(bag.count(), 5);
    QCOMPARE(bag.item(5).toString(), QStringLiteral("e"));
    bag.setItem(2, QStringLiteral("B"));
    QCOMPARE(bag.count(), 5);
    QCOMPARE(bag.json(), QStringLiteral("[\"a\",\"B\",\"c\",\"d\",\"e\"]"));
    QCOMPARE(caught([&] { bag.setItem("2", 1); }).number, jsonerr::ArrayChangeByKey);
    QCOMPARE(caught([&] { bag.item("2"); }).number, jsonerr::ArrayByKey);
    bag.remove(1);
    QCOMPARE(bag.json(), QStringLiteral("[\"B\",\"c\",\"d\",\"e\"]"));
    QCOMPARE(bag.name(1), JsonValue(1));
    QCOMPARE(bag.name(4), JsonValue(4));
}

void TestBag::nameOfPosition()
{
    // An array's name for a position is that position as a Long, even outside the range, while an
    // object range-checks it with the runtime text.
    const JsonBag array = parsed(QStringLiteral("[1,2]"));
    QCOMPARE(array.name(7), JsonValue(7));
    QCOMPARE(array.name(7).kind(), JsonValue::Kind::Long);
    QCOMPARE(array.name(-3), JsonValue(-3));
    const JsonBag object = parsed(QStringLiteral("{\"x\":1,\"y\":2}"));
    QCOMPARE(object.name(2).toString(), QStringLiteral("y"));
    QCOMPARE(caught([&] { object.name(3); }).number, jsonerr::SubscriptOutOfRange);
    QCOMPARE(caught([&] { object.name(0); }).description, QStringLiteral("Subscript out of range"));
}

void TestBag::manyNamesAgainstModel()
{
    // Random stores, replacements and removals on a large object, checked against a plain
    // list of (name, value) pairs after every step.
    QRandomGenerator random(20240611);
    // The names differ only in the case of their first letter, so lookups must stay case-sensitive
    // as the bag grows and shrinks through thousands of random steps.
    JsonBag bag;
    QList<QPair<QString, int>> model;
    auto check = [&] {
        QCOMPARE(bag.count(), int(model.size()));
        for (int i = 0; i < model.size(); ++i) {
            QCOMPARE(bag.name(i + 1).toString(), model[i].first);
            QCOMPARE(bag.item(model[i].first), JsonValue(model[i].second));
        }
    };
    for (int step = 0; step < 3000; ++step) {
        // Values 0 to 5 store, 6 and 7 remove by name, and 8 and 9 remove a random existing
        // position.
        const int what = int(random.bounded(10));
        const QString name = (random.bounded(2) ? QStringLiteral("Key") : QStringLiteral("key"))
            + QString::number(random.bounded(400));
        auto found = std::find_if(model.begin(), model.end(), [&](const auto &p) { return p.first == name; });
        if (what < 6) {
            bag.setItem(name, step);
            if (found != model.end())
                model.erase(found);
            model.append({name, step});
        } else if (what < 8) {
            bag.remove(name);
            if (found != model.end())
                model.erase(found);
        } else if (!model.isEmpty()) {
            const int position = int(random.bounded(int(model.size()))) + 1;
            bag.remove(position);
            model.removeAt(position - 1);
        }
        QCOMPARE(bag.exists(name), std::any_of(model.begin(), model.end(), [&](const auto &p) { return p.first == name; }));
        // The full check runs every 250 steps, while exists is checked on every step.
        if (step % 250 == 0)
            check();
    }
    check();
    // The same through a text round trip and a clone.
    const JsonBag copy = parsed(bag.json());
    // Parsing the written text and writing it again must give the same text.
    QCOMPARE(copy.json(), bag.json());
    QCOMPARE(bag.clone().json(), bag.json());
    // Parsed numbers come back as Doubles, so the copy is compared with double values.
    for (const auto &p : model)
        QCOMPARE(copy.item(p.first), JsonValue(double(p.second)));
}

void TestBag::keyOverloads()
{
    JsonBag bag;
    const QString name = QStringLiteral("x");
    // Each overload of the name key must store under the same text, and the members keep their
    // order.
    bag.setItem(name, 1);
    bag.setItem(QStringView(u"y"), 2);
    bag.setItem("z", 3);
    bag.setItem(JsonValue(QStringLiteral("w")), 4);
    QCOMPARE(bag.json(), QStringLiteral("{\"x\":1,\"y\":2,\"z\":3,\"w\":4}"));
    QCOMPARE(bag.item(2), JsonValue(2));
    QCOMPARE(bag.item(JsonValue(2.0)), JsonValue(2));
    // A Byte 4 used as a key is position 4, which holds the value 4.
    QCOMPARE(bag.item(JsonValue::fromByte(4)), JsonValue(4));
    QCOMPARE(bag.item(JsonValue::fromCurrency(25000)), JsonValue(2)); // 2.5 rounds to 2
    QCOMPARE(bag.item(JsonValue::fromCurrency(35000)), JsonValue(4)); // 3.5 rounds to 4
    // A non-ASCII name passed as UTF-8 must be found again through a QString key.
    bag.setItem("Ünï", 5);
    QCOMPARE(bag.item(QStringLiteral("Ünï")), JsonValue(5));
}

// ---------------------------------------------------------------- kind and settings

void TestBag::isArrayOnlyWhileEmpty()
{
    JsonBag bag;
    QVERIFY(!bag.isArray());
    bag.setIsArray(true);
    bag.setIsArray(false);
    bag.setItem("a", 1);
    // Once the bag holds items, any attempt to set the kind raises, even one that would keep the
    // kind as it is.
    const auto c = caught([&] { bag.setIsArray(true); });
    QCOMPARE(c.number, jsonerr::IsArrayChange);
    QVERIFY(!bag.isArray());
    // Raised even when the value would not change.
    QCOMPARE(caught([&] { bag.setIsArray(false); }).number, jsonerr::IsArrayChange);
    bag.remove("a");
    bag.setIsArray(true);
    QVERIFY(bag.isArray());
}

void TestBag::clearKeepsSettings()
{
    JsonBag bag;
    bag.setIsArray(true);
    bag.setItem(JsonKey::null(), 1);
    bag.setDecimalMode(true);
    bag.setWhitespace(true);
    bag.setWhitespaceIndent(3);
    bag.setWhitespaceNewLine(QStringLiteral("\n"));
    // clear empties the bag and resets it to an object, but keeps decimal mode and the whitespace
    // settings.
    bag.clear();
    QCOMPARE(bag.count(), 0);
    QVERIFY(!bag.isArray());
    QVERIFY(bag.decimalMode());
    QVERIFY(bag.whitespace());
    QCOMPARE(bag.whitespaceIndent(), qint16(3));
    QCOMPARE(bag.whitespaceNewLine(), QStringLiteral("\n"));
    QCOMPARE(bag.json(), QStringLiteral("{}"));
}

void TestBag::indentAndNewLineLimits_data()
{
    QTest::addColumn<int>("indent");
    QTest::addColumn<bool>("accepted");
    // Only indents from 1 to 32 are accepted; values outside that range raise and leave the old
    // indent.
    QTest::newRow("0") << 0 << false;
    QTest::newRow("1") << 1 << true;
    QTest::newRow("32") << 32 << true;
    QTest::newRow("33") << 33 << false;
    QTest::newRow("-4") << -4 << false;
    QTest::newRow("65537") << 65537 << false;
}

void TestBag::indentAndNewLineLimits()
{
    QFETCH(int, indent);
    QFETCH(bool, accepted);
    JsonBag bag;
    // A child made before the indent change must follow every accepted change.
    JsonBag child = bag.addNewObject("c");
    bag.setWhitespaceIndent(7);
    const auto c = caught([&] { bag.setWhitespaceIndent(indent); });
    QCOMPARE(c.raised, !accepted);
    if (!accepted) {
        QCOMPARE(c.number, jsonerr::InvalidPropertyValue);
        QCOMPARE(c.description, QStringLiteral("Invalid property value"));
        QCOMPARE(c.source, QString());
    }
    QCOMPARE(bag.whitespaceIndent(), qint16(accepted ? indent : 7));
    QCOMPARE(child.whitespaceIndent(), qint16(accepted ? indent : 7));

    // An empty line break is refused and the default "\r\n" stays.
    const auto n = caught([&] { bag.setWhitespaceNewLine(QString()); });
    QCOMPARE(n.number, jsonerr::InvalidPropertyValue);
    QCOMPARE(bag.whitespaceNewLine(), QStringLiteral("\r\n"));
}

void TestBag::settingsPassDown()
{
    JsonBag top = parsed(QStringLiteral("{\"a\":[{\"b\":[[{}]]},1],\"c\":{}}"));
    // The list fills breadth first: top, a's array, c's object, the b object, b's array, the inner
    // array and the innermost object, seven bags in all.
    QList<JsonBag> all{top};
    for (int i = 0; i < all.size(); ++i) {
        for (const JsonValue &v : all[i]) {
            if (v.isBag())
                all.append(v.toBag());
        }
    }
    QCOMPARE(all.size(), 7);
    top.setWhitespace(true);
    top.setDecimalMode(true);
    top.setWhitespaceIndent(9);
    top.setWhitespaceNewLine(QStringLiteral("\n"));
    for (const JsonBag &bag : all) {
        QVERIFY(bag.whitespace());
        QVERIFY(bag.decimalMode());
        QCOMPARE(bag.whitespaceIndent(), qint16(9));
        QCOMPARE(bag.whitespaceNewLine(), QStringLiteral("\n"));
    }
    // Set on a child: only that subtree.
    all[1].setWhitespace(false);
    // Setting whitespace on a's array reaches only its subtree (the b object down to the innermost
    // object); the top bag and c's object keep it on.
    QVERIFY(top.whitespace());
    QVERIFY(!all[1].item(1).toBag().whitespace());
    QVERIFY(!all.last().whitespace());
    QVERIFY(all[2].whitespace());
}

void TestBag::newChildrenTakeSettings()
{
    JsonBag bag;
    bag.setDecimalMode(true);
    bag.setWhitespace(true);
    bag.setWhitespaceIndent(2);
    bag.setWhitespaceNewLine(QStringLiteral("\n"));
    // The children are made by addNewArray, by addNewObject and by setItemJson, plus an array
    // parsed inside that stored text. Decimal mode makes the stored 0.5 come back as a Decimal.
    const QList<JsonBag> children{
        bag.addNewArray("a"),
        bag.addNewObject("o"),
        [&] {
            bag.setItemJson("j", u"{\"n\":[0.5]}");
            return bag.item("j").toBag();
        }(),
        bag.item("j").toBag().item("n").toBag(),
    };
    for (const JsonBag &child : children) {
        QVERIFY(child.decimalMode());
        QVERIFY(child.whitespace());
        QCOMPARE(child.whitespaceIndent(), qint16(2));
        QCOMPARE(child.whitespaceNewLine(), QStringLiteral("\n"));
    }
    QVERIFY(children[0].isArray());
    QVERIFY(!children[1].isArray());
    QCOMPARE(children[3].item(1).kind(), JsonValue::Kind::Decimal);
}

void TestBag::itemJsonStoreFailureLeavesBagUnchanged()
{
    JsonBag bag = parsed(QStringLiteral("{\"a\":1}"));
    // An unfinished text raises InvalidCall and an empty element raises EmptyValue; in both cases
    // the bag's text is unchanged.
    auto c = caught([&] { bag.setItemJson("b", u"{\"x\":1,"); });
    QCOMPARE(c.number, jsonerr::InvalidCall);
    c = caught([&] { bag.setItemJson("a", u"[1,,]"); });
    QCOMPARE(c.number, jsonerr::EmptyValue);
    QCOMPARE(bag.json(), QStringLiteral("{\"a\":1}"));
    bag.setItemJson("a", u"[1,2]");
    QCOMPARE(bag.json(), QStringLiteral("{\"a\":[1,2]}"));
    // A valid text under a key the bag refuses: nothing stored.
    c = caught([&] { bag.setItemJson(1, u"[3]"); });
    // The text is valid, but an object refuses position keys, so nothing is stored.
    QCOMPARE(c.number, jsonerr::ObjectChangeByIndex);
    QCOMPARE(bag.json(), QStringLiteral("{\"a\":[1,2]}"));
}

// ---------------------------------------------------------------- references and clones

void TestBag::childrenAreHeldByReference()
{
    JsonBag bag = parsed(QStringLiteral("{\"rooms\":[{\"no\":\"101\"}]}"));
    // item hands out a handle to the stored child, so changes made through it show in the parent's
    // JSON.
    JsonBag room = bag.item("rooms").toBag().item(1).toBag();
    room.setItem("guest", QStringLiteral("Ann"));
    QCOMPARE(bag.json(), QStringLiteral("{\"rooms\":[{\"no\":\"101\",\"guest\":\"Ann\"}]}"));
    QVERIFY(bag.item(1).toBag().item(1).toBag().isSameBag(room));
    // A child outlives the bag that held it.
    bag.clear();
    // The child keeps its data after the parent is cleared, because the handle holds its own
    // reference.
    QCOMPARE(room.item("guest").toString(), QStringLiteral("Ann"));
    // The same child stored twice is one bag.
    JsonBag pair;
    // Storing one bag twice stores two references to it. Replacing "no" moves it after "guest",
    // and both copies show the change.
    pair.setIsArray(true);
    pair.setItem(JsonKey::null(), room);
    pair.setItem(JsonKey::null(), room);
    room.setItem("no", QStringLiteral("102"));
    QCOMPARE(pair.json(), QStringLiteral("[{\"guest\":\"Ann\",\"no\":\"102\"},{\"guest\":\"Ann\",\"no\":\"102\"}]"));
}

void TestBag::cloneIsIndependent()
{
    JsonBag bag = parsed(QStringLiteral("{\"a\":{\"b\":[1,{\"c\":2}]},\"d\":\"t\",\"e\":[]}"));
    bag.item("a").toBag().setWhitespaceIndent(5);
    // clone copies the whole tree, child settings included, so changes to the copy never reach the
    // original; the replaced "d" moves to the end only in the copy.
    JsonBag copy = bag.clone();
    QCOMPARE(copy.json(), bag.json());
    QCOMPARE(copy.item("a").toBag().whitespaceIndent(), qint16(5));
    QVERIFY(copy.item("e").toBag().isArray());
    copy.item("a").toBag().item("b").toBag().item(2).toBag().setItem("c", 3);
    copy.item("e").toBag().setItem(JsonKey::null(), 1);
    copy.setItem("d", QStringLiteral("u"));
    QCOMPARE(bag.json(), QStringLiteral("{\"a\":{\"b\":[1,{\"c\":2}]},\"d\":\"t\",\"e\":[]}"));
    QCOMPARE(copy.json(), QStringLiteral("{\"a\":{\"b\":[1,{\"c\":3}]},\"e\":[1],\"d\":\"u\"}"));
    // Large objects keep their name lookup in the copy.
    JsonBag big;
    // Fifty names in the original, with the clone's lookups checked after a replacement in the
    // copy only.
    for (int i = 0; i < 50; ++i)
        big.setItem(QStringLiteral("n%1").arg(i), i);
    JsonBag bigCopy = big.clone();
    bigCopy.setItem("n7", 70);
    QCOMPARE(bigCopy.item("n7"), JsonValue(70));
    QCOMPARE(bigCopy.name(50).toString(), QStringLiteral("n7"));
    QCOMPARE(big.item("n7"), JsonValue(7));
}

void TestBag::cloneItemAndSetCloneItem()
{
    JsonBag bag = parsed(QStringLiteral("[{\"x\":1},2]"));
    // cloneItem gives a separate bag, and for a plain number it gives the value as parsed, a
    // Double.
    JsonBag copy = bag.cloneItem(1).toBag();
    copy.setItem("x", 9);
    QCOMPARE(bag.json(), QStringLiteral("[{\"x\":1},2]"));
    QVERIFY(!copy.isSameBag(bag.item(1).toBag()));
    QCOMPARE(bag.cloneItem(2), JsonValue(2.0));
    JsonBag child = bag.item(1).toBag();
    child.setItem("y", 1);
    QCOMPARE(bag.json(), QStringLiteral("[{\"x\":1,\"y\":1},2]"));

    JsonBag other;
    // setCloneItem stores a copy, so later changes to child do not appear in other.
    other.setCloneItem("c", child);
    child.setItem("z", 1);
    QCOMPARE(other.json(), QStringLiteral("{\"c\":{\"x\":1,\"y\":1}}"));
    other.setCloneItem("n", 5);
    QCOMPARE(other.item("n"), JsonValue(5));
}

void TestBag::enumeration()
{
    const JsonBag bag = parsed(QStringLiteral("{\"a\":1,\"b\":{\"c\":2},\"d\":\"x\"}"));
    QList<JsonValue> seen;
    // Iteration gives the values in member order, with bags as shared references rather than
    // copies.
    for (const JsonValue &v : bag)
        seen.append(v);
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[0], JsonValue(1.0));
    QVERIFY(seen[1].toBag().isSameBag(bag.item(2).toBag()));
    QCOMPARE(seen[2].toString(), QStringLiteral("x"));
    const JsonBag empty;
    QCOMPARE(empty.begin(), empty.end());
}

void TestBag::bagInsideItselfRaisesInsteadOfCrashing()
{
    JsonBag bag;
    bag.setItem("n", 1);
    // The bag is stored inside itself, so json, clone and setWhitespace each recurse until the
    // depth limit raises OutOfStackSpace.
    bag.setItem("me", bag);
    QCOMPARE(caught([&] { bag.json(); }).number, jsonerr::OutOfStackSpace);
    QCOMPARE(caught([&] { bag.clone(); }).number, jsonerr::OutOfStackSpace);
    QCOMPARE(caught([&] { bag.setWhitespace(true); }).number, jsonerr::OutOfStackSpace);
    // The top bag has stored the setting before the error reaches it; after the self-reference is
    // removed, the output uses a four-blank indent and "\r\n".
    QVERIFY(bag.whitespace()); // stored before it is passed on
    bag.remove("me");
    QCOMPARE(bag.json(), QStringLiteral("{\r\n    \"n\":1\r\n}"));
}

void TestBag::version()
{
    QCOMPARE(JsonBag::version(), QStringList({QStringLiteral("2"), QStringLiteral("1")}));
}

// ---------------------------------------------------------------- errors and values

void TestBag::errorTexts_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<qint32>("number");
    QTest::addColumn<QString>("description");
    // Each row pairs a call that the bag must refuse with its fixed error number and exact
    // description.
    QTest::newRow("IsArray") << 0 << qint32(-2147182336) << "Cannot change IsArray setting after items have been added";
    QTest::newRow("key missing") << 1 << qint32(-2147182332) << "Key must be provided, a String or an index";
    QTest::newRow("array by key") << 2 << qint32(-2147182328) << "Array values can only be acessed by index";
    QTest::newRow("simple as JSON") << 3 << qint32(-2147182326) << "Simple Item cannot be retrieved as JSON text";
    QTest::newRow("key not found") << 4 << qint32(-2147182324) << "Requested Item by key doesn't exist (case mismatch?)";
    QTest::newRow("not a bag") << 5 << qint32(-2147182323) << "JsonBag does not support objects of other classes";
    QTest::newRow("array change by key") << 6 << qint32(-2147182322) << "Array values can only be changed by index or added via Null";
    QTest::newRow("object change by index") << 7 << qint32(-2147182320) << "Object values can only be changed or added by key not by index";
    QTest::newRow("remove by key") << 8 << qint32(-2147182308) << "Must remove by index for arrays";
}

void TestBag::errorTexts()
{
    QFETCH(int, which);
    QFETCH(qint32, number);
    QFETCH(QString, description);
    JsonBag object = parsed(QStringLiteral("{\"a\":1}"));
    JsonBag array = parsed(QStringLiteral("[1]"));
    QObject foreign;
    const auto c = caught([&] {
        switch (which) {
        case 0: object.setIsArray(true); break;
        case 1: object.item(JsonKey::null()); break;
        case 2: array.item("a"); break;
        case 3: object.itemJson("a"); break;
        case 4: object.item("b"); break;
        case 5: object.setItem("b", JsonValue::fromObject(&foreign)); break;
        case 6: array.setItem("a", 1); break;
        case 7: object.setItem(JsonKey::null(), 1); break;
        case 8: array.remove("a"); break;
        }
    });
    QCOMPARE(c.number, number);
    QCOMPARE(c.source, QStringLiteral("JsonBag"));
    QCOMPARE(c.description, description);
    // A JsonError rebuilt from the caught parts must give "Error <number>: <description>" from
    // what().
    const JsonError error(c.number, c.source, c.description);
    QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Error %1: %2").arg(number).arg(description));
}

void TestBag::valueConversions()
{
    // Conversion edge cases: Null has no text, only bags convert to bags, 3e9 is beyond a Long,
    // and 2.5 rounds to 2.
    QCOMPARE(caught([] { JsonValue::null().toString(); }).number, jsonerr::InvalidUseOfNull);
    QCOMPARE(caught([] { JsonValue(1).toBag(); }).number, jsonerr::ObjectRequired);
    QCOMPARE(caught([] { JsonValue(JsonBag()).toString(); }).number, jsonerr::TypeMismatch);
    QCOMPARE(caught([] { JsonValue(3e9).toLong(); }).number, jsonerr::Overflow);
    QCOMPARE(JsonValue().toString(), QString());
    QCOMPARE(JsonValue(true).toString(), QStringLiteral("True"));
    QCOMPARE(JsonValue(101.0).toString(), QStringLiteral("101"));
    QCOMPARE(JsonValue(2.5).toLong(), 2);
    QCOMPARE(JsonValue(QStringLiteral(" 12.5 ")).toDouble(), 12.5);
    QCOMPARE(JsonValue(QStringLiteral("a longer text value")).toString(), QStringLiteral("a longer text value"));
    QCOMPARE(JsonValue::fromDate(45000.5).toString(), QStringLiteral("2023-03-15 12:00:00"));
    QCOMPARE(JsonValue(1.5).toDecimal().toString(), QStringLiteral("1.5"));
    // The inline-stored "7" equals one built from UTF-8, but never equals the number 7, because
    // the kinds differ.
    QCOMPARE(JsonValue(QStringLiteral("7")), JsonValue("7"));
    QVERIFY(JsonValue(QStringLiteral("7")) != JsonValue(7));
    QCOMPARE(JsonValue(1).varType(), 3);
    QCOMPARE(JsonValue(JsonBag()).varType(), 9);
    QCOMPARE(JsonValue(Decimal()).varType(), 14);
}

QTEST_APPLESS_MAIN(TestBag)
#include "test_bag.moc"
