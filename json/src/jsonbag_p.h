#pragma once
// Internals shared by the JSON value, bag, parser and writer.
#include <vx/jsonbag.h>

#include <atomic>
#include <cstring>
#include <string_view>
#include <vector>

namespace vx::jsondetail {

// A counted, immutable UTF-16 text (values and names longer than 7 units).
struct StrRep {
    std::atomic<qint32> ref;
    qint32 size;
    char16_t *data() { return reinterpret_cast<char16_t *>(this + 1); }
    static StrRep *make(const char16_t *chars, qsizetype size);
    void release() noexcept
    {
        if (ref.fetch_sub(1, std::memory_order_acq_rel) == 1)
            ::operator delete(this);
    }
};

// Item names of an object bag: the name and its hash.
struct NameEntry {
    JsonValue name;
    quint32 hash;
};

quint32 hashName(std::u16string_view name) noexcept;

// Objects with more names than this get a hash index.
constexpr qsizetype IndexThreshold = 8;

// Open-addressing index over names: slot = position + 1, 0 = free; power-of-two size.
void indexBuild(std::vector<quint32> &table, const NameEntry *names, qsizetype count);
void indexInsert(std::vector<quint32> &table, const NameEntry *names, qsizetype position);
// Position of name among names[0..count) (using table when not empty), or -1.
qsizetype findName(const std::vector<quint32> &table, const NameEntry *names, qsizetype count,
                   std::u16string_view name, quint32 hash) noexcept;

struct Settings {
    bool decimalMode = false;
    bool whitespace = false;
    qint16 indent = 4;
    QString newLine;
};

struct BagData {
    std::atomic<qint32> ref{1};
    bool isArray = false;
    Settings settings;
    std::vector<JsonValue> values;
    std::vector<NameEntry> names; // object bags only, parallel to values
    std::vector<quint32> index;   // empty up to IndexThreshold names

    BagData();
    explicit BagData(const Settings &s) : settings(s) {}
    void retain() noexcept { ref.fetch_add(1, std::memory_order_relaxed); }
    void release() noexcept
    {
        if (ref.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    qsizetype find(std::u16string_view name, quint32 hash) const noexcept
    {
        return findName(index, names.data(), qsizetype(names.size()), name, hash);
    }
    void removeAt(qsizetype position);
    void appendMember(NameEntry &&name, JsonValue &&value);
    void rebuildIndex();
};

struct Access {
    static BagData *data(const JsonBag &bag) noexcept { return bag.d; }
    static JsonBag adopt(BagData *data) noexcept { return JsonBag(data); }
    static BagData *bagOf(const JsonValue &v) noexcept
    {
        return v.isBag() ? static_cast<BagData *>(v.m.x.u.p) : nullptr;
    }
    // Takes over the reference that data carries.
    static JsonValue adoptBagValue(BagData *data) noexcept
    {
        JsonValue v = JsonValue::tagged(JsonValue::Tag::Bag);
        v.m.x.u.p = data;
        return v;
    }
    static JsonValue makeString(std::u16string_view text);
    static std::u16string_view text(const JsonValue &v) noexcept
    {
        const QStringView s = v.view();
        return {s.utf16(), size_t(s.size())};
    }
    static const JsonValue::Raw &raw(const JsonValue &v) noexcept { return v.m; }
};

[[noreturn]] void raise(qint32 number);                              // runtime error
[[noreturn]] void raiseOwn(qint32 number, const QString &description); // source "JsonBag"

// Number texts in the invariant form ("." always); buffers of 48 characters; the length
// written is returned. Values that are not finite give "nan", "inf" or "-inf".
int formatDouble(double value, char *buffer);
int formatSingle(float value, char *buffer);
int formatCurrency(qint64 tenThousandths, char *buffer);
int formatInteger(qint64 value, char *buffer);

const QString &defaultNewLine();

// The bag's JSON text with its own settings (jsonwriter.cpp).
QString writeJson(const BagData *bag);
// Parses text into the empty bag (jsonparser.cpp).
void parseJson(BagData *bag, QStringView text);

} // namespace vx::jsondetail
