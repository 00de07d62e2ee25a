/*
 * Implements the tagged value type and its helpers: numbered error objects, counted UTF-16 text
 * with an inline short form, a hashed index over member names, and number-to-text formatting
 * shared with the writer. A JsonValue is one tag byte plus a payload union. m.x holds scalars and
 * pointers, m.s holds up to seven inline UTF-16 units, and m.w holds decimal parts. Heap strings
 * and bags are reference counted through retain and release, which pick the payload type from the
 * tag. Conversions switch on the tag and throw JsonError through raise or raiseOwn when a kind
 * cannot convert. JsonKey turns a value into a name, position, null or invalid key for bag
 * lookups.
 */
#include "jsonbag_p.h"

#include <QDate>
#include <QTime>

#include <charconv>
#include <cmath>
#include <new>

namespace vx {

using namespace jsondetail;

// ---------------------------------------------------------------- errors

namespace {
// Maps each known runtime error number to its fixed English text; any other number gets the
// generic application-defined text.
QString runtimeText(qint32 number)
{
    switch (number) {
    case jsonerr::InvalidCall: return QStringLiteral("Invalid procedure call or argument");
    case jsonerr::Overflow: return QStringLiteral("Overflow");
    case jsonerr::OutOfMemory: return QStringLiteral("Out of memory");
    case jsonerr::SubscriptOutOfRange: return QStringLiteral("Subscript out of range");
    case jsonerr::TypeMismatch: return QStringLiteral("Type mismatch");
    case jsonerr::OutOfStackSpace: return QStringLiteral("Out of stack space");
    case jsonerr::InvalidUseOfNull: return QStringLiteral("Invalid use of Null");
    case jsonerr::InvalidPropertyValue: return QStringLiteral("Invalid property value");
    case jsonerr::ObjectRequired: return QStringLiteral("Object required");
    default: return QStringLiteral("Application-defined or object-defined error");
    }
}
} // namespace

// m_what is built once here so what() can hand out stable bytes; number 5 with description "x"
// gives "Error 5: x".
JsonError::JsonError(qint32 number, QString source, QString description)
    : m_number(number), m_source(std::move(source)), m_description(std::move(description))
{
    m_what = "Error " + QByteArray::number(m_number) + ": " + m_description.toUtf8();
}

// Runtime errors carry an empty source, which the indent tests check for InvalidPropertyValue.
JsonError JsonError::runtime(qint32 number)
{
    return JsonError(number, QString(), runtimeText(number));
}

// The bag's own errors carry the source "JsonBag" and a caller-supplied text.
JsonError JsonError::own(qint32 number, QString description)
{
    return JsonError(number, QStringLiteral("JsonBag"), std::move(description));
}

namespace jsondetail {

// Always throws; callers place it where a switch case would otherwise fall through.
void raise(qint32 number)
{
    throw JsonError::runtime(number);
}

void raiseOwn(qint32 number, const QString &description)
{
    throw JsonError::own(number, description);
}

// Function-local static, so the returned reference stays valid for the whole program and can back
// string views.
const QString &defaultNewLine()
{
    static const QString crlf = QStringLiteral("\r\n");
    return crlf;
}

// ---------------------------------------------------------------- texts and names

StrRep *StrRep::make(const char16_t *chars, qsizetype size)
{
    // Caps the length so the qint32 size field and the byte count stay in range; a longer text
    // raises OutOfMemory before anything is allocated.
    if (size > qsizetype(0x7FFFFFFF) - 64)
        raise(jsonerr::OutOfMemory);
    // One allocation holds the header followed by the characters at two bytes per UTF-16 unit,
    // with no terminator stored.
    auto *rep = static_cast<StrRep *>(::operator new(sizeof(StrRep) + size_t(size) * 2));
    // The count is constructed in place and starts at 1, the reference owned by the caller.
    new (&rep->ref) std::atomic<qint32>(1);
    rep->size = qint32(size);
    std::memcpy(rep->data(), chars, size_t(size) * 2);
    return rep;
}

JsonValue Access::makeString(std::u16string_view text)
{
    JsonValue v;
    // Texts of up to seven units live inside the value itself; the whole union is zeroed first so
    // unused character slots and padding hold zeros.
    if (text.size() <= 7) {
        std::memset(&v.m, 0, sizeof v.m);
        v.m.s.tag = quint8(JsonValue::Tag::ShortString);
        v.m.s.size = quint8(text.size());
        // Skips memcpy for an empty view, whose data pointer may be null.
        if (!text.empty())
            std::memcpy(v.m.s.chars, text.data(), text.size() * 2);
    } else {
        // The pointer is stored before the tag, so if StrRep::make throws, v never carries the
        // HeapString tag.
        v.m.x.u.p = StrRep::make(text.data(), qsizetype(text.size()));
        v.m.x.tag = quint8(JsonValue::Tag::HeapString);
    }
    return v;
}

quint32 hashName(std::u16string_view name) noexcept
{
    // Each unit is xored in and multiplied, with the length mixed into the seed. The closing
    // xor-shift and multiply rounds spread high bits into the low bits that the table mask keeps.
    quint32 h = 2166136261u ^ quint32(name.size());
    for (char16_t c : name) {
        h ^= c;
        h *= 16777619u;
    }
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

namespace {
// Linear probing in a power-of-two table. A slot holds position + 1, so 0 marks a free slot; the
// table must have a free slot or the loop never ends.
void place(std::vector<quint32> &table, quint32 hash, qsizetype position)
{
    const size_t mask = table.size() - 1;
    size_t j = hash & mask;
    while (table[j] != 0)
        j = (j + 1) & mask;
    table[j] = quint32(position + 1);
}
} // namespace

void indexBuild(std::vector<quint32> &table, const NameEntry *names, qsizetype count)
{
    // At least 32 slots, doubled until there are twice as many slots as names, so the load is at
    // most one half; count 40 goes 32 → 64 → 128.
    size_t size = 32;
    while (size < size_t(count) * 2)
        size <<= 1;
    table.assign(size, 0);
    for (qsizetype i = 0; i < count; ++i)
        place(table, names[i].hash, i);
}

// Rebuilds when the new entry would pass half load, for example position 16 in a 32-slot table,
// since 17 * 2 = 34 > 32, rebuilds with 17 names into 64 slots. Otherwise it places only the new
// entry, whose NameEntry must already be filled in.
void indexInsert(std::vector<quint32> &table, const NameEntry *names, qsizetype position)
{
    if (size_t(position + 1) * 2 > table.size())
        indexBuild(table, names, position + 1);
    else
        place(table, names[position].hash, position);
}

// Returns the zero-based position or -1. With no table built it scans linearly. With a table it
// probes from the hash slot until a free slot. Both paths compare hashes before text, so full
// comparisons happen only on hash matches.
qsizetype findName(const std::vector<quint32> &table, const NameEntry *names, qsizetype count,
                   std::u16string_view name, quint32 hash) noexcept
{
    if (table.empty()) {
        for (qsizetype i = 0; i < count; ++i) {
            if (names[i].hash == hash && Access::text(names[i].name) == name)
                return i;
        }
        return -1;
    }
    const size_t mask = table.size() - 1;
    for (size_t j = hash & mask; table[j] != 0; j = (j + 1) & mask) {
        const qsizetype i = qsizetype(table[j]) - 1;
        if (names[i].hash == hash && Access::text(names[i].name) == name)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------- number texts

int formatInteger(qint64 value, char *buffer)
{
    // Writes at most 48 chars with no terminator and returns the length; every caller passes a
    // 48-char buffer.
    return int(std::to_chars(buffer, buffer + 48, value).ptr - buffer);
}

namespace {

// Shortest round-trip digits, laid out in fixed notation when the decimal exponent is
// from -4 to limit - 1, otherwise as d.ddde+XX.
template <typename F>
int formatFloating(F value, int limit, char *buffer)
{
    if (!std::isfinite(value)) {
        const char *text = std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
        const int n = int(std::strlen(text));
        std::memcpy(buffer, text, size_t(n));
        return n;
    }
    if (value == 0) {
        buffer[0] = '0';
        return 1;
    }
    char sci[48];
    // Shortest round-trip scientific text, for example 1234.5 gives "1.2345e+03". The loop then
    // collects the digits "12345" without sign or point, and the exponent parsed below is 3.
    const int len = int(std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr - sci);
    int i = 0;
    const bool negative = sci[0] == '-';
    if (negative)
        ++i;
    char digits[32];
    int nd = 0;
    for (; i < len && sci[i] != 'e'; ++i) {
        if (sci[i] != '.')
            digits[nd++] = sci[i];
    }
    int exponent = 0;
    // Steps over a '+' after the 'e', because std::from_chars does not accept a leading plus sign.
    std::from_chars(sci + i + 1 + (sci[i + 1] == '+'), sci + len, exponent);
    // Outside the fixed range the scientific text is copied as is, so 1e20 with limit 15 stays
    // "1e+20".
    if (exponent < -4 || exponent >= limit) {
        std::memcpy(buffer, sci, size_t(len));
        return len;
    }
    char *out = buffer;
    if (negative)
        *out++ = '-';
    // Non-negative exponent: exponent + 1 digits go before the point, padded with zeros. Digits
    // "12345" with exponent 3 give "1234.5"; digits "12" with exponent 3 give "1200".
    if (exponent >= 0) {
        for (int k = 0; k <= exponent; ++k)
            *out++ = k < nd ? digits[k] : '0';
        if (nd > exponent + 1) {
            *out++ = '.';
            for (int k = exponent + 1; k < nd; ++k)
                *out++ = digits[k];
        }
    } else {
        *out++ = '0';
        *out++ = '.';
        // Negative exponent: "0." and then -exponent - 1 zeros before the digits, so 0.00123
        // (digits "123", exponent -3) gives "0.00123".
        for (int k = 0; k < -exponent - 1; ++k)
            *out++ = '0';
        for (int k = 0; k < nd; ++k)
            *out++ = digits[k];
    }
    return int(out - buffer);
}

} // namespace

int formatDouble(double value, char *buffer)
{
    // Whole doubles with magnitude below 1e15 are written as integers, so 101.0 gives "101". Zero,
    // including -0.0, is left to formatFloating, which writes "0".
    if (value > -1e15 && value < 1e15 && value != 0) {
        const auto whole = qint64(value);
        if (double(whole) == value)
            return formatInteger(whole, buffer);
    }
    return formatFloating(value, 15, buffer);
}

int formatSingle(float value, char *buffer)
{
    // Singles keep fixed notation only up to a decimal exponent of 6, against 14 for doubles.
    return formatFloating(value, 7, buffer);
}

// Writes fixed-point ten-thousandths. The magnitude is negated in unsigned arithmetic so the most
// negative qint64 still works. Trailing fraction zeros are dropped: 25000 gives "2.5", -12345
// gives "-1.2345" and 30000 gives "3".
int formatCurrency(qint64 tenThousandths, char *buffer)
{
    char *out = buffer;
    const quint64 magnitude = tenThousandths < 0 ? 0 - quint64(tenThousandths) : quint64(tenThousandths);
    if (tenThousandths < 0)
        *out++ = '-';
    out = std::to_chars(out, buffer + 48, magnitude / 10000).ptr;
    quint64 fraction = magnitude % 10000;
    if (fraction != 0) {
        *out++ = '.';
        int places = 4;
        // Terminates because fraction is nonzero here.
        while (fraction % 10 == 0) {
            fraction /= 10;
            --places;
        }
        char digits[4];
        for (int k = places - 1; k >= 0; --k) {
            digits[k] = char('0' + fraction % 10);
            fraction /= 10;
        }
        std::memcpy(out, digits, size_t(places));
        out += places;
    }
    return int(out - buffer);
}

} // namespace jsondetail

// ---------------------------------------------------------------- JsonValue

JsonValue::JsonValue(bool value) noexcept
{
    m.x.tag = quint8(Tag::Boolean);
    m.x.u.i = value ? 1 : 0;
}

JsonValue::JsonValue(int value) noexcept
{
    m.x.tag = quint8(Tag::Long);
    m.x.u.i = value;
}

JsonValue::JsonValue(double value) noexcept
{
    m.x.tag = quint8(Tag::Double);
    m.x.u.d = value;
}

JsonValue::JsonValue(float value) noexcept
{
    m.x.tag = quint8(Tag::Single);
    // Clears all eight payload bytes first, so the four-byte float leaves no stale bits in the
    // union.
    m.x.u.i = 0;
    m.x.u.f = value;
}

JsonValue::JsonValue(const QString &text) : JsonValue(QStringView(text)) {}

JsonValue::JsonValue(QStringView text)
{
    // Gives this object a defined tag before the string value is assigned over it.
    m.x.tag = quint8(Tag::Empty);
    *this = Access::makeString({text.utf16(), size_t(text.size())});
}

JsonValue::JsonValue(const char *utf8) : JsonValue(QString::fromUtf8(utf8)) {}

JsonValue::JsonValue(const Decimal &value) noexcept
{
    // Stores the decimal as scale, sign and two magnitude parts; toDecimal rebuilds it with
    // Decimal::fromParts.
    m.w.tag = quint8(Tag::Decimal);
    m.w.scale = quint8(value.scale());
    m.w.negative = value.isNegative() ? 1 : 0;
    m.w.pad = 0;
    m.w.high = value.high();
    m.w.low = value.low();
}

JsonValue::JsonValue(const JsonBag &bag) noexcept
{
    // Takes a new reference on the bag's shared data, so the value and every JsonBag handle refer
    // to one BagData.
    BagData *data = Access::data(bag);
    data->retain();
    m.x.tag = quint8(Tag::Bag);
    m.x.u.p = data;
}

JsonValue JsonValue::null() noexcept
{
    return tagged(Tag::Null);
}

JsonValue JsonValue::fromInteger(qint16 value) noexcept
{
    JsonValue v = tagged(Tag::Integer);
    v.m.x.u.i = value;
    return v;
}

JsonValue JsonValue::fromByte(quint8 value) noexcept
{
    JsonValue v = tagged(Tag::Byte);
    v.m.x.u.i = value;
    return v;
}

// Currency is kept as a count of ten-thousandths, so 25000 means 2.5.
JsonValue JsonValue::fromCurrency(qint64 tenThousandths) noexcept
{
    JsonValue v = tagged(Tag::Currency);
    v.m.x.u.i = tenThousandths;
    return v;
}

// Days as a double whose fraction is the time of day; dateText shows how it is read.
JsonValue JsonValue::fromDate(double days) noexcept
{
    JsonValue v = tagged(Tag::Date);
    v.m.x.u.d = days;
    return v;
}

JsonValue JsonValue::fromError(qint32 code) noexcept
{
    JsonValue v = tagged(Tag::Error);
    v.m.x.u.i = code;
    return v;
}

// Stores the raw pointer without taking any reference on the object.
JsonValue JsonValue::fromObject(QObject *object) noexcept
{
    JsonValue v = tagged(Tag::Object);
    v.m.x.u.p = object;
    return v;
}

void JsonValue::retain() const noexcept
{
    // Precondition: the tag is HeapString or Bag, because every tag other than HeapString is read
    // as a BagData pointer.
    if (m.x.tag == quint8(Tag::HeapString))
        static_cast<StrRep *>(m.x.u.p)->ref.fetch_add(1, std::memory_order_relaxed);
    else
        static_cast<BagData *>(m.x.u.p)->retain();
}

void JsonValue::release() noexcept
{
    if (m.x.tag == quint8(Tag::HeapString))
        static_cast<StrRep *>(m.x.u.p)->release();
    else
        static_cast<BagData *>(m.x.u.p)->release();
}

QStringView JsonValue::view() const noexcept
{
    // Only valid for the two string tags, and only while this value keeps its storage alive.
    if (m.x.tag == quint8(Tag::ShortString))
        return QStringView(m.s.chars, m.s.size);
    auto *rep = static_cast<StrRep *>(m.x.u.p);
    return QStringView(rep->data(), rep->size);
}

JsonValue::Kind JsonValue::kind() const noexcept
{
    switch (Tag(m.x.tag)) {
    case Tag::Empty: return Kind::Empty;
    case Tag::Null: return Kind::Null;
    case Tag::Integer: return Kind::Integer;
    case Tag::Long: return Kind::Long;
    case Tag::Single: return Kind::Single;
    case Tag::Double: return Kind::Double;
    case Tag::Currency: return Kind::Currency;
    case Tag::Date: return Kind::Date;
    case Tag::Error: return Kind::Error;
    case Tag::Boolean: return Kind::Boolean;
    case Tag::Decimal: return Kind::Decimal;
    case Tag::Byte: return Kind::Byte;
    case Tag::Object: return Kind::Object;
    case Tag::ShortString:
    // The inline and heap string tags both report String, so callers never see the storage form.
    case Tag::HeapString: return Kind::String;
    case Tag::Bag: return Kind::Bag;
    }
    return Kind::Empty;
}

// Maps each kind to a fixed type number; Object and Bag share 9, and anything unmatched gives 0.
int JsonValue::varType() const noexcept
{
    switch (kind()) {
    case Kind::Empty: return 0;
    case Kind::Null: return 1;
    case Kind::Integer: return 2;
    case Kind::Long: return 3;
    case Kind::Single: return 4;
    case Kind::Double: return 5;
    case Kind::Currency: return 6;
    case Kind::Date: return 7;
    case Kind::String: return 8;
    case Kind::Object:
    case Kind::Bag: return 9;
    case Kind::Error: return 10;
    case Kind::Boolean: return 11;
    case Kind::Decimal: return 14;
    case Kind::Byte: return 17;
    }
    return 0;
}

namespace {

QString dateText(double days)
{
    const double whole = std::trunc(days);
    qint64 seconds = qRound64(std::fabs(days - whole) * 86400.0);
    QDate date = QDate(1899, 12, 30).addDays(qint64(whole));
    if (seconds >= 86400) {
        date = date.addDays(1);
        seconds -= 86400;
    }
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    if (seconds == 0)
        return day;
    return day + QLatin1Char(' ') + QTime(0, 0).addSecs(int(seconds)).toString(QStringLiteral("HH:mm:ss"));
}

// A number text of the same grammar as the parser's, with blanks around it allowed.
bool numberFromText(QStringView text, double &out)
{
    // The trimmed text must pass the decimal grammar check; only an Invalid status rejects it, so
    // a number too large for a decimal still reaches the double conversion.
    text = text.trimmed();
    Decimal unused;
    if (text.isEmpty() || Decimal::parse(text, unused) == Decimal::Status::Invalid)
        return false;
    const QByteArray ascii = text.toLatin1();
    // An out-of-range double raises Overflow; otherwise the conversion succeeds only if every
    // character was consumed.
    const auto r = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), out);
    if (r.ec == std::errc::result_out_of_range)
        raise(jsonerr::Overflow);
    return r.ec == std::errc() && r.ptr == ascii.constData() + ascii.size();
}

} // namespace

QString JsonValue::toString() const
{
    char buffer[48];
    switch (Tag(m.x.tag)) {
    case Tag::Empty: return QString();
    // Null is refused here, while Empty gives an empty string.
    case Tag::Null: raise(jsonerr::InvalidUseOfNull);
    case Tag::Boolean: return m.x.u.i ? QStringLiteral("True") : QStringLiteral("False");
    case Tag::Integer:
    case Tag::Long:
    case Tag::Byte: return QString::fromLatin1(buffer, formatInteger(m.x.u.i, buffer));
    case Tag::Single: return QString::fromLatin1(buffer, formatSingle(m.x.u.f, buffer));
    case Tag::Double: return QString::fromLatin1(buffer, formatDouble(m.x.u.d, buffer));
    // Currency is written in the same trimmed fixed-point form the writer uses.
    case Tag::Currency: return QString::fromLatin1(buffer, formatCurrency(m.x.u.i, buffer));
    case Tag::Decimal: return toDecimal().toString();
    case Tag::Date: return dateText(m.x.u.d);
    case Tag::ShortString:
    case Tag::HeapString: return view().toString();
    case Tag::Error:
    case Tag::Object:
    // Errors, objects and bags have no text form and end in TypeMismatch.
    case Tag::Bag: break;
    }
    raise(jsonerr::TypeMismatch);
}

double JsonValue::toDouble() const
{
    switch (Tag(m.x.tag)) {
    case Tag::Empty: return 0;
    case Tag::Null: raise(jsonerr::InvalidUseOfNull);
    // True converts to -1.
    case Tag::Boolean: return m.x.u.i ? -1 : 0;
    case Tag::Integer:
    case Tag::Long:
    case Tag::Byte: return double(m.x.u.i);
    case Tag::Single: return m.x.u.f;
    case Tag::Double:
    case Tag::Date: return m.x.u.d;
    case Tag::Currency: return double(m.x.u.i) / 10000.0;
    case Tag::Decimal: return toDecimal().toDouble();
    case Tag::ShortString:
    case Tag::HeapString: {
        double value = 0;
        // A string that is not wholly a number after trimming falls through to TypeMismatch.
        if (numberFromText(view(), value))
            return value;
        break;
    }
    case Tag::Error:
    case Tag::Object:
    case Tag::Bag: break;
    }
    raise(jsonerr::TypeMismatch);
}

qint32 JsonValue::toLong() const
{
    switch (Tag(m.x.tag)) {
    // Integer-like tags return directly. The rest are rounded with nearbyint, which in the default
    // rounding mode sends ties to even: 2.5 gives 2 and 3.5 gives 4.
    case Tag::Boolean: return m.x.u.i ? -1 : 0;
    case Tag::Integer:
    case Tag::Long:
    case Tag::Byte: return qint32(m.x.u.i);
    default: break;
    }
    const double rounded = std::nearbyint(toDouble());
    // Written as a negated in-range test so that NaN also raises Overflow; 3e9 raises it too.
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        raise(jsonerr::Overflow);
    return qint32(rounded);
}

bool JsonValue::toBool() const
{
    switch (Tag(m.x.tag)) {
    case Tag::Boolean: return m.x.u.i != 0;
    case Tag::ShortString:
    case Tag::HeapString: {
        // A string that reads "true" or "false" in any case, ignoring blanks, is taken as that;
        // anything else must convert as a number.
        const QStringView text = view().trimmed();
        if (text.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(u"false", Qt::CaseInsensitive) == 0)
            return false;
        return toDouble() != 0;
    }
    default: return toDouble() != 0;
    }
}

Decimal JsonValue::toDecimal() const
{
    switch (Tag(m.x.tag)) {
    case Tag::Decimal: return Decimal::fromParts(m.w.low, m.w.high, m.w.scale, m.w.negative != 0);
    case Tag::Empty: return Decimal();
    case Tag::Null: raise(jsonerr::InvalidUseOfNull);
    case Tag::Boolean: return Decimal::fromInt64(m.x.u.i ? -1 : 0);
    case Tag::Integer:
    case Tag::Long:
    case Tag::Byte: return Decimal::fromInt64(m.x.u.i);
    case Tag::Currency: {
        const qint64 v = m.x.u.i;
        // The currency magnitude with scale 4 is the exact decimal, so 25000 becomes 2.5000.
        return Decimal::fromParts(v < 0 ? 0 - quint64(v) : quint64(v), 0, 4, v < 0);
    }
    case Tag::Single:
    case Tag::Double:
    case Tag::Date: {
        char buffer[48];
        // A single is widened to double before it is turned into text.
        const double d = m.x.tag == quint8(Tag::Single) ? double(m.x.u.f) : m.x.u.d;
        if (!std::isfinite(d))
            raise(jsonerr::Overflow);
        // Scientific form so that the text always fits the decimal grammar.
        const int n = int(std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific).ptr - buffer);
        Decimal result;
        // Text the decimal parser refuses, such as a value beyond decimal range like 1e300, is
        // reported as Overflow.
        if (Decimal::parse(QString::fromLatin1(buffer, n), result) != Decimal::Status::Ok)
            raise(jsonerr::Overflow);
        return result;
    }
    case Tag::ShortString:
    case Tag::HeapString: {
        Decimal result;
        switch (Decimal::parse(view().trimmed(), result)) {
        case Decimal::Status::Ok: return result;
        // Overflow from the parser raises Overflow, while Invalid falls through to TypeMismatch.
        case Decimal::Status::Overflow: raise(jsonerr::Overflow);
        case Decimal::Status::Invalid: break;
        }
        break;
    }
    case Tag::Error:
    case Tag::Object:
    case Tag::Bag: break;
    }
    raise(jsonerr::TypeMismatch);
}

JsonBag JsonValue::toBag() const
{
    if (!isBag())
        raise(jsonerr::ObjectRequired);
    BagData *data = static_cast<BagData *>(m.x.u.p);
    // The returned bag gets its own reference; adopt takes it over without retaining again.
    data->retain();
    return Access::adopt(data);
}

QObject *JsonValue::toObject() const
{
    if (m.x.tag != quint8(Tag::Object))
        raise(jsonerr::ObjectRequired);
    // Returns the stored pointer only for the Object tag; a bag is refused here.
    return static_cast<QObject *>(m.x.u.p);
}

qint64 JsonValue::currencyValue() const
{
    // The exact-tag getters below do no conversion and refuse any other tag with TypeMismatch.
    if (m.x.tag != quint8(Tag::Currency))
        raise(jsonerr::TypeMismatch);
    return m.x.u.i;
}

double JsonValue::dateValue() const
{
    if (m.x.tag != quint8(Tag::Date))
        raise(jsonerr::TypeMismatch);
    return m.x.u.d;
}

qint32 JsonValue::errorValue() const
{
    if (m.x.tag != quint8(Tag::Error))
        raise(jsonerr::TypeMismatch);
    return qint32(m.x.u.i);
}

bool operator==(const JsonValue &a, const JsonValue &b)
{
    using Tag = JsonValue::Tag;
    // Kinds must match first, so a string "7" never equals the number 7, and a Long 7 never equals
    // an Integer 7. Within a kind, strings compare by text whatever their storage, objects and
    // bags by identity, and the remaining integer-like tags by payload.
    if (a.kind() != b.kind())
        return false;
    switch (Tag(a.m.x.tag)) {
    case Tag::Empty:
    case Tag::Null: return true;
    case Tag::Single: return a.m.x.u.f == b.m.x.u.f;
    case Tag::Double:
    // Doubles and dates compare as doubles, so a NaN value never equals itself.
    case Tag::Date: return a.m.x.u.d == b.m.x.u.d;
    case Tag::Decimal: return a.toDecimal() == b.toDecimal();
    case Tag::ShortString:
    case Tag::HeapString: return a.view() == b.view();
    case Tag::Object:
    case Tag::Bag: return a.m.x.u.p == b.m.x.u.p;
    default: return a.m.x.u.i == b.m.x.u.i;
    }
}

// ---------------------------------------------------------------- JsonKey

JsonKey::JsonKey(const char *utf8name)
    : m_type(Type::Name), m_owned(QString::fromUtf8(utf8name))
{
    // m_name views the owned copy, so it can only be set once m_owned has been built.
    m_name = m_owned;
}

// Empty gives position 0. Integer-like kinds go through toLong, so true gives position -1.
// Fractional kinds round to nearest with ties to even, so currency 25000 (2.5) gives 2. NaN and
// non-scalar kinds give an invalid key.
JsonKey::JsonKey(const JsonValue &value)
{
    auto fromDouble = [this](double d) {
        if (std::isnan(d)) {
            m_type = Type::Invalid;
            return;
        }
        m_type = Type::Position;
        // The clamp keeps the qint64 cast in range for huge or infinite values.
        d = std::clamp(d, -4.0e18, 4.0e18);
        m_position = qint64(std::nearbyint(d));
    };
    switch (value.kind()) {
    case JsonValue::Kind::Null: m_type = Type::Null; break;
    case JsonValue::Kind::String:
        m_type = Type::Name;
        // The name is a view into the value's text, so the key must not outlive that value.
        m_name = value.view();
        break;
    case JsonValue::Kind::Empty:
        m_type = Type::Position;
        m_position = 0;
        break;
    case JsonValue::Kind::Boolean:
    case JsonValue::Kind::Integer:
    case JsonValue::Kind::Long:
    case JsonValue::Kind::Byte:
        m_type = Type::Position;
        m_position = value.toLong();
        break;
    case JsonValue::Kind::Single:
    case JsonValue::Kind::Double:
    case JsonValue::Kind::Date:
    case JsonValue::Kind::Currency:
    case JsonValue::Kind::Decimal: fromDouble(value.toDouble()); break;
    case JsonValue::Kind::Object:
    case JsonValue::Kind::Error:
    case JsonValue::Kind::Bag: m_type = Type::Invalid; break;
    }
}

} // namespace vx
