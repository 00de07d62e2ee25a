#pragma once
// An error of the runtime as the programs report it: a number and a description, such as
// 6 "Overflow". Error paths show it like their other errors ("Error " + description()).
#include <QString>
#include <stdexcept>

namespace vx {

class RuntimeError : public std::runtime_error {
public:
    RuntimeError(int number, const QString &description);
    int number() const { return m_number; }
    const QString &description() const { return m_description; }

    static constexpr int Overflow = 6;
    static constexpr int DivisionByZero = 11;

private:
    int m_number;
    QString m_description;
};

// Throws RuntimeError(6, "Overflow").
[[noreturn]] void RaiseOverflow();
// Throws RuntimeError(11, "Division by zero").
[[noreturn]] void RaiseDivisionByZero();

} // namespace vx
