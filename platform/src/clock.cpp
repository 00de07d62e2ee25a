/*
 * Supplies the current time, or a fixed time set by setFixed until clearFixed, held in one
 * process-wide static.
 */
#include "vx/clock.h"

#include <optional>

namespace vx {

namespace {
std::optional<QDateTime> &fixedNow()
{
    static std::optional<QDateTime> when;
    return when;
}
} // namespace

QDateTime Clock::now()
{
    const auto &fixed = fixedNow();
    return fixed ? *fixed : QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime &when)
{
    fixedNow() = when;
}

void Clock::clearFixed()
{
    fixedNow().reset();
}

} // namespace vx
