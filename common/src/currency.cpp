/*
 * Implements a fixed-point money value held as a signed 64-bit count of ten-thousandths; the tests
 * show "12.34" becoming raw 123400. It converts from whole numbers, doubles and text, and does
 * checked arithmetic on that value. A result that would leave the qint64 range raises the Overflow
 * runtime error instead of wrapping. Multiplication and division work in 128-bit integers and
 * round half to even through roundedQuotient. fromMagnitude then turns the unsigned magnitude and
 * its sign back into a range-checked Currency. fromText reads the same characters as LeadingNumber
 * through ScanLeadingNumber, but converts them exactly.
 */
#include <vx/currency.h>

#include "leadingnumber_p.h"

#include <cmath>
#include <limits>
#include <vx/runtimeerror.h>

namespace vx {

namespace {

using u128 = unsigned __int128;
using i128 = __int128;

constexpr u128 kPositiveLimit = u128(std::numeric_limits<qint64>::max());
// The negative side reaches one unit further: a magnitude of 2^63 is valid only as the qint64
// minimum.
constexpr u128 kNegativeLimit = kPositiveLimit + 1;

Currency fromMagnitude(u128 magnitude, bool negative)
{
    if (magnitude > (negative ? kNegativeLimit : kPositiveLimit))
        RaiseOverflow();
    if (negative)
        return Currency::fromRaw(magnitude == kNegativeLimit ? std::numeric_limits<qint64>::min()
                                                             : -qint64(magnitude));
    return Currency::fromRaw(qint64(magnitude));
}

// numerator / denominator (denominator > 0) rounded half to even, as a checked Currency.
Currency roundedQuotient(i128 numerator, i128 denominator)
{
    const bool negative = numerator < 0;
    // Negating in unsigned arithmetic gives the magnitude without signed overflow.
    const u128 n = negative ? u128(0) - u128(numerator) : u128(numerator);
    const u128 d = u128(denominator);
    u128 q = n / d;
    const u128 r = n % d;
    // Worked example: raw 3 times raw 5000 gives 15000 / 10000, so q is 1 and r is 5000. That is
    // exactly half with q odd, so q becomes 2, the even neighbour.
    if (r * 2 > d || (r * 2 == d && (q & 1)))
        ++q;
    return fromMagnitude(q, negative);
}

} // namespace

Currency Currency::fromWhole(qint64 whole)
{
    qint64 units = 0;
    // The tests check that 922337203685478 whole units overflow here while -922337203685477 fits.
    if (__builtin_mul_overflow(whole, Scale, &units))
        RaiseOverflow();
    return fromRaw(units);
}

Currency Currency::fromDouble(double value)
{
    const double scaled = value * double(Scale);
    // 2^63: every double below it converts; NaN fails both tests.
    if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
        RaiseOverflow();
    double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    // Ties go to even by hand: fmod of an odd whole is nonzero. For example, a scaled -2.5 floors
    // to -3 with fraction 0.5; -3 is odd, so the result moves up to -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0))
        whole += 1;
    // Rounding up from just below 2^63 can reach it, so the range is checked again after rounding.
    if (whole >= 9223372036854775808.0)
        RaiseOverflow();
    return fromRaw(qint64(whole));
}

Currency Currency::fromText(const QString &text)
{
    const detail::ScannedNumber n = detail::ScanLeadingNumber(text);
    if (n.kind == detail::ScannedNumber::Radix) {
        u128 value = 0;
        for (const char c : n.radixDigits) {
            // OR-ing 0x20 lowercases an ASCII hex letter; the scanner only lets through digits
            // valid for the radix.
            const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
            value = value * u128(n.radix) + u128(d);
            // Checked after each digit, so the 128-bit value can never wrap; fromWhole then checks
            // the multiplication by Scale.
            if (value > kPositiveLimit)
                RaiseOverflow();
        }
        return fromWhole(qint64(value));
    }
    if (n.kind == detail::ScannedNumber::None)
        return {};

    // value = digits * 10^(intDigits - size + exponent); in units, 10^(... + 4).
    const size_t first = n.digits.find_first_not_of('0');
    // All-zero digits make find_first_not_of return npos, so such text is zero.
    if (first == std::string::npos)
        return {};
    const std::string digits = n.digits.substr(first);
    const long size = long(digits.size());
    // Worked example: for "12.34", digits are "1234", intDigits is 2 and the exponent is 0. So
    // shift is 2 - 4 + 0 + 4 = 2 and kept is 6, giving units 1234 * 100 = 123400. Stripped leading
    // zeros change size but not shift, which uses the unstripped length.
    const long shift = long(n.intDigits) - long(n.digits.size()) + n.exponent + 4;
    // Digits that stand before the units' point; more than 19 cannot fit.
    const long kept = size + shift;
    if (kept > 19)
        RaiseOverflow();
    u128 units = 0;
    for (long k = 0; k < std::min(kept, size); ++k)
        units = units * 10 + u128(digits[size_t(k)] - '0');
    for (long k = size; k < kept; ++k)
        units *= 10;
    if (kept < size) {
        // Round half to even on the dropped digits.
        const long at = std::max(kept, 0L);
        // For "0.0000000001", kept is -5: even the first digit is below half a unit, so the value
        // rounds to zero.
        const bool pastHalfWay = kept < 0;   // the first dropped digit stands further down
        bool roundUp = false;
        if (!pastHalfWay) {
            const char d = digits[size_t(at)];
            const bool restNonZero = digits.find_first_not_of('0', size_t(at) + 1) != std::string::npos;
            // For "1.00015", kept is 5 and units is 10001. The dropped '5' has only zeros after it
            // and 10001 is odd, so units becomes 10002.
            roundUp = d > '5' || (d == '5' && (restNonZero || (units & 1)));
        }
        if (roundUp)
            ++units;
    }
    return fromMagnitude(units, n.negative);
}

QString Currency::toString() const
{
    const bool negative = m_units < 0;
    // Unsigned negation gives 2^63 for the qint64 minimum, which signed negation could not.
    const quint64 magnitude = negative ? quint64(0) - quint64(m_units) : quint64(m_units);
    QString text = (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / quint64(Scale));
    quint64 fraction = magnitude % quint64(Scale);
    if (fraction != 0) {
        // The fraction is padded to four digits first, so raw 1 gives "0001" before trailing zeros
        // are chopped.
        QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return text;
}

Currency Currency::operator-() const
{
    if (m_units == std::numeric_limits<qint64>::min())
        RaiseOverflow();
    return fromRaw(-m_units);
}

Currency &Currency::operator+=(Currency other)
{
    qint64 result = 0;
    // m_units is assigned only after the check, so a failed sum leaves the value unchanged.
    if (__builtin_add_overflow(m_units, other.m_units, &result))
        RaiseOverflow();
    m_units = result;
    return *this;
}

Currency &Currency::operator-=(Currency other)
{
    qint64 result = 0;
    if (__builtin_sub_overflow(m_units, other.m_units, &result))
        RaiseOverflow();
    m_units = result;
    return *this;
}

Currency &Currency::operator*=(Currency other)
{
    *this = roundedQuotient(i128(m_units) * i128(other.m_units), Scale);
    return *this;
}

Currency &Currency::operator/=(Currency other)
{
    if (other.m_units == 0)
        RaiseDivisionByZero();
    // Scaling the dividend first keeps four decimals: 10000 / 30000 becomes 100000000 / 30000,
    // which gives 3333.
    i128 numerator = i128(m_units) * Scale;
    i128 denominator = other.m_units;
    // roundedQuotient needs a positive denominator, so the sign moves to the numerator.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    *this = roundedQuotient(numerator, denominator);
    return *this;
}

} // namespace vx
