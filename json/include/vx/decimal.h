#pragma once
// An exact decimal number: a 96-bit unsigned mantissa, a sign and a scale of 0 to 28
// (value = mantissa / 10^scale), so about +-7.9e28 at most and 28 places at least.
#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace vx {

class Decimal {
public:
    enum class Status { Ok, Invalid, Overflow };
    // Longest text that toChars() writes (sign, 29 digits, point, leading zero).
    static constexpr int MaxChars = 32;

    constexpr Decimal() = default;
    // The mantissa is high * 2^64 + low; scale is clamped to 0..28.
    static Decimal fromParts(quint64 low, quint32 high, int scale, bool negative);
    static Decimal fromInt64(qint64 value);

    // Reads [-]digits[.digits][(e|E)[+|-]digits] with "." as the decimal point whatever the
    // locale; at least one mantissa digit. Places beyond the 28th, or beyond what the 96
    // bits hold, are rounded half to even; a value that does not fit gives Overflow and
    // leaves result unchanged, as does Invalid.
    static Status parse(QStringView text, Decimal &result);

    // Shortest exact text: "-12.5", "0.001", "3" (no trailing zeros after the point).
    QString toString() const;
    // The same text in ASCII; buffer must hold MaxChars; returns the length written.
    int toChars(char *buffer) const;
    double toDouble() const;

    quint64 low() const { return m_low; }
    quint32 high() const { return m_high; }
    int scale() const { return m_scale; }
    bool isNegative() const { return m_negative; }
    bool isZero() const { return m_low == 0 && m_high == 0; }

    // Compares values: 1.5 equals 1.50.
    friend bool operator==(const Decimal &a, const Decimal &b);

private:
    quint64 m_low = 0;
    quint32 m_high = 0;
    quint8 m_scale = 0;
    bool m_negative = false;
};

} // namespace vx
