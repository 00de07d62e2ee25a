// The lenient JSON reader: recursive descent over UTF-16 code units with 1-based positions
// in every error. Items of the containers being read are collected on two stacks shared by
// all levels and moved into their bag in one piece when the container closes.
#include "jsonbag_p.h"

#include <charconv>
#include <string>

namespace vx::jsondetail {

namespace {

// Start is before any item, AfterValue follows an item and AfterComma follows a separator. A comma
// is accepted only after a value and a closer not after a comma, so "[,1]", "[1,,2]" and "[1,]"
// all fail.
enum class State { Start, AfterValue, AfterComma };

inline bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

inline int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Whether a number text that does not fit a double is too small rather than too large.
bool isUnderflow(const std::string &s)
{
    // s holds only characters the number scanner admitted. The result is the decimal exponent of
    // the first significant digit: intDigits - 1 when the integer part has a nonzero digit,
    // otherwise minus (zeros after the point + 1), plus the signed exponent. "0.001e-400" gives -3
    // - 400 = -403, an underflow; "25e400" gives 1 + 400, an overflow.
    size_t i = s[0] == '-' ? 1 : 0;
    long intDigits = 0, leadingFractionZeros = 0;
    bool significant = false, fraction = false;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            fraction = true;
        } else if (significant || s[i] != '0') {
            significant = true;
            if (!fraction)
                ++intDigits;
        } else if (fraction) {
            ++leadingFractionZeros;
        }
    }
    long exponent = 0;
    bool negative = false;
    for (++i; i < s.size(); ++i) {
        if (s[i] == '-')
            negative = true;
        else if (s[i] != '+' && exponent < 100000)
            exponent = exponent * 10 + (s[i] - '0');
    }
    const long magnitude = (intDigits > 0 ? intDigits - 1 : -(leadingFractionZeros + 1))
        + (negative ? -exponent : exponent);
    return magnitude < 0;
}

class Parser {
public:
    // The top bag's settings are copied once. Every nested bag receives this copy, and decimalMode
    // chooses how numbers are converted.
    Parser(BagData *top, QStringView text)
        : m_top(top), t(text.utf16()), n(text.size()), m_settings(top->settings)
    {
    }

    void run()
    {
        // The text must open with { or [ after whitespace. isArray is set before parsing so
        // salvage knows whether names are moved; text after the closing character is not examined.
        skipWhitespace();
        if (c < n && t[c] == u'{') {
            m_top->isArray = false;
            ++c;
            std::vector<quint32> index;
            // The top-level object uses stack bases 0 and its own index; once it closes, the
            // stacks hold only its items, which move into the bag in one piece.
            parseObject(0, 0, 0, index);
            moveTop(m_values.size(), m_names.size());
            m_top->index = std::move(index);
        } else if (c < n && t[c] == u'[') {
            m_top->isArray = true;
            ++c;
            parseArray(0);
            moveTop(m_values.size(), 0);
        } else {
            expected(u"either { or [", c + 1);
        }
    }

    // After an error: the top-level items completed so far go into the bag.
    void salvage()
    {
        // When m_open is above 0, a nested container was still open, and everything from the start
        // of the unfinished top-level child onwards is dropped. "[1,2,[3," keeps 1 and 2: the
        // child started at stack size 2.
        const size_t values = m_open > 0 ? m_childValueBase : m_values.size();
        const size_t names = m_open > 0 ? m_childNameBase : m_names.size();
        moveTop(values, m_top->isArray ? 0 : names);
        // The local index of a top-level object is lost on error, so it is rebuilt from the moved
        // names.
        m_top->rebuildIndex();
    }

private:
    [[noreturn]] static void fail(qint32 number, const char16_t *text, qsizetype position)
    {
        // Each message ends with a 1-based character position.
        raiseOwn(number, QString::fromUtf16(text) + QString::number(position));
    }
    [[noreturn]] static void expected(const char16_t *what, qsizetype position)
    {
        raiseOwn(jsonerr::Expected, QStringLiteral("Expected ") + QString::fromUtf16(what)
                     + QStringLiteral(" at character ") + QString::number(position));
    }
    [[noreturn]] static void badEscape(qsizetype position)
    {
        fail(jsonerr::BadEscape, u"Bad string character escape at character ", position);
    }
    // The end of the text where a value, a comma or a closing character must follow.
    void needCharacter() const
    {
        // Running out of text where a value, comma or closer must follow raises InvalidCall
        // without a position.
        if (c >= n)
            raise(jsonerr::InvalidCall);
    }

