#pragma once
#include <QString>

namespace vx {

// The leading-number rule: blanks, tabs and line feeds are ignored wherever they stand;
// "." is the decimal point; "&H" / "&O" read hexadecimal / octal digits; reading stops at
// the first character that cannot continue the number; no number at the start gives 0.
double LeadingNumber(const QString &text);

// Money as "0.00", always with "." as the decimal point; halves round away from zero.
QString FormatMoney(double amount);

} // namespace vx
