#include <vx/decimal.h>

#include <algorithm>
#include <charconv>
#include <string>

namespace vx {

namespace {

using u128 = unsigned __int128;
// The largest mantissa that 96 bits hold; a larger mantissa overflows.
constexpr u128 Max96 = (u128(1) << 96) - 1;
constexpr int MaxScale = 28;
constexpr int MaxDigits = 29; // 2^96 - 1 has 29 digits

inline bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

u128 mantissa(const Decimal &d) { return (u128(d.high()) << 64) | d.low(); }

// For example, m = 1250 with scale 3 becomes 125 with scale 2 (1.25); at scale 0, 100 stays 100.
Decimal make(u128 m, int scale, bool negative)
{
    // Keep the scale minimal: no trailing zeros after the point.
    while (scale > 0 && m % 10 == 0) {
        m /= 10;
        --scale;
    }
    return Decimal::fromParts(quint64(m), quint32(m >> 64), scale, negative);
}

// Value from significant digits (no leading zeros) times 10^e10.
Decimal::Status fromDigits(const std::string &digits, long e10, bool negative, Decimal &out)
{
    // With leading zeros stripped, no digits means zero; Decimal() also drops the sign, so "-0"
    // gives 0.
    const long sig = long(digits.size());
    if (sig == 0) {
        out = Decimal();
        return Decimal::Status::Ok;
    }
    auto take = [&](long count) {
        u128 m = 0;
        for (long i = 0; i < count; ++i)
            m = m * 10 + u128(digits[size_t(i)] - '0');
        return m;
    };
    if (e10 >= 0) {
        // sig + e10 is the integer's digit count. "1e29" needs 30 digits and overflows; 29-digit
        // values still fit u128 and are checked against Max96 below.
        if (sig + e10 > MaxDigits)
            return Decimal::Status::Overflow;
        u128 m = take(sig);
        for (long i = 0; i < e10; ++i)
            m *= 10;
        if (m > Max96)
            return Decimal::Status::Overflow;
        out = make(m, 0, negative);
        return Decimal::Status::Ok;
    }
    const long scale = -e10;
    // This is how many trailing digits to round away so that scale stays at or below 28 and at
    // most 29 digits remain. For 0.12345678901234567890123456789: sig = 29, scale = 29, drop = 1,
    // the dropped 9 rounds up, and the scale becomes 28.
    long drop = std::max(0L, std::max(scale - MaxScale, sig - MaxDigits));
    for (;;) {
        // Dropping more digits than the fraction has would cut integer digits, so the value is too
        // large.
        if (drop > scale)
            return Decimal::Status::Overflow;
        const long keep = sig - drop;
        u128 m = keep > 0 ? take(keep) : 0;
        // If keep is negative, every digit lies below the 28th place and the value becomes 0. If
        // keep is 0, the first digit decides: 6e-29 gives 1e-28, and 5e-29 ties to the even 0.
        if (drop > 0 && keep >= 0) {
            const int roundDigit = digits[size_t(keep)] - '0';
            bool sticky = false;
            for (long i = keep + 1; i < sig && !sticky; ++i)
                sticky = digits[size_t(i)] != '0';
            if (roundDigit > 5 || (roundDigit == 5 && (sticky || (m & 1))))
                ++m;
        }
        // Rounding up, or any 29-digit value, can exceed 96 bits. One more digit is then dropped
        // and the rounding is redone from the original digits, so the value is never rounded
        // twice.
        if (m > Max96) {
            ++drop;
            continue;
        }
        out = make(m, int(scale - drop), negative);
        return Decimal::Status::Ok;
    }
}

} // namespace

Decimal Decimal::fromParts(quint64 low, quint32 high, int scale, bool negative)
{
    Decimal d;
    d.m_low = low;
    d.m_high = high;
    d.m_scale = quint8(std::clamp(scale, 0, MaxScale));
    // A zero is stored as positive, so -0 and 0 print and compare alike.
    d.m_negative = negative && (low != 0 || high != 0);
    return d;
}

Decimal Decimal::fromInt64(qint64 value)
{
    // The negation is done unsigned, so the most negative qint64 gives 2^63 without signed
    // overflow.
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    return fromParts(magnitude, 0, 0, value < 0);
}

Decimal::Status Decimal::parse(QStringView text, Decimal &result)
{
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && s[i] == u'-') {
        negative = true;
        ++i;
    }
    const qsizetype intBegin = i;
    while (i < n && isDigit(s[i]))
        ++i;
    const qsizetype intEnd = i;
    qsizetype fracBegin = i, fracEnd = i;
    if (i < n && s[i] == u'.') {
        fracBegin = ++i;
        while (i < n && isDigit(s[i]))
            ++i;
        fracEnd = i;
    }
    const qsizetype intLen = intEnd - intBegin, fracLen = fracEnd - fracBegin;
    // "", "-" and "." are Invalid; ".5" and "5." are accepted.
    if (intLen == 0 && fracLen == 0)
        return Status::Invalid;
    long exponent = 0;
    bool hasExponent = false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        hasExponent = true;
        ++i;
        bool expNegative = false;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            expNegative = s[i++] == u'-';
        // "1e" and "1e+" are Invalid: an exponent needs at least one digit.
        if (i >= n || !isDigit(s[i]))
            return Status::Invalid;
        while (i < n && isDigit(s[i])) {
            // Once the exponent passes 999999 it stops growing but its digits are still consumed,
            // so long cannot overflow; such exponents end in Overflow or zero.
            if (exponent < 1000000)
                exponent = exponent * 10 + (s[i] - u'0');
            ++i;
        }
        if (expNegative)
            exponent = -exponent;
    }
    // Any leftover character, blanks included, makes the text Invalid.
    if (i != n)
        return Status::Invalid;

    // Common case: a short plain number fits a 64-bit accumulator.
    if (!hasExponent && intLen + fracLen <= 19) {
        quint64 m = 0;
        for (qsizetype k = intBegin; k < intEnd; ++k)
            m = m * 10 + (s[k] - u'0');
        for (qsizetype k = fracBegin; k < fracEnd; ++k)
            m = m * 10 + (s[k] - u'0');
        result = make(m, int(fracLen), negative);
        return Status::Ok;
    }

    std::string digits;
    digits.reserve(size_t(std::min<qsizetype>(intLen + fracLen, 64)));
    auto add = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k) {
            // Zeros after the point are skipped too: "0.005" gives digits "5" and e10 = -3.
            if (digits.empty() && s[k] == u'0')
                continue;
            digits.push_back(char(s[k]));
        }
    };
    add(intBegin, intEnd);
    add(fracBegin, fracEnd);
    // For example, "12.5e3" gives digits "125" and e10 = 3 - 1 = 2, that is 12500.
    long e10 = exponent - long(fracLen);
    // Trailing zeros only move the exponent.
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++e10;
    }
    return fromDigits(digits, e10, negative, result);
}