    void skipWhitespace()
    {
        while (c < n) {
            const char16_t ch = t[c];
            // Only space, tab, LF and CR count as whitespace.
            if (ch != u' ' && ch != u'\t' && ch != u'\n' && ch != u'\r')
                break;
            ++c;
        }
    }

    void moveTop(size_t values, size_t names)
    {
        // Moves the first values and names of the stacks into the top bag, replacing what it held.
        m_top->values.assign(std::make_move_iterator(m_values.begin()),
                             std::make_move_iterator(m_values.begin() + qsizetype(values)));
        m_top->names.assign(std::make_move_iterator(m_names.begin()),
                            std::make_move_iterator(m_names.begin() + qsizetype(names)));
    }

    JsonValue parseValue(int depth)
    {
        skipWhitespace();
        needCharacter();
        const char16_t ch = t[c];
        // The first character picks the kind: a minus or digit starts a number, a quote a string,
        // and a bracket a container one level deeper.
        if (ch == u'-' || isDigit(ch))
            return parseNumber();
        if (ch == u'"') {
            ++c;
            return Access::makeString(parseString());
        }
        if (ch == u'{' || ch == u'[') {
            ++c;
            return parseContainer(ch == u'[', depth + 1);
        }
        if (ch == u':')
            fail(jsonerr::UnexpectedColon, u"Unexpected \":\" at character ", c + 1);
        // Words match case-insensitively, because OR 0x20 lowers ASCII capitals, so "NULL" and
        // "True" are read as null and true.
        auto word = [this](const char *w, qsizetype len) {
            if (n - c < len)
                return false;
            for (qsizetype k = 0; k < len; ++k) {
                if ((t[c + k] | 0x20) != w[k])
                    return false;
            }
            return true;
        };
        if (word("null", 4)) {
            c += 4;
            return JsonValue::null();
        }
        if (word("true", 4)) {
            c += 4;
            return JsonValue(true);
        }
        if (word("false", 5)) {
            c += 5;
            return JsonValue(false);
        }
        fail(jsonerr::BadValue, u"Bad value at character ", c + 1);
    }

    JsonValue parseContainer(bool isArray, int depth)
    {
        if (depth > JsonBag::MaxDepth)
            raise(jsonerr::OutOfStackSpace);
        // Depth 1 is a direct child of the top bag; its starting stack sizes are what salvage
        // keeps up to.
        if (depth == 1) {
            m_childValueBase = m_values.size();
            m_childNameBase = m_names.size();
        }
        ++m_open;
        // The container's items are those pushed past these bases. When it closes, that slice
        // moves into a new bag and is erased, so the stacks only ever hold items of containers
        // still open.
        const size_t valueBase = m_values.size(), nameBase = m_names.size();
        std::vector<quint32> index;
        if (isArray)
            parseArray(depth);
        else
            parseObject(depth, valueBase, nameBase, index);
        --m_open;

        auto *bag = new BagData(m_settings);
        JsonValue result = Access::adoptBagValue(bag);
        bag->isArray = isArray;
        bag->values.assign(std::make_move_iterator(m_values.begin() + qsizetype(valueBase)),
                           std::make_move_iterator(m_values.end()));
        m_values.erase(m_values.begin() + qsizetype(valueBase), m_values.end());
        if (!isArray) {
            bag->names.assign(std::make_move_iterator(m_names.begin() + qsizetype(nameBase)),
                              std::make_move_iterator(m_names.end()));
            m_names.erase(m_names.begin() + qsizetype(nameBase), m_names.end());
            bag->index = std::move(index);
        }
        return result;
    }

    void parseArray(int depth)
    {
        State state = State::Start;
        for (;;) {
            skipWhitespace();
            needCharacter();
            const char16_t ch = t[c];
            if (ch == u',') {
                if (state != State::AfterValue)
                    fail(jsonerr::EmptyValue, u"Empty value at character ", c);
                state = State::AfterComma;
                ++c;
            } else if (ch == u']') {
                if (state == State::AfterComma)
                    fail(jsonerr::EmptyValue, u"Empty value at character ", c);
                ++c;
                return;
            } else {
                // Items wait on the shared stack until their container closes.
                JsonValue value = parseValue(depth);
                m_values.push_back(std::move(value));
                state = State::AfterValue;
            }
        }
    }

