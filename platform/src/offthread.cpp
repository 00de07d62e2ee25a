#include "vx/offthread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vx {

namespace {

using Clock = std::chrono::steady_clock;

// What the waiting thread and the jobs' threads share; it lives as long as any needs it.
struct Shared {
    explicit Shared(std::size_t n) : finished(n, 0), abandoned(n, 0) {}
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<char> finished;    // the job has ended and its result is the waiter's
    std::vector<char> abandoned;   // the waiter stopped waiting: the result is nobody's
    quint64 endings = 0;           // how many jobs have ended
    QEventLoop *loop = nullptr;    // the waiter's loop while it runs
};

// How runSideBySide starts a job and what it hears of one it gave up on; both run on the
// waiting thread.
struct Hooks {
    std::function<bool(std::size_t)> begin;       // false: the job is not run (TimedOut)
    std::function<void(std::size_t)> abandoned;   // the job was not waited for to its end
};

bool startThread(const std::shared_ptr<Shared> &shared, std::size_t i, std::function<void()> job,
                 std::function<void()> discard)
{
    try {
        std::thread([shared, i, job = std::move(job), discard = std::move(discard)] {
            try {
                job();
            } catch (...) {
                // A job reports through its result; nothing may leave the thread.
            }
            bool tidy = false;
            {
                const std::lock_guard<std::mutex> lock(shared->mutex);
                ++shared->endings;
                if (shared->abandoned[i]) {
                    tidy = true;
                } else {
                    shared->finished[i] = 1;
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
        return true;
    } catch (const std::system_error &) {   // no thread to be had
        return false;
    }
}

// Runs the jobs, each on a thread of its own, at most `parallel` at once, started in their
// order; each is waited for at most timeoutMs from its start while this thread serves the
// application's events (without an application object it only waits). A job not waited for
// to its end is left to end on its own; discards[i] then runs on its thread after it.
std::vector<Waited> runSideBySide(std::vector<std::function<void()>> jobs,
                                  std::vector<std::function<void()>> discards, int parallel, int timeoutMs,
                                  const QObject *context, const Hooks &hooks = {})
{
    const std::size_t n = jobs.size();
    const auto limit = std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 1);
    const std::size_t most = std::size_t(std::max(parallel, 1));
    auto shared = std::make_shared<Shared>(n);
    std::vector<Waited> results(n, Waited::TimedOut);
    std::vector<Clock::time_point> deadlines(n);
    std::vector<std::size_t> active;
    std::size_t next = 0;
    bool gaveUp = false;
    quint64 seen = 0;   // the endings taken into account

    // The wait ends early when context goes away; the guard outlives every loop below.
    QObject guard;
    bool contextGone = false;
    if (context)
        QObject::connect(context, &QObject::destroyed, &guard, [&] {
            contextGone = true;
            const std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->loop)
                shared->loop->quit();
        });

    for (;;) {
        // Jobs that ended are taken (also after the wait was given up), the others given up on
        // once their time ran out.
        std::vector<std::size_t> left;
        {
            const Clock::time_point now = Clock::now();
            const std::lock_guard<std::mutex> lock(shared->mutex);
            seen = shared->endings;
            std::erase_if(active, [&](std::size_t i) {
                if (shared->finished[i]) {
                    results[i] = Waited::Done;
                    return true;
                }
                if (!gaveUp && now < deadlines[i])
                    return false;
                shared->abandoned[i] = 1;
                results[i] = gaveUp ? Waited::GaveUp : Waited::TimedOut;
                left.push_back(i);
                return true;
            });
        }
        if (hooks.abandoned)
            for (const std::size_t i : left)
                hooks.abandoned(i);

        while (!gaveUp && active.size() < most && next < n) {
            const std::size_t i = next++;
            if (hooks.begin && !hooks.begin(i))
                continue;
            if (!startThread(shared, i, std::move(jobs[i]), std::move(discards[i])))
                continue;
            deadlines[i] = Clock::now() + limit;
            active.push_back(i);
        }
        if (active.empty()) {
            if (gaveUp || next >= n)
                break;
            continue;
        }

        Clock::time_point earliest = deadlines[active.front()];
        for (const std::size_t i : active)
            earliest = std::min(earliest, deadlines[i]);

        if (!QCoreApplication::instance()) {
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->ended.wait_until(lock, earliest, [&] { return shared->endings != seen; });
            continue;
        }

        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.setTimerType(Qt::PreciseTimer);
        bool timedOut = false;
        QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        bool waited = false;
        {
            const std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->endings == seen && !contextGone) {
                shared->loop = &loop;
                waited = true;
            }
        }
        if (waited) {
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(earliest - Clock::now()).count();
            deadline.start(int(std::clamp<qint64>(ms, 1, std::numeric_limits<int>::max())));
            loop.exec();   // returns at once when the application is quitting
        }
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->loop = nullptr;
        // Neither an ending nor the time: the window went away or the application quits.
        if (contextGone || (waited && !timedOut && shared->endings == seen))
            gaveUp = true;
    }
    for (std::size_t i = next; i < n; ++i)
        results[i] = Waited::GaveUp;
    return results;
}

} // namespace

Waited runOffThread(std::function<void()> job, int timeoutMs, const QObject *context,
                    std::function<void()> discard)
{
    std::vector<std::function<void()>> jobs, discards;
    jobs.push_back(std::move(job));
    discards.push_back(std::move(discard));
    return runSideBySide(std::move(jobs), std::move(discards), 1, timeoutMs, context).front();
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

std::vector<Waited> ShareCalls::runJobs(std::vector<Job> jobs, int parallel, int timeoutMs, const QObject *context,
                                        const std::function<void(std::size_t)> &started)
{
    std::vector<std::function<void()>> work, discards;
    std::vector<Running> running;
    for (Job &job : jobs) {
        const Running flag = std::make_shared<std::atomic<bool>>(true);
        running.push_back(flag);
        work.push_back([flag, job = std::move(job.job)] {
            struct Ended {
                const Running &flag;
                ~Ended() { flag->store(false); }
            } ended{flag};
            job();
        });
        discards.push_back(std::move(job.discard));
    }
    Hooks hooks;
    hooks.begin = [&](std::size_t i) {
        const QString &share = jobs[i].share;
        if (busy(share))
            return false;
        m_abandoned.remove(share);
        if (started)
            started(i);
        return true;
    };
    hooks.abandoned = [&](std::size_t i) { m_abandoned.insert(jobs[i].share, running[i]); };
    return runSideBySide(std::move(work), std::move(discards), parallel, timeoutMs, context, hooks);
}

} // namespace vx
