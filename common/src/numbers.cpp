/*
 * Scans the leading number of a text once in ScanLeadingNumber and converts it to a double in
 * LeadingNumber. It also formats amounts as money text with two decimals. The scanner drops
 * blanks, tabs and line feeds. It then reads either an &H or &O prefix with its digits, or a sign,
 * digits, an optional point with fraction and an optional e/E/d/D exponent. FormatMoney rounds
 * half away from zero, on decimal digit text for doubles and on integer units for Currency.
 */
#include <vx/numbers.h>

#include "leadingnumber_p.h"

#include <charconv>
#include <cmath>
#include <string>

namespace vx {

namespace detail {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // 99 exceeds any radix used, so a non-digit ends the radix digit loop.
    return 99;
}
} // namespace

ScannedNumber ScanLeadingNumber(const QString &text)
{
    // Drop blanks, tabs and line feeds; characters beyond ASCII end the number anyway.
    std::string s;
    s.reserve(size_t(text.size()));
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == ' ' || u == '\t' || u == '\n')
            continue;
        // A character beyond ASCII becomes one that no rule accepts, so the number ends there.
        s.push_back(u < 0x80 ? char(u) : '\x7f');
    }

    ScannedNumber n;
    // An '&' followed by anything but H or O yields None. A prefix with no valid digits still
    // yields Radix, with empty digits that convert to 0.
    if (s.size() >= 2 && s[0] == '&') {
        if (s[1] == 'H' || s[1] == 'h')
            n.radix = 16;
        else if (s[1] == 'O' || s[1] == 'o')
            n.radix = 8;
        else
            return n;
        n.kind = ScannedNumber::Radix;
        for (size_t i = 2; i < s.size() && digitValue(s[i]) < n.radix; ++i)
            n.radixDigits.push_back(s[i]);
        return n;
    }

    size_t i = 0;
    std::string &num = n.text;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        n.negative = s[i] == '-';
        num.push_back(s[i++]);
    }
    while (i < s.size() && isDigit(s[i])) {
        num.push_back(s[i]);
        n.digits.push_back(s[i++]);
    }
    n.intDigits = n.digits.size();
    if (i < s.size() && s[i] == '.') {
        num.push_back(s[i++]);
        while (i < s.size() && isDigit(s[i])) {
            num.push_back(s[i]);
            n.digits.push_back(s[i++]);
        }
    }
    // A sign or point without any digit is no number: "-." yields None and an empty ScannedNumber.
    if (n.digits.empty())
        return ScannedNumber{};
    n.kind = ScannedNumber::Decimal;
    // 'd' and 'D' count as exponent markers, but the text always gets "e" so from_chars can read
    // it.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        size_t j = i + 1;
        std::string exp = "e";
        bool negativeExp = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
            negativeExp = s[j] == '-';
            exp.push_back(s[j++]);
        }
        long value = 0;
        size_t expDigits = 0;
        for (; j < s.size() && isDigit(s[j]); ++j, ++expDigits) {
            exp.push_back(s[j]);
            // Clamping keeps the long from overflowing on long exponent strings; the clamped
            // exponent is still far beyond any double's range.
            value = std::min(value * 10 + (s[j] - '0'), 1000000L);
        }
        // An exponent marker without digits is ignored: "12e" reads as 12.
        if (expDigits > 0) {
            num += exp;
            n.exponent = negativeExp ? -value : value;
        }
    }
    return n;
}

} // namespace detail

