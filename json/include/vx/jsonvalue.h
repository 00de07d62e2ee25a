#pragma once
// JsonValue: the value of one item of a JsonBag. It holds one of the kinds below; a child
// bag is held by reference (copies of the value refer to the same bag). 16 bytes; texts
// of up to 7 UTF-16 units are kept inside the value.
#include <vx/decimal.h>
#include <vx/jsonerror.h>

#include <QString>
#include <QStringView>
#include <QtGlobal>

class QObject;

namespace vx {

class JsonBag;
namespace jsondetail {
struct Access;
}

class JsonValue {
public:
    enum class Kind : quint8 {
        Empty,    // never set; written as null
        Null,
        Integer,  // 16-bit
        Long,     // 32-bit
        Single,
        Double,
        Currency, // 64-bit count of 1/10000
        Date,     // days since 1899-12-30, time as the fraction
        String,
        Object,   // an object that is not a bag (cannot be stored in a bag)
        Error,    // an error value
        Boolean,
        Decimal,
        Byte,
        Bag,
    };

    JsonValue() noexcept { m.x.tag = quint8(Tag::Empty); }
    JsonValue(bool value) noexcept;
    JsonValue(int value) noexcept;   // Long
    JsonValue(double value) noexcept;
    JsonValue(float value) noexcept; // Single
    JsonValue(const QString &text);
    JsonValue(QStringView text);
    JsonValue(const char *utf8);
    JsonValue(const Decimal &value) noexcept;
    JsonValue(const JsonBag &bag) noexcept;

    static JsonValue null() noexcept;
    static JsonValue fromInteger(qint16 value) noexcept;
    static JsonValue fromByte(quint8 value) noexcept;
    static JsonValue fromCurrency(qint64 tenThousandths) noexcept;
    static JsonValue fromDate(double days) noexcept;
    static JsonValue fromError(qint32 code) noexcept;
    static JsonValue fromObject(QObject *object) noexcept; // not owned

    JsonValue(const JsonValue &other) noexcept
    {
        m = other.m;
        if (other.isCounted())
            retain();
    }
    JsonValue(JsonValue &&other) noexcept
    {
        m = other.m;
        other.m.x.tag = quint8(Tag::Empty);
    }
    JsonValue &operator=(const JsonValue &other) noexcept
    {
        JsonValue copy(other);
        swap(copy);
        return *this;
    }
    JsonValue &operator=(JsonValue &&other) noexcept
    {
        JsonValue moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~JsonValue()
    {
        if (isCounted())
            release();
    }
    void swap(JsonValue &other) noexcept
    {
        const Raw t = m;
        m = other.m;
        other.m = t;
    }

    Kind kind() const noexcept;
    // The variant type number: 0 Empty, 1 Null, 2 Integer, 3 Long, 4 Single, 5 Double,
    // 6 Currency, 7 Date, 8 String, 9 Object and Bag, 10 Error, 11 Boolean, 14 Decimal,
    // 17 Byte.
    int varType() const noexcept;
    bool isEmpty() const noexcept { return m.x.tag == quint8(Tag::Empty); }
    bool isNull() const noexcept { return m.x.tag == quint8(Tag::Null); }
    bool isBag() const noexcept { return m.x.tag == quint8(Tag::Bag); }
    bool isString() const noexcept
    {
        return m.x.tag == quint8(Tag::ShortString) || m.x.tag == quint8(Tag::HeapString);
    }

    // Conversions. Null raises 94 (invalid use of Null), a kind that does not convert 13
    // (type mismatch), a number out of range 6 (overflow).
    // Text: Empty "", Booleans "True"/"False", numbers with "." as the decimal point,
    // dates as "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS".
    QString toString() const;
    double toDouble() const;
    qint32 toLong() const; // rounds half to even
    bool toBool() const;
    Decimal toDecimal() const;
    JsonBag toBag() const; // not a bag: 424 (object required)
    QObject *toObject() const;
    // Raw values of the kinds without a C++ type of their own; another kind raises 13.
    qint64 currencyValue() const;
    double dateValue() const;
    qint32 errorValue() const;

    // Same kind and same value; bags are equal when they are the same bag.
    friend bool operator==(const JsonValue &a, const JsonValue &b);
    friend bool operator!=(const JsonValue &a, const JsonValue &b) { return !(a == b); }

private:
    friend struct jsondetail::Access;
    friend class JsonBag;
    friend class JsonKey;

    // Internal tags; the last two hold counted references.
    enum class Tag : quint8 {
        Empty, Null, Integer, Long, Single, Double, Currency, Date, Error, Boolean, Decimal,
        Byte, Object, ShortString, HeapString, Bag
    };
    struct Short { quint8 tag; quint8 size; char16_t chars[7]; };
    struct Wide { quint8 tag; quint8 scale; quint8 negative; quint8 pad; quint32 high; quint64 low; };
    struct Word {
        quint8 tag;
        quint8 pad[7];
        union { qint64 i; double d; float f; void *p; } u;
    };
    union alignas(8) Raw {
        Short s;
        Wide w;
        Word x;
    };
    static_assert(sizeof(Raw) == 16);

    bool isCounted() const noexcept { return m.x.tag >= quint8(Tag::HeapString); }
    void retain() const noexcept;
    void release() noexcept;
    static JsonValue tagged(Tag tag) noexcept
    {
        JsonValue v;
        v.m.x.tag = quint8(tag);
        return v;
    }
    QStringView view() const noexcept; // String kinds only

    Raw m;
};

// Key of an item: a text is an item name; Null is no key (appends to an array); any other
// value is a 1-based position (numbers are rounded half to even; Empty is 0, True -1).
// A key may refer to the text it was made from: use it as an argument only.
class JsonKey {
public:
    JsonKey(int position) noexcept : m_type(Type::Position), m_position(position) {}
    JsonKey(const QString &name) noexcept : m_type(Type::Name), m_name(name) {}
    JsonKey(QStringView name) noexcept : m_type(Type::Name), m_name(name) {}
    JsonKey(const char *utf8name);
    JsonKey(const JsonValue &value);
    static JsonKey null() noexcept { return JsonKey(); }

    bool isNull() const noexcept { return m_type == Type::Null; }
    bool isName() const noexcept { return m_type == Type::Name; }
    bool isPosition() const noexcept { return m_type == Type::Position; }
    // A key of a kind that is neither text nor number (a bag, an error value, ...).
    bool isInvalid() const noexcept { return m_type == Type::Invalid; }
    qint64 position() const noexcept { return m_position; }
    QStringView name() const noexcept { return m_name; }

private:
    JsonKey() noexcept = default;
    enum class Type : quint8 { Null, Name, Position, Invalid };
    Type m_type = Type::Null;
    qint64 m_position = 0;
    QStringView m_name;
    QString m_owned;
};

} // namespace vx
