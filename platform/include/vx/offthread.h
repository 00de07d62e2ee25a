#pragma once
// Running a read that may block (a file on a share that stopped answering, a peer that never
// writes) on a thread of its own, while the window's thread waits for it with a time-out and
// goes on serving events, so that no window freezes and "Exit" is handled at once.
#include <QEventLoop>
#include <QHash>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace vx {

enum class Waited {
    Done,       // the job ended within the time
    TimedOut,   // the time ran out first
    GaveUp,     // the application is quitting, or the context object went away
};

// Runs `job` on a thread of its own and waits at most timeoutMs for it, serving the
// application's events meanwhile (without an application object it only waits). The wait
// ends early, as GaveUp, when the application quits or `context` (when given) is destroyed.
// Unless the result is Done the thread is left to end on its own, whenever the blocked call
// returns: `job` must own what it touches (captured by value or shared), and `discard`, when
// given, runs on that thread after `job` to tidy up what nobody will take (a temporary
// file). With Done, everything `job` wrote is visible to the caller.
Waited runOffThread(std::function<void()> job, int timeoutMs, const QObject *context = nullptr,
                    std::function<void()> discard = {});

// Waits on the calling thread until done() returns true, asking it every pollMs and serving
// the application's events meanwhile (without an application object it only sleeps between
// the asks). Done when done() said so, TimedOut after timeoutMs (never, when timeoutMs < 0),
// GaveUp when the application is quitting or `context` (when given) is destroyed. done() is
// asked once before any wait, and once more before TimedOut is given. `flags` choose the
// events served: with QEventLoop::ExcludeUserInputEvents clicks and keys wait until the
// wait is over, so that no second click runs in the middle of the work that waits. Every
// wait of this kind ("wait while serving events") goes through here.
//
//   if (vx::serveEventsUntil([&] { return proc.state() == QProcess::NotRunning; }, -1, this, 200)
//       == vx::Waited::GaveUp) return;
Waited serveEventsUntil(std::function<bool()> done, int timeoutMs, const QObject *context = nullptr,
                        int pollMs = 20, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

template <class T>
struct OffThreadResult {
    Waited waited = Waited::TimedOut;
    T value{};   // the job's result when waited is Done, else T{}
    bool done() const { return waited == Waited::Done; }
};

// runOffThread for a job with a result; `discard` gets the result nobody took.
template <class T>
OffThreadResult<T> readOffThread(std::function<T()> job, int timeoutMs,
                                 const QObject *context = nullptr,
                                 std::function<void(T &)> discard = {})
{
    auto slot = std::make_shared<T>();
    OffThreadResult<T> result;
    result.waited = runOffThread([slot, job = std::move(job)] { *slot = job(); }, timeoutMs, context,
                                 [slot, discard = std::move(discard)] {
                                     if (discard)
                                         discard(*slot);
                                 });
    if (result.done())
        result.value = std::move(*slot);
    return result;
}

// Calls to shares (folders on other machines) that may stop answering, each run as
// readOffThread runs it. A share whose call was not waited for to its end counts as not
// answering, without a new call, until that call has returned: stalled calls never pile up.
class ShareCalls {
public:
    // Runs `job` for the share, as readOffThread does; TimedOut at once, without running it,
    // while an earlier call of the share that was not waited for still runs.
    template <class T>
    OffThreadResult<T> run(const QString &share, std::function<T()> job, int timeoutMs,
                           const QObject *context = nullptr, std::function<void(T &)> discard = {});
    // Whether a call of the share that was not waited for still runs.
    bool busy(const QString &share) const;

private:
    using Running = std::shared_ptr<std::atomic<bool>>;   // true until the call returns
    Running start(const QString &share);
    QHash<QString, Running> m_abandoned;
};

template <class T>
OffThreadResult<T> ShareCalls::run(const QString &share, std::function<T()> job, int timeoutMs,
                                   const QObject *context, std::function<void(T &)> discard)
{
    const Running running = start(share);
    if (!running)
        return {};
    OffThreadResult<T> r = readOffThread<T>(
        [job = std::move(job), running] {
            struct Ended {
                const Running &flag;
                ~Ended() { flag->store(false); }
            } ended{running};
            return job();
        },
        timeoutMs, context, std::move(discard));
    if (!r.done())
        m_abandoned.insert(share, running);
    return r;
}

} // namespace vx