double LeadingNumber(const QString &text)
{
    const detail::ScannedNumber n = detail::ScanLeadingNumber(text);
    if (n.kind == detail::ScannedNumber::Radix) {
        double value = 0;
        // Accumulated in a double without a range check, so very long hex text just gives a large
        // value.
        for (const char c : n.radixDigits)
            value = value * n.radix + detail::digitValue(c);
        return value;
    }
    if (n.kind == detail::ScannedNumber::None)
        return 0;
    const char *first = n.text.data();
    // from_chars does not accept a leading '+', so it is stepped over.
    if (*first == '+')
        ++first;
    double value = 0;
    const auto r = std::from_chars(first, n.text.data() + n.text.size(), value);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large gives an infinity, too small a zero.
        const size_t first = n.digits.find_first_not_of('0');
        // order is the position of the first nonzero digit relative to the point. For "1e400" it
        // is 1 - 0 + 400 = 401, giving an infinity; for "1e-400" it is -399, giving zero.
        const long order = long(n.intDigits) - long(first) + n.exponent;
        const bool large = order > 0;
        return large ? (n.negative ? -HUGE_VAL : HUGE_VAL) : (n.negative ? -0.0 : 0.0);
    }
    return value;
}

namespace {

// Digits of a non-negative decimal text ("123.456", no sign, no exponent) rounded half away
// from zero to two decimals, as "0.00".
QString roundedTwoPlaces(std::string digits, std::string fraction, bool negative)
{
    // The fraction is padded to at least three digits; the third decides the carry. For "2.675",
    // "675" carries from '5' and "267" becomes "268", that is "2.68".
    fraction.resize(std::max<size_t>(fraction.size(), 3), '0');
    bool carry = fraction[2] >= '5';
    fraction.resize(2);
    std::string all = digits + fraction;
    for (size_t k = all.size(); carry && k-- > 0;) {
        if (all[k] == '9') {
            all[k] = '0';
        } else {
            ++all[k];
            carry = false;
        }
    }
    // A carry out of every digit adds a leading 1: "9.995" runs through "999" to "1000", giving
    // "10.00".
    if (carry)
        all.insert(all.begin(), '1');
    size_t lead = 0;
    // Leading zeros are stripped but at least three digits stay, so "005" still prints as "0.05".
    while (lead + 3 < all.size() && all[lead] == '0')
        ++lead;
    all.erase(0, lead);
    if (all.size() < 3)
        all.insert(0, 3 - all.size(), '0');
    const bool zero = all.find_first_not_of('0') == std::string::npos;
    // An amount that rounds to zero gets no minus sign, so "-0.00" never appears.
    std::string out = (negative && !zero) ? "-" : "";
    out += all.substr(0, all.size() - 2) + "." + all.substr(all.size() - 2);
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace

QString FormatMoney(double amount)
{
    if (!std::isfinite(amount))
        return QStringLiteral("0.00");
    // Round half away from zero on the decimal value the amount stands for: the shortest
    // decimal text of the double decides, so 2.675 gives 2.68 as a user expects. Every
    // finite double is written in full: 1e17 is "100000000000000000.00".
    char buf[400];
    // The buffer holds the fixed form of any finite double: the largest has 309 integer digits,
    // and the smallest subnormals have about 324 fraction digits.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::abs(amount), std::chars_format::fixed);
    const std::string text(buf, r.ptr);
    const size_t point = text.find('.');
    // A whole-valued double prints without a point, so its fraction is empty.
    if (point == std::string::npos)
        return roundedTwoPlaces(text, {}, amount < 0);
    return roundedTwoPlaces(text.substr(0, point), text.substr(point + 1), amount < 0);
}

QString FormatMoney(Currency amount)
{
    // Ten-thousandths to cents, halves away from zero, without leaving integers.
    const qint64 units = amount.raw();
    const bool negative = units < 0;
    // Unsigned negation also covers the qint64 minimum.
    const quint64 magnitude = negative ? quint64(0) - quint64(units) : quint64(units);
    quint64 cents = magnitude / 100;
    // Raw 26750 gives 267 cents with 50 left over, so 268 and "2.68". Raw -49 gives 0 cents and so
    // no minus sign.
    if (magnitude % 100 >= 50)
        ++cents;
    QString out = (negative && cents != 0) ? QStringLiteral("-") : QString();
    out += QString::number(cents / 100) + QLatin1Char('.');
    out += QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    return out;
}

} // namespace vx
