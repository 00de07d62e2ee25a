#include "vx/offthread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <optional>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vx {

namespace {

// What the waiting thread and the job's thread share; it lives as long as either needs it.
struct Shared {
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;        // the job has ended and its result is the waiter's
    bool abandoned = false;       // the waiter stopped waiting: the result is nobody's
    QEventLoop *loop = nullptr;   // the waiter's loop while it runs
};

} // namespace

Waited runOffThread(std::function<void()> job, int timeoutMs, const QObject *context,
                    std::function<void()> discard)
{
    const int limit = timeoutMs > 0 ? timeoutMs : 1;
    auto shared = std::make_shared<Shared>();

    std::thread([shared, job = std::move(job), discard = std::move(discard)] {
        try {
            job();
        } catch (...) {
            // A job reports through its result; nothing may leave the thread.
        }
        bool tidy = false;
        {
            const std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->abandoned) {
                tidy = true;
            } else {
                shared->finished = true;
                if (QEventLoop *loop = shared->loop)
                    QMetaObject::invokeMethod(loop, [loop] { loop->quit(); }, Qt::QueuedConnection);
            }
        }
        shared->ended.notify_all();
        if (tidy && discard) {
            try {
                discard();
            } catch (...) {
            }
        }
    }).detach();

    bool timedOut = false;
    // The outcome once the wait is over (the caller holds the lock); a job that ended
    // meanwhile is still taken.
    auto settle = [&] {
        if (shared->finished)
            return Waited::Done;
        shared->abandoned = true;
        return timedOut ? Waited::TimedOut : Waited::GaveUp;
    };

    if (!QCoreApplication::instance()) {
        std::unique_lock<std::mutex> lock(shared->mutex);
        timedOut = !shared->ended.wait_for(lock, std::chrono::milliseconds(limit),
                                           [&] { return shared->finished; });
        return settle();
    }

    {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.setTimerType(Qt::PreciseTimer);
        QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        QMetaObject::Connection watch;
        if (context)
            watch = QObject::connect(context, &QObject::destroyed, &loop, &QEventLoop::quit);
        {
            const std::lock_guard<std::mutex> lock(shared->mutex);
            if (!shared->finished)
                shared->loop = &loop;
        }
        if (shared->loop) {
            deadline.start(limit);
            loop.exec();   // returns at once when the application is quitting
        }
        QObject::disconnect(watch);
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->loop = nullptr;
    }
    const std::lock_guard<std::mutex> lock(shared->mutex);
    return settle();
}

Waited serveEventsUntil(std::function<bool()> done, int timeoutMs, const QObject *context, int pollMs,
                        QEventLoop::ProcessEventsFlags flags)
{
    if (done())
        return Waited::Done;
    const int poll = pollMs > 0 ? pollMs : 1;
    QElapsedTimer clock;
    clock.start();
    const auto late = [&] { return timeoutMs >= 0 && clock.elapsed() >= timeoutMs; };

    if (!QCoreApplication::instance()) {
        for (;;) {
            if (late())
                return done() ? Waited::Done : Waited::TimedOut;
            std::this_thread::sleep_for(std::chrono::milliseconds(
                timeoutMs < 0 ? poll : std::clamp<qint64>(timeoutMs - clock.elapsed(), 1, poll)));
            if (done())
                return Waited::Done;
        }
    }

    std::optional<Waited> outcome;
    QEventLoop loop;
    QTimer ask;
    ask.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ask, &QTimer::timeout, &loop, [&] {
        if (done())
            outcome = Waited::Done;
        else if (late())
            outcome = Waited::TimedOut;
        else
            return;
        loop.quit();
    });
    QMetaObject::Connection watch;
    if (context)
        watch = QObject::connect(context, &QObject::destroyed, &loop, &QEventLoop::quit);
    ask.start(timeoutMs < 0 ? poll : std::min(poll, std::max(timeoutMs, 1)));
    loop.exec(flags);   // returns at once when the application is quitting
    QObject::disconnect(watch);
    return outcome.value_or(Waited::GaveUp);
}

bool ShareCalls::busy(const QString &share) const
{
    const Running running = m_abandoned.value(share);
    return running && running->load();
}

ShareCalls::Running ShareCalls::start(const QString &share)
{
    if (busy(share))
        return nullptr;
    m_abandoned.remove(share);
    return std::make_shared<std::atomic<bool>>(true);
}

} // namespace vx
