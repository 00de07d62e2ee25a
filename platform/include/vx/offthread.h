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
#include <vector>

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
    template <class T>
    struct Call {
        QString share;
        std::function<T()> job;
    };

    // Runs `job` for the share, as readOffThread does; TimedOut at once, without running it,
    // while an earlier call of the share that was not waited for still runs.
    template <class T>
    OffThreadResult<T> run(const QString &share, std::function<T()> job, int timeoutMs,
                           const QObject *context = nullptr, std::function<void(T &)> discard = {});
    // Runs the calls side by side, at most `parallel` at once, started in their order, each as
    // run() runs one: timeoutMs counts from its start, and a share still busy with a call that
    // was not waited for (also one of these calls that timed out) gives TimedOut at once.
    // started(i), when given, runs on this thread as calls[i] starts. When the application
    // quits or `context` goes away, the calls still running and those not started give GaveUp.
    // The results stand in the order of the calls.
    template <class T>
    std::vector<OffThreadResult<T>> runEach(const std::vector<Call<T>> &calls, int parallel, int timeoutMs,
                                            const QObject *context = nullptr,
                                            std::function<void(T &)> discard = {},
                                            const std::function<void(std::size_t)> &started = {});
    // Whether a call of the share that was not waited for still runs.
    bool busy(const QString &share) const;

private:
    struct Job {
        QString share;
        std::function<void()> job;
        std::function<void()> discard;
    };
    std::vector<Waited> runJobs(std::vector<Job> jobs, int parallel, int timeoutMs, const QObject *context,
                                const std::function<void(std::size_t)> &started);
    using Running = std::shared_ptr<std::atomic<bool>>;   // true until the call returns
    QHash<QString, Running> m_abandoned;
};

template <class T>
OffThreadResult<T> ShareCalls::run(const QString &share, std::function<T()> job, int timeoutMs,
                                   const QObject *context, std::function<void(T &)> discard)
{
    std::vector<OffThreadResult<T>> results =
        runEach<T>({Call<T>{share, std::move(job)}}, 1, timeoutMs, context, std::move(discard));
    return std::move(results.front());
}

template <class T>
std::vector<OffThreadResult<T>> ShareCalls::runEach(const std::vector<Call<T>> &calls, int parallel, int timeoutMs,
                                                    const QObject *context, std::function<void(T &)> discard,
                                                    const std::function<void(std::size_t)> &started)
{
    std::vector<std::shared_ptr<T>> values;
    std::vector<Job> jobs;
    values.reserve(calls.size());
    jobs.reserve(calls.size());
    for (const Call<T> &call : calls) {
        auto slot = std::make_shared<T>();
        values.push_back(slot);
        jobs.push_back({call.share, [slot, job = call.job] { *slot = job(); }, [slot, discard] {
                            if (discard)
                                discard(*slot);
                        }});
    }
    const std::vector<Waited> waited = runJobs(std::move(jobs), parallel, timeoutMs, context, started);
    std::vector<OffThreadResult<T>> results(calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        results[i].waited = waited[i];
        if (results[i].done())
            results[i].value = std::move(*values[i]);
    }
    return results;
}

} // namespace vx
