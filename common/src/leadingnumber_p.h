#pragma once
// The leading number of a text, scanned but not yet converted, so that LeadingNumber (a
// double) and Currency::fromText (exact) read the same characters.
#include <QString>
#include <string>

namespace vx::detail {

struct ScannedNumber {
    enum Kind { None, Decimal, Radix };
    Kind kind = None;
    // Decimal: the number as from_chars reads it ("-12.5e3"), and its parts.
    std::string text;
    bool negative = false;
    std::string digits;      // integer then fraction digits, without the point
    size_t intDigits = 0;    // how many of `digits` stand before the point
    long exponent = 0;       // limited to +-1000000
    // Radix: "&H" (16) or "&O" (8) and the digits that follow, possibly none.
    int radix = 0;
    std::string radixDigits;
};

ScannedNumber ScanLeadingNumber(const QString &text);

} // namespace vx::detail
