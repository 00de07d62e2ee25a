/*
 * OneShot runs a single-shot QTimer, or, given a DrivenClock, keeps a due time in the clock's
 * armed list. advance fires the armed timers in order of due time.
 */
#include "oneshot.h"

namespace hotel {

DrivenClock::~DrivenClock()
{
    // Detaches the still-armed timers, so their later stop() or destruction never reaches this
    // clock.
    for (OneShot *t : std::as_const(m_armed)) {
        t->m_clock = nullptr;
        t->m_due = -1;
    }
}

void DrivenClock::advance(qint64 ms)
{
    const qint64 end = m_now + ms;
    for (;;) {
        OneShot *next = nullptr;
        for (OneShot *t : std::as_const(m_armed))
            if (t->m_due <= end && (!next || t->m_due < next->m_due))
                next = t;
        if (!next)
            break;
        // Now moves to the due time before the emit. For example, a timer due at 1000 that
        // restarts itself with 500 during advance(2000) fires again at 1500.
        m_now = next->m_due;
        m_armed.removeOne(next);
        next->m_due = -1;
        emit next->timeout();
    }
    m_now = end;
}

OneShot::OneShot(DrivenClock *clock) : m_clock(clock)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &OneShot::timeout);
}

OneShot::~OneShot()
{
    stop();
}

void OneShot::start(int ms)
{
    if (!m_clock) {
        m_timer.start(ms);
        return;
    }
    if (m_due < 0)
        m_clock->m_armed.append(this);
    m_due = m_clock->m_now + ms;
}

void OneShot::stop()
{
    m_timer.stop();
    if (m_clock && m_due >= 0)
        m_clock->m_armed.removeOne(this);
    m_due = -1;
}

bool OneShot::isActive() const
{
    return m_clock ? m_due >= 0 : m_timer.isActive();
}

} // namespace hotel
