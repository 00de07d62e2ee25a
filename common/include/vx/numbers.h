#pragma once
#include <QString>
#include <vx/currency.h>

namespace vx {

// The leading-number rule: blanks, tabs and line feeds are ignored wherever they stand;
// "." is the decimal point; "&H" / "&O" read hexadecimal / octal digits; reading stops at
// the first character that cannot continue the number; no number at the start gives 0.
double LeadingNumber(const QString &text);

// Money as "0.00", always with "." as the decimal point; halves round away from zero.
// The Currency form is exact over the whole range. The double form rounds the shortest
// decimal text of the value and writes every finite value in full (1e17 gives
// "100000000000000000.00"); it never throws. NaN and infinities give "0.00".
QString FormatMoney(double amount);
QString FormatMoney(Currency amount);

} // namespace vx