int Decimal::toChars(char *buffer) const
{
    char digits[MaxDigits + 1];
    int count = 0;
    u128 m = mantissa(*this);
    // A do/while loop, so a zero mantissa still yields the single digit '0'.
    do {
        digits[count++] = char('0' + int(m % 10));
        m /= 10;
    } while (m != 0);
    // digits holds the mantissa reversed; drop trailing zeros of the fraction.
    int scale = m_scale, low = 0;
    // low < count - 1 keeps at least one digit.
    while (scale > 0 && low < count - 1 && digits[low] == '0') {
        ++low;
        --scale;
    }
    // A zero with a scale, such as 0 at scale 3, prints as "0" rather than "0.000".
    if (scale > 0 && count - low == 1 && digits[low] == '0')
        scale = 0;
    char *out = buffer;
    if (m_negative && !isZero())
        *out++ = '-';
    // For mantissa 1 at scale 3: intDigits = -2, giving "0." then "00" then "1", which is "0.001".
    const int intDigits = count - low - scale;
    if (intDigits <= 0) {
        *out++ = '0';
        *out++ = '.';
        for (int k = 0; k < -intDigits; ++k)
            *out++ = '0';
        for (int k = count - 1; k >= low; --k)
            *out++ = digits[k];
    } else {
        for (int k = count - 1; k >= low; --k) {
            *out++ = digits[k];
            // For 125 at scale 1, the point follows the digit with k - low = 1, giving "12.5".
            if (k - low == scale && scale > 0)
                *out++ = '.';
        }
    }
    return int(out - buffer);
}

QString Decimal::toString() const
{
    char buffer[MaxChars];
    // toChars writes only ASCII, so the Latin-1 decoding is exact.
    return QString::fromLatin1(buffer, toChars(buffer));
}

double Decimal::toDouble() const
{
    char buffer[MaxChars];
    const int n = toChars(buffer);
    double value = 0;
    // The text is always a finite number inside double range, and from_chars rounds it to the
    // nearest double.
    std::from_chars(buffer, buffer + n, value);
    return value;
}

bool operator==(const Decimal &a, const Decimal &b)
{
    // Both sides are normalised first: 1.50 (150, scale 2) and 1.5 (15, scale 1) both become 15
    // with scale 1.
    const Decimal x = make(mantissa(a), a.scale(), a.isNegative());
    const Decimal y = make(mantissa(b), b.scale(), b.isNegative());
    return x.m_low == y.m_low && x.m_high == y.m_high && x.m_scale == y.m_scale
        && x.m_negative == y.m_negative;
}

} // namespace vx
