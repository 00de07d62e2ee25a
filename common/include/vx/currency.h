#pragma once
// Money: a 64-bit count of ten-thousandths, the range -922,337,203,685,477.5808 to
// 922,337,203,685,477.5807. Conversions and arithmetic are checked: a result beyond the
// range throws the runtime's Overflow error (vx::RuntimeError 6); nothing wraps. Division by
// zero throws error 11.
#include <QString>
#include <QtGlobal>
#include <compare>

namespace vx {

class Currency {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() = default;

    // From a count of ten-thousandths (every qint64 is in range).
    static constexpr Currency fromRaw(qint64 units) { Currency c; c.m_units = units; return c; }
    // Whole units: fromWhole(5) is 5.0000.
    static Currency fromWhole(qint64 whole);
    // A double, rounded half to even at the fourth decimal; NaN and infinities overflow.
    static Currency fromDouble(double value);
    // The leading number of a text (vx::LeadingNumber's rule), read exactly and rounded
    // half to even at the fourth decimal: "12.5x" is 12.5, "abc" is 0.
    static Currency fromText(const QString &text);

    constexpr qint64 raw() const { return m_units; }
    double toDouble() const { return double(m_units) / double(Scale); }
    // The shortest exact decimal text, "." as the point: "1234.5", "0", "-0.0001".
    QString toString() const;

    Currency operator-() const;
    Currency &operator+=(Currency other);
    Currency &operator-=(Currency other);
    Currency &operator*=(Currency other);   // rounded half to even at the fourth decimal
    Currency &operator/=(Currency other);   // rounded half to even at the fourth decimal

    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }
    friend Currency operator*(Currency a, Currency b) { return a *= b; }
    friend Currency operator/(Currency a, Currency b) { return a /= b; }
    friend constexpr bool operator==(Currency a, Currency b) = default;
    friend constexpr auto operator<=>(Currency a, Currency b) = default;

private:
    qint64 m_units = 0;
};

} // namespace vx
