// The JSON writer: one growing UTF-16 buffer, cut to length once at the end.
#include "jsonbag_p.h"

#include <cmath>

namespace vx::jsondetail {

namespace {

// Escape of each ASCII character: 0 as is, 'u' as \uXXXX, else the letter after "\".
struct EscapeTable {
    char code[128];
    constexpr EscapeTable() : code()
    {
        for (int i = 0; i < 0x20; ++i)
            code[i] = 'u';
        code[0x08] = 'b';
        code[0x0C] = 'f';
        code[0x0A] = 'n';
        code[0x0D] = 'r';
        code[0x09] = 't';
        code[int('"')] = '"';
        code[int('\\')] = '\\';
        code[0x7F] = 'u';
    }
};
constexpr EscapeTable Escapes;

// Characters from U+0080 up that are written as \uXXXX: C1 controls, invisible and
// format characters, the replacement character and each surrogate half.
inline bool escapedAbove7F(char16_t c)
{
    // U+0080 to U+009F are escaped and nothing else below U+034F is, so the common range returns
    // after two comparisons.
    if (c <= 0x9F)
        return true;
    if (c < 0x034F)
        return false;
    return c == 0x034F || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E)
        || c == 0x2060 || (c >= 0xD800 && c <= 0xDFFF) || (c >= 0xFE01 && c <= 0xFE0F)
        || c == 0xFEFF || c == 0xFFFD;
}

class Writer {
public:
    // m_newLine views the settings' string, so those settings must outlive the writer; the buffer
    // starts at 1280 units (1024 plus 256 slack).
    explicit Writer(const Settings &s)
        : m_whitespace(s.whitespace), m_indent(s.indent),
          m_newLine(reinterpret_cast<const char16_t *>(s.newLine.utf16()), size_t(s.newLine.size()))
    {
        grow(1024);
    }

    QString finish()
    {
        // Cuts the buffer to what was written, which is the single trim the buffer gets.
        m_out.truncate(m_pos);
        return std::move(m_out);
    }

    void writeBag(const BagData *bag, int level)
    {
        // Depth above JsonBag::MaxDepth raises OutOfStackSpace, which is what a bag stored inside
        // itself produces.
        if (level > JsonBag::MaxDepth)
            raise(jsonerr::OutOfStackSpace);
        const char16_t open = bag->isArray ? u'[' : u'{';
        const char16_t close = bag->isArray ? u']' : u'}';
        const size_t count = bag->values.size();
        // Empty bags are written as "[]" or "{}" with no line break or indent, even with
        // whitespace on.
        if (count == 0) {
            reserve(2);
            m_buf[m_pos++] = open;
            m_buf[m_pos++] = close;
            return;
        }
        put(open);
        if (m_whitespace)
            newLine();
        for (size_t i = 0; i < count; ++i) {
            if (m_whitespace)
                indent(level + 1);
            if (bag->isArray) {
                // Array items pass an empty name, which then appears empty in any error text.
                writeValue({}, bag->values[i], level + 1);
            } else {
                const std::u16string_view name = Access::text(bag->names[i].name);
                writeString(name);
                put(u':');
                // The member name is passed on only so that failure messages can name the item.
                writeValue(name, bag->values[i], level + 1);
            }
            if (i + 1 < count) {
                put(u',');
                if (m_whitespace)
                    newLine();
            }
        }
        if (m_whitespace) {
            newLine();
            indent(level);
        }
        put(close);
    }

private:
    void grow(qsizetype more)
    {
        // Grows to twice the capacity, or to what is needed plus 256 if that is more; m_buf is
        // fetched again because resize may move the data.
        m_capacity = std::max(m_capacity * 2, m_pos + more + 256);
        m_out.resize(m_capacity);
        m_buf = reinterpret_cast<char16_t *>(m_out.data());
    }
    void reserve(qsizetype more)
    {
        // Every write reserves first, so all later writes through m_buf stay inside m_out.
        if (m_pos + more > m_capacity)
            grow(more);
    }
    void put(char16_t c)
    {
        reserve(1);
        m_buf[m_pos++] = c;
    }
    void putAscii(const char *text, int len)
    {
        reserve(len);
        for (int k = 0; k < len; ++k)
            m_buf[m_pos++] = char16_t(text[k]);
    }
    void newLine()
    {
        reserve(qsizetype(m_newLine.size()));
        for (char16_t c : m_newLine)
            m_buf[m_pos++] = c;
    }
    void indent(int level)
    {
        // Blanks are the indent width times the depth, so indent 4 at level 2 gives 8 spaces.
        const qsizetype blanks = qsizetype(m_indent) * level;
        reserve(blanks);
        std::fill_n(m_buf + m_pos, blanks, u' ');
        m_pos += blanks;
    }

