/*
 * Defines the runtime error that carries a number and a description, and the two helpers that
 * throw it for overflow and for division by zero.
 */
#include <vx/runtimeerror.h>

namespace vx {

RuntimeError::RuntimeError(int number, const QString &description)
    : std::runtime_error(description.toStdString()), m_number(number), m_description(description)
{
}

void RaiseOverflow()
{
    throw RuntimeError(RuntimeError::Overflow, QStringLiteral("Overflow"));
}

void RaiseDivisionByZero()
{
    throw RuntimeError(RuntimeError::DivisionByZero, QStringLiteral("Division by zero"));
}

} // namespace vx
