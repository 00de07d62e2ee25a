#pragma once
// A timer that counts its ticks while it lives: they go on during a wait only while the
// window's events are served, so a frozen window shows as too few ticks.
#include <QObject>
#include <QTimer>

namespace vx::test {

class Ticker {
public:
    explicit Ticker(int intervalMs = 100)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_ticks; });
        m_timer.start(intervalMs);
    }
    Ticker(const Ticker &) = delete;
    Ticker &operator=(const Ticker &) = delete;

    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    int m_ticks = 0;
};

} // namespace vx::test