    void parseObject(int depth, size_t valueBase, size_t nameBase, std::vector<quint32> &index)
    {
        State state = State::Start;
        for (;;) {
            skipWhitespace();
            needCharacter();
            const char16_t ch = t[c];
            if (ch == u',') {
                if (state != State::AfterValue)
                    fail(jsonerr::EmptyValue, u"Empty value at character ", c);
                state = State::AfterComma;
                ++c;
            } else if (ch == u'}') {
                if (state == State::AfterComma)
                    fail(jsonerr::EmptyValue, u"Empty value at character ", c);
                ++c;
                return;
            } else if (ch == u'"') {
                ++c;
                // The entry is made at once because the view may point into the scratch buffer,
                // which reading a string value would overwrite.
                const std::u16string_view name = parseString();
                NameEntry entry{Access::makeString(name), hashName(name)};
                skipWhitespace();
                // After optional whitespace, a name must be followed by a colon.
                if (c >= n || t[c] != u':')
                    expected(u":", c + 1);
                ++c;
                JsonValue value = parseValue(depth);
                addMember(valueBase, nameBase, index, std::move(entry), std::move(value));
                state = State::AfterValue;
            } else {
                // Inside an object, only a comma, the closing brace or a quoted name may come
                // next.
                expected(u", or }", c);
            }
        }
    }

    // A name that is already there is removed first, so the later value ends up last.
    void addMember(size_t valueBase, size_t nameBase, std::vector<quint32> &index,
                   NameEntry &&entry, JsonValue &&value)
    {
        // Duplicates are looked up within this object's own slice of the stacks, using its index
        // once it has one. With names a and b, a second a erases the first from both stacks and is
        // appended, leaving b, a; the index is rebuilt after the erase because positions shifted.
        auto count = qsizetype(m_names.size() - nameBase);
        const qsizetype existing = findName(index, m_names.data() + nameBase, count,
                                            Access::text(entry.name), entry.hash);
        if (existing >= 0) {
            m_names.erase(m_names.begin() + qsizetype(nameBase) + existing);
            m_values.erase(m_values.begin() + qsizetype(valueBase) + existing);
            --count;
            if (!index.empty())
                indexBuild(index, m_names.data() + nameBase, count);
        }
        m_values.push_back(std::move(value));
        m_names.push_back(std::move(entry));
        ++count;
        if (!index.empty())
            indexInsert(index, m_names.data() + nameBase, count - 1);
        else if (count > IndexThreshold)
            indexBuild(index, m_names.data() + nameBase, count);
    }

    // The cursor stands after the opening quote. The result refers to the text or to the
    // scratch buffer and stays valid until the next string is read.
    std::u16string_view parseString()
    {
        // Fast path: a string without backslashes comes back as a view into the input text, with
        // no copy.
        const qsizetype start = c;
        while (c < n) {
            const char16_t ch = t[c];
            if (ch == u'"') {
                ++c;
                return {t + start, size_t(c - 1 - start)};
            }
            if (ch == u'\\')
                break;
            if (ch < 0x20)
                fail(jsonerr::InvalidStringChar, u"Invalid string character at ", c + 1);
            ++c;
        }
        // At the first backslash, the plain prefix is copied into the scratch buffer and the rest
        // is decoded into it.
        m_scratch.assign(t + start, t + c);
        while (c < n) {
            char16_t ch = t[c];
            if (ch == u'"') {
                ++c;
                return m_scratch;
            }
            if (ch == u'\\') {
                ++c;
                if (c >= n)
                    badEscape(c + 1);
                char16_t letter = t[c];
                if (letter >= u'A' && letter <= u'Z')
                    letter = char16_t(letter + 32);
                switch (letter) {
                case u'"':
                case u'\\':
                case u'/': ch = letter; break;
                case u'b': ch = 0x08; break;
                case u'f': ch = 0x0C; break;
                case u'n': ch = 0x0A; break;
                case u'r': ch = 0x0D; break;
                case u't': ch = 0x09; break;
                case u'u': {
                    ++c;
                    if (n - c < 4)
                        badEscape(c + 1);
                    int code = 0;
                    for (int k = 0; k < 4; ++k) {
                        const int h = hexValue(t[c + k]);
                        if (h < 0)
                            badEscape(c + 1);
                        code = code * 16 + h;
                    }
                    // Adding 3 leaves the cursor on the last hex digit; the shared increment below
                    // steps past it.
                    c += 3;
                    ch = char16_t(code);
                    break;
                }
                default: badEscape(c + 1);
                }
            } else if (ch < 0x20) {
                fail(jsonerr::InvalidStringChar, u"Invalid string character at ", c + 1);
            }
            m_scratch.push_back(ch);
            ++c;
        }
        // An unterminated string reports the position just past the end of the text.
        expected(u"\"", n + 1);
    }

