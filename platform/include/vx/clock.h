#pragma once
// The program's clock. Tests fix "now" with Clock::setFixed.
#include <QDateTime>

namespace vx {

class Clock {
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    static QTime time() { return now().time(); }
    // Fixes now() until clearFixed(); a fixed clock does not advance.
    static void setFixed(const QDateTime &when);
    static void clearFixed();
};

} // namespace vx
