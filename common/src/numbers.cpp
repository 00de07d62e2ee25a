#include <vx/numbers.h>

#include <charconv>
#include <cmath>
#include <string>

namespace vx {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

double radixValue(const std::string &s, size_t pos, int radix)
{
    double value = 0;
    for (; pos < s.size(); ++pos) {
        const char c = s[pos];
        int d;
        if (isDigit(c))
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        if (d >= radix)
            break;
        value = value * radix + d;
    }
    return value;
}

} // namespace

double LeadingNumber(const QString &text)
{
    // Drop blanks, tabs and line feeds; characters beyond Latin-1 end the number anyway.
    std::string s;
    s.reserve(size_t(text.size()));
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == ' ' || u == '\t' || u == '\n')
            continue;
        s.push_back(u < 0x80 ? char(u) : '\x7f');
    }

    if (s.size() >= 2 && s[0] == '&') {
        if (s[1] == 'H' || s[1] == 'h')
            return radixValue(s, 2, 16);
        if (s[1] == 'O' || s[1] == 'o')
            return radixValue(s, 2, 8);
        return 0;
    }

    size_t i = 0;
    std::string num;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        num.push_back(s[i++]);
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) { num.push_back(s[i++]); ++digits; }
    if (i < s.size() && s[i] == '.') {
        num.push_back(s[i++]);
        while (i < s.size() && isDigit(s[i])) { num.push_back(s[i++]); ++digits; }
    }
    if (digits == 0)
        return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        size_t j = i + 1;
        std::string exp = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            exp.push_back(s[j++]);
        size_t expDigits = 0;
        while (j < s.size() && isDigit(s[j])) { exp.push_back(s[j++]); ++expDigits; }
        if (expDigits > 0)
            num += exp;
    }
    const char *first = num.data();
    if (*first == '+')
        ++first;
    double value = 0;
    const auto r = std::from_chars(first, num.data() + num.size(), value);
    if (r.ec == std::errc::result_out_of_range)
        return num[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    return value;
}

QString FormatMoney(double amount)
{
    if (!std::isfinite(amount))
        return QStringLiteral("0.00");
    // Round half away from zero on the decimal value the amount stands for: the shortest
    // decimal text of the double decides, so 2.675 gives 2.68 as a user expects.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, amount);
    double shortest = amount;
    std::from_chars(buf, r.ptr, shortest);
    const double cents = std::round(std::abs(shortest) * 100.0 + 1e-9);
    const long long whole = static_cast<long long>(cents);
    const bool negative = amount < 0 && whole != 0;
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

} // namespace vx