    JsonValue parseNumber()
    {
        // The scan only checks shape: digits, at most one point (not straight after a lone minus),
        // then an optional e or E with digits and at most one sign. convertNumber does the real
        // check, so "-]" is scanned as "-" and fails there.
        const qsizetype start = c;
        bool point = false, exponent = false;
        bool onlyMinus = t[c] == u'-';
        for (;;) {
            ++c;
            if (c >= n)
                break;
            const char16_t ch = t[c];
            if (isDigit(ch)) {
                onlyMinus = false;
                continue;
            }
            if (ch == u'.') {
                if (point)
                    fail(jsonerr::SecondDecimalPoint, u"Second decimal point at character ", c + 1);
                if (onlyMinus)
                    fail(jsonerr::DigitExpected, u"Digit expected at character ", c + 1);
                point = true;
                continue;
            }
            if (ch == u'e' || ch == u'E') {
                ++c;
                exponent = true;
            }
            break;
        }
        if (exponent) {
            bool sign = false;
            while (c < n) {
                const char16_t ch = t[c];
                if (isDigit(ch)) {
                    ++c;
                } else if (ch == u'+' || ch == u'-') {
                    if (sign)
                        fail(jsonerr::SecondExponentSign, u"Second exponent sign at character ", c + 1);
                    sign = true;
                    ++c;
                } else {
                    break;
                }
            }
        }
        // A number can never end valid text, because a closing character must still follow it.
        if (c >= n)
            raiseOwn(jsonerr::NumberRanOffEnd, QStringLiteral("Ran off end of JSON text while parsing a number"));
        return convertNumber(start, point || exponent);
    }

    JsonValue convertNumber(qsizetype start, bool pointOrExponent)
    {
        const char16_t *p = t + start;
        const qsizetype len = c - start;
        // In decimal mode, the whole number text goes to Decimal::parse, and any status other than
        // Ok becomes NumberParse.
        if (m_settings.decimalMode) {
            Decimal value;
            if (Decimal::parse(QStringView(p, len), value) != Decimal::Status::Ok)
                fail(jsonerr::NumberParse, u"Number overflow or parse error at character ", start + 1);
            return JsonValue(value);
        }
        // Plain integers of up to 15 digits are built directly and are exact in a double: "-42"
        // gives -42.0, and "-0" gives -0.0.
        if (!pointOrExponent) {
            const bool negative = *p == u'-';
            const qsizetype digits = len - (negative ? 1 : 0);
            if (digits >= 1 && digits <= 15) {
                qint64 v = 0;
                for (qsizetype k = negative ? 1 : 0; k < len; ++k)
                    v = v * 10 + (p[k] - u'0');
                return JsonValue(negative ? -double(v) : double(v));
            }
        }
        // The scanner admitted only ASCII characters, so each unit fits in a char; m_number is
        // reused for every number.
        m_number.resize(size_t(len));
        for (qsizetype k = 0; k < len; ++k)
            m_number[size_t(k)] = char(p[k]);
        double value = 0;
        const char *end = m_number.data() + m_number.size();
        const auto r = std::from_chars(m_number.data(), end, value);
        // from_chars must consume the whole text: for "1e" it stops after the 1 and the number is
        // rejected.
        if (r.ptr != end || r.ec == std::errc::invalid_argument)
            fail(jsonerr::NumberParse, u"Number overflow or parse error at character ", start + 1);
        // Out of range is split by isUnderflow: tiny values become a zero with the number's sign,
        // huge ones raise.
        if (r.ec == std::errc::result_out_of_range) {
            if (!isUnderflow(m_number))
                fail(jsonerr::NumberParse, u"Number overflow or parse error at character ", start + 1);
            value = m_number[0] == '-' ? -0.0 : 0.0;
        }
        return JsonValue(value);
    }

    BagData *m_top;
    // t and n are the input units and their count.
    const char16_t *t;
    qsizetype n;
    // 0-based cursor; messages report positions one higher.
    qsizetype c = 0;
    const Settings m_settings;
    // Stacks shared by all nesting levels, holding the items of every container still open; names
    // run parallel to values within each object's slice.
    std::vector<JsonValue> m_values;
    std::vector<NameEntry> m_names;
    std::u16string m_scratch;
    std::string m_number;
    // Number of nested containers currently open below the top level.
    int m_open = 0;
    // Stack sizes at the moment the current top-level child opened.
    size_t m_childValueBase = 0, m_childNameBase = 0;
};

} // namespace

void parseJson(BagData *bag, QStringView text)
{
    // Texts longer than the largest qint32 are refused before any parsing.
    if (text.size() > qsizetype(0x7FFFFFFF))
        raise(jsonerr::OutOfMemory);
    Parser parser(bag, text);
    try {
        parser.run();
    } catch (...) {
        // On any error, the completed top-level items are kept in the bag before the exception is
        // passed on.
        parser.salvage();
        throw;
    }
}

} // namespace vx::jsondetail