    void writeString(std::u16string_view text)
    {
        static constexpr char Hex[] = "0123456789ABCDEF";
        // Reserves the worst case of six units per character plus two quotes, so the loop writes
        // through a raw pointer without further checks.
        reserve(qsizetype(text.size()) * 6 + 2);
        char16_t *out = m_buf + m_pos;
        *out++ = u'"';
        for (char16_t c : text) {
            char code = 0;
            if (c < 0x80)
                code = Escapes.code[c];
            else if (escapedAbove7F(c))
                code = 'u';
            if (code == 0) {
                *out++ = c;
            } else if (code == 'u') {
                out[0] = u'\\';
                out[1] = u'u';
                out[2] = char16_t(Hex[(c >> 12) & 15]);
                out[3] = char16_t(Hex[(c >> 8) & 15]);
                out[4] = char16_t(Hex[(c >> 4) & 15]);
                out[5] = char16_t(Hex[c & 15]);
                out += 6;
            } else {
                out[0] = u'\\';
                out[1] = char16_t(code);
                out += 2;
            }
        }
        *out++ = u'"';
        m_pos = out - m_buf;
    }

    [[noreturn]] static void failed(std::u16string_view name, const char *text, int len)
    {
        // Raises SerializeFailed with the item name and the formatted value text, for example
        // "nan" or "-inf".
        raiseOwn(jsonerr::SerializeFailed,
                 QStringLiteral("Item \"") + QStringView(name.data(), qsizetype(name.size())).toString()
                     + QStringLiteral("\" value ") + QString::fromLatin1(text, len)
                     + QStringLiteral(" failed to serialize"));
    }

    void writeValue(std::u16string_view name, const JsonValue &value, int level)
    {
        char buffer[48];
        const auto &raw = Access::raw(value);
        switch (value.kind()) {
        case JsonValue::Kind::Empty:
        // An Empty value is written as null, the same as Null.
        case JsonValue::Kind::Null: putAscii("null", 4); return;
        case JsonValue::Kind::Boolean:
            if (raw.x.u.i)
                putAscii("true", 4);
            else
                putAscii("false", 5);
            return;
        case JsonValue::Kind::Integer:
        case JsonValue::Kind::Long:
        case JsonValue::Kind::Byte: putAscii(buffer, formatInteger(raw.x.u.i, buffer)); return;
        case JsonValue::Kind::Double: {
            const int len = formatDouble(raw.x.u.d, buffer);
            // Formats first so the error text shows the non-finite value, which has no JSON form.
            if (!std::isfinite(raw.x.u.d))
                failed(name, buffer, len);
            putAscii(buffer, len);
            return;
        }
        case JsonValue::Kind::Single: {
            const int len = formatSingle(raw.x.u.f, buffer);
            if (!std::isfinite(raw.x.u.f))
                failed(name, buffer, len);
            putAscii(buffer, len);
            return;
        }
        case JsonValue::Kind::Currency: putAscii(buffer, formatCurrency(raw.x.u.i, buffer)); return;
        case JsonValue::Kind::Decimal: putAscii(buffer, value.toDecimal().toChars(buffer)); return;
        case JsonValue::Kind::String: writeString(Access::text(value)); return;
        case JsonValue::Kind::Bag: writeBag(Access::bagOf(value), level); return;
        // Dates, objects and errors have no JSON form and raise UnsupportedType with their type
        // number.
        case JsonValue::Kind::Date:
        case JsonValue::Kind::Object:
        case JsonValue::Kind::Error: break;
        }
        raiseOwn(jsonerr::UnsupportedType,
                 QStringLiteral("\"Item ") + QStringView(name.data(), qsizetype(name.size())).toString()
                     + QStringLiteral("\" unknown/unsupported type = ") + QString::number(value.varType()));
    }

    const bool m_whitespace;
    const qint16 m_indent;
    const std::u16string_view m_newLine;
    QString m_out;
    char16_t *m_buf = nullptr;
    qsizetype m_pos = 0;
    qsizetype m_capacity = 0;
};

} // namespace

QString writeJson(const BagData *bag)
{
    // The root bag's settings drive the whole tree; the writer never reads a child bag's own
    // settings.
    Writer writer(bag->settings);
    writer.writeBag(bag, 0);
    return writer.finish();
}

} // namespace vx::jsondetail
