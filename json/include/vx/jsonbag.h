#pragma once
// JsonBag: one JSON object or one JSON array, with ordered items that are simple values or
// child bags, a lenient parser (setJson) and a serialiser (json).
//
// A JsonBag is a reference to a bag: copies of a JsonBag, and the values that hold it,
// refer to the same bag, so changes made through a child returned by item() change the
// document. clone() makes a deep copy. A bag must not hold itself, directly or deeper.
// Not thread-safe.
//
// Keys (JsonKey): a text is an item name, compared exactly (with regard to case); any
// other value is a 1-based position, in object bags as well as in array bags; Null is no
// key. Errors are thrown as JsonError (see jsonerror.h for the numbers).
#include <vx/jsonvalue.h>

#include <QString>
#include <QStringList>
#include <QStringView>

namespace vx {

namespace jsondetail {
struct BagData;
}

class JsonBag {
public:
    // Deepest nesting of bags that the parser, the serialiser, clone() and the settings
    // accept; deeper raises 28 (out of stack space).
    static constexpr int MaxDepth = 1000;

    // A new empty object bag: not DecimalMode, not Whitespace, indent 4, new line CR LF.
    JsonBag();
    JsonBag(const JsonBag &other) noexcept; // the same bag
    JsonBag &operator=(const JsonBag &other) noexcept;
    ~JsonBag();
    bool isSameBag(const JsonBag &other) const noexcept { return d == other.d; }

    // Items. Reading: a Null key raises KeyMissing; a position outside 1..count() raises 9;
    // a name in an array raises ArrayByKey; a missing name raises KeyNotFound.
    JsonValue item(const JsonKey &key) const;
    // Storing: a value of kind Object raises NotJsonBag. Array: a name raises
    // ArrayChangeByKey; Null or a position above count() appends; a position below 1
    // raises 9; another position replaces in place. Object: a key that is not a name
    // raises ObjectChangeByIndex; a new name appends; an existing name is removed and the
    // item appended, so it moves to the last position.
    void setItem(const JsonKey &key, const JsonValue &value);
    // Like item(), but a child bag is returned as a deep copy.
    JsonValue cloneItem(const JsonKey &key) const;
    // Like setItem(), storing a deep copy of a bag.
    void setCloneItem(const JsonKey &key, const JsonValue &value);
    // Whether the item is a child bag.
    bool itemIsJson(const JsonKey &key) const;
    // The child bag's JSON with its own settings; a simple value raises SimpleItemJson.
    QString itemJson(const JsonKey &key) const;
    // Parses text into a new bag with this bag's settings and stores it; a parse error
    // leaves this bag unchanged.
    void setItemJson(const JsonKey &key, QStringView text);
    // Object: the name of the item at position index (9 when out of range);
    // array: index itself (a Long), unchecked.
    JsonValue name(int index) const;
    // Whether the item is present; never raises. A name in an array gives false.
    bool exists(const JsonKey &key) const noexcept;
    // Removes one item. A position outside 1..count() (Null too) and a missing name do
    // nothing; a name in an array raises RemoveByKeyInArray.
    void remove(const JsonKey &key);
    // Drops every item and makes the bag an object bag; the settings stay.
    void clear();
    int count() const noexcept;
    // New child bags with this bag's settings, stored under key by the setItem() rules.
    JsonBag addNewArray(const JsonKey &key);
    JsonBag addNewObject(const JsonKey &key);
    // A deep copy with the same order, names and settings.
    JsonBag clone() const;

    // Kind: only while the bag is empty (IsArrayChange otherwise).
    bool isArray() const noexcept;
    void setIsArray(bool value);

    // The settings below are passed on to every child bag, however deep.
    // DecimalMode: parsed numbers become Decimal values instead of doubles.
    bool decimalMode() const noexcept;
    void setDecimalMode(bool value);
    // Whitespace: serialise with one item per line and indentation.
    bool whitespace() const noexcept;
    void setWhitespace(bool value);
    // Blanks per level, 1 to 32 (else 380, invalid property value).
    qint16 whitespaceIndent() const noexcept;
    void setWhitespaceIndent(int value);
    // Line break text, not empty (else 380).
    QString whitespaceNewLine() const;
    void setWhitespaceNewLine(const QString &value);

    // The bag as JSON text, with this bag's settings for the whole output.
    QString json() const;
    // Clears the bag and parses text into it. On an error the items completed at the top
    // level before it stay, and isArray() tells the opening character.
    void setJson(QStringView text);

    // The class version, "2.1" split at the point.
    static QStringList version();

    // The item values in order (child bags by reference); invalidated by any change.
    using const_iterator = const JsonValue *;
    const_iterator begin() const noexcept;
    const_iterator end() const noexcept;

private:
    friend struct jsondetail::Access;
    explicit JsonBag(jsondetail::BagData *adopted) noexcept : d(adopted) {}
    jsondetail::BagData *d;
};

} // namespace vx
