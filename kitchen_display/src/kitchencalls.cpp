// The order screens' calls on the kitchen folder and their status strip.
#include "kitchencalls.h"

#include "module1.h"

#include <atomic>
#include <memory>
#include <vx/colour.h>
#include <vx/dbconnect.h>
#include <vx/twips.h>

namespace kds {

QLabel *KitchenCalls::buildStrip(QWidget &bar)
{
    // Kept for placeStrip, which does nothing until buildStrip has run.
    m_bar = &bar;
    // Parented to the window, which thus owns the strip.
    m_strip = new QLabel(m_window);
    m_strip->setObjectName(QStringLiteral("lblStatus"));
    m_strip->setAutoFillBackground(true);
    vx::setBackColour(m_strip, vx::RGB(255, 255, 0));
    m_strip->hide();
    return m_strip;
}

void KitchenCalls::placeStrip()
{
    // The strip is twips(300) high, with its bottom edge on the bar's top edge.
    if (m_strip && m_bar)
        m_strip->setGeometry(0, m_bar->y() - vx::twips(300), m_window->width(), vx::twips(300));
}

void KitchenCalls::noteStall(const QString &what)
{
    if (!m_strip)
        return;
    // With ShareTimeoutMs at 10000 the text says 10 s.
    m_strip->setText(QStringLiteral("The kitchen folder %1 did not answer within %2 s; it is tried again.")
                         .arg(what)
                         .arg(KdsState::ShareTimeoutMs / 1000));
    placeStrip();
    m_strip->show();
    m_strip->raise();
}

void KitchenCalls::clearStall()
{
    if (!m_strip)
        return;
    m_strip->clear();
    m_strip->hide();
}

std::optional<QString> KitchenCalls::onDatabase(std::function<void(vx::db::Connection &)> work)
{
    struct Done {
        std::optional<QString> noDatabase;
        QString error;
    };
    // Set once the wait is given up: a commit the work reaches after that is not made.
    const auto givenUp = std::make_shared<std::atomic<bool>>(false);
    KdsState &s = m_state;
    // The job copies KdsPath and touches no state, since it may go on after the wait is given up.
    const std::optional<Done> done = run<Done>([kdsPath = s.KdsPath, givenUp, work = std::move(work)] {
        Done d;
        vx::db::Connection c;
        c.setCommitGate([givenUp] { return !givenUp->load(); });
        try {
            c.open(vx::JetConnectionText(KdsState::databaseFileOf(kdsPath)));   // resolving it lists the share's folders
        } catch (const vx::db::Error &e) {
            // An open failure is kept apart from work's errors and ends the program back on the
            // window's thread.
            d.noDatabase = e.description();
            return d;
        }
        try {
            work(c);
        } catch (const vx::db::Error &e) {
            d.error = e.description();
        }
        return d;
    });
    if (!done) {
        // Reached on a time-out or when the window went away: any commit the still running work
        // reaches is refused from here on.
        givenUp->store(true);
        return std::nullopt;
    }
    if (done->noDatabase)
        ConnectionFailed(s, *done->noDatabase);
    return done->error;
}

} // namespace kds
