#pragma once
// An order screen's work on the kitchen folder (KdsPath: the kitchen database and the exchange
// folders), run off the window's thread with the share's time-out, and the screen's status
// strip that names a folder that did not answer until it answers again. Both order screens
// (frmDisplay, Form2) hold one.
#include "kdsstate.h"

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vx/database.h>
#include <vx/offthread.h>

namespace kds {

class KitchenCalls {
public:
    KitchenCalls(KdsState &s, QWidget &window) : m_state(s), m_window(&window) {}
    KitchenCalls(const KitchenCalls &) = delete;
    KitchenCalls &operator=(const KitchenCalls &) = delete;

    // The status strip lblStatus on the window, hidden, placed just above the button bar `bar`
    // over the window's full width (placeStrip, on every resize).
    QLabel *buildStrip(QWidget &bar);
    void placeStrip();
    // Names a folder that did not answer in the strip (once: the same text until it answers).
    void noteStall(const QString &what);
    void clearStall();

    // Whether a call of the window waits for its job.
    bool waiting() const { return m_waits > 0; }

    // Runs job on KdsPath's share off the window's thread (vx::ShareCalls, the share's
    // time-out), serving the window's events meanwhile. job must own what it touches and
    // resolve every path below KdsPath itself (resolving lists the share's folders). Nothing
    // when it timed out (named in the strip) or the window went away while waiting: the caller
    // then returns at once, touching nothing of the window.
    template <class T>
    std::optional<T> run(std::function<T()> job)
    {
        const QPointer<QWidget> alive(m_window);
        KdsState &s = m_state;
        ++m_waits;
        vx::OffThreadResult<T> done = s.Shares.run<T>(s.KdsPath, std::move(job), KdsState::ShareTimeoutMs, m_window);
        if (!alive)
            return std::nullopt;   // this object went with its window
        --m_waits;
        if (done.waited == vx::Waited::TimedOut) {
            noteStall(s.KdsPath);
            return std::nullopt;
        }
        if (!done.done())
            return std::nullopt;
        clearStall();
        return std::move(done.value);
    }

    // Runs work on a connection of its own to the kitchen database, as run() runs a job (work
    // touches no window). The description of the database error work met, empty when none;
    // nothing as with run(). A wait given up refuses every commit work reaches later, so a
    // write that timed out is never stored. A database that cannot be opened ends the program
    // (ConnectionFailed).
    std::optional<QString> onDatabase(std::function<void(vx::db::Connection &)> work);

private:
    KdsState &m_state;
    QWidget *m_window;
    QWidget *m_bar = nullptr;
    QLabel *m_strip = nullptr;
    int m_waits = 0;
};

} // namespace kds
