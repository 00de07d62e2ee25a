#pragma once
// The link's one-shot timers (the pause that ends an in-house list or judges a reply, and the
// posting's reply wait) run on real time, or on a DrivenClock that moves only when told.
//
//   DrivenClock clock;           // tests: RoomState::Clock = &clock
//   OneShot quiet(&clock);       // nullptr: a QTimer on real time
//   quiet.start(1000);
//   clock.advance(1000);         // quiet's timeout() fires now
#include <QList>
#include <QObject>
#include <QTimer>

namespace hotel {

class OneShot;

class DrivenClock {
public:
    DrivenClock() = default;
    ~DrivenClock();
    DrivenClock(const DrivenClock &) = delete;
    DrivenClock &operator=(const DrivenClock &) = delete;

    // Milliseconds the clock has moved since it was made.
    qint64 elapsedMs() const { return m_now; }
    // Moves the clock on by ms: each timer that falls due meanwhile fires at its own time, in
    // the order they fall due (one started by a timeout fires too when it falls due in time).
    void advance(qint64 ms);

private:
    friend class OneShot;
    qint64 m_now = 0;
    QList<OneShot *> m_armed;
};

class OneShot : public QObject {
    Q_OBJECT
public:
    explicit OneShot(DrivenClock *clock = nullptr);
    ~OneShot() override;

    // (Re)starts the timer: timeout() once, ms from now.
    void start(int ms);
    void stop();
    bool isActive() const;

signals:
    void timeout();

private:
    friend class DrivenClock;
    DrivenClock *m_clock;
    QTimer m_timer;
    qint64 m_due = -1;   // on a driven clock: when it falls due, -1 when stopped
};

} // namespace hotel
