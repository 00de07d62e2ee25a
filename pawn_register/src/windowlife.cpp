#include "windowlife.h"

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QTimer>

namespace pawn {

WindowLife::~WindowLife()
{
    delete m_context;
}

void WindowLife::closed()
{
    if (m_closed)
        return;
    m_closed = true;
    delete m_context;
    m_context = nullptr;
    // Taken over from Qt: the sub-window's close asks the window first, so both flags are
    // still to be acted on.
    QList<QWidget *> owners{m_window};
    if (auto *sub = qobject_cast<QMdiSubWindow *>(m_window->parentWidget()))
        owners.prepend(sub);
    for (QWidget *w : owners) {
        if (w->testAttribute(Qt::WA_DeleteOnClose)) {
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            m_deleteLater.append(w);
        }
    }
    if (m_running == 0)
        release();
}

const QObject *WindowLife::closeContext()
{
    if (!m_context && !m_closed)
        m_context = new QObject;
    return m_context;
}

WindowLife::Running::~Running()
{
    if (--m_life.m_running == 0 && m_life.m_closed)
        m_life.release();
}

void WindowLife::release()
{
    if (m_deleteLater.isEmpty())
        return;
    // At the next turn of whichever event loop runs (a deferred delete would wait for the
    // loop it was asked in); the window holds this object, so it is looked at only while the
    // window lives.
    QTimer::singleShot(0, qApp, [this, window = QPointer<QWidget>(m_window)] {
        if (!window || m_running > 0)
            return;   // gone already, or a handler began meanwhile: its end releases again
        // The outermost one; deleting a sub-window deletes the window in it.
        const QList<QPointer<QWidget>> owners = std::exchange(m_deleteLater, {});
        for (const QPointer<QWidget> &w : owners) {
            if (w) {
                delete w.data();
                return;
            }
        }
    });
}

} // namespace pawn
