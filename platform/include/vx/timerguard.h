#pragma once
// Switches a timer off for the duration of a tick and on again on every path out of it,
// exceptions included. A timer with interval 0 is never started (it would fire
// continuously).
#include <QTimer>

namespace vx {

class TimerGuard {
public:
    explicit TimerGuard(QTimer &timer) : m_timer(timer) { m_timer.stop(); }
    ~TimerGuard()
    {
        if (m_restart && m_timer.interval() > 0)
            m_timer.start();
    }
    // Leave the timer off when the tick ends (the tick decided to stop polling).
    void keepStopped() { m_restart = false; }
    TimerGuard(const TimerGuard &) = delete;
    TimerGuard &operator=(const TimerGuard &) = delete;

private:
    QTimer &m_timer;
    bool m_restart = true;
};

} // namespace vx
