#include "vx/windowlife.h"

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace vx {

WindowLife::WindowLife(QWidget *window, bool deleteWhenClosed)
    : m_window(window), m_open(std::make_unique<QObject>()), m_deleteWhenClosed(deleteWhenClosed)
{
}

WindowLife::~WindowLife() = default;

void WindowLife::closed()
{
    if (m_closed)
        return;
    m_closed = true;
    m_open.reset();
    // A sub-window's close asks the window first, so both flags are still to be acted on.
    QList<QWidget *> owners{m_window};
    if (auto *sub = qobject_cast<QMdiSubWindow *>(m_window->parentWidget()))
        owners.prepend(sub);
    for (QWidget *w : owners) {
        if (w->testAttribute(Qt::WA_DeleteOnClose)) {
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            m_deleteOnClose.append(w);
        }
    }
    if (m_running == 0)
        release();
}

WindowLife::Handler::~Handler()
{
    if (--m_life.m_running == 0 && m_life.m_closed)
        m_life.release();
}

void WindowLife::release()
{
    if (m_deleteOnClose.isEmpty()) {
        if (m_deleteWhenClosed)
            m_window->deleteLater();
        return;
    }
    // A deferred delete would wait for the loop it was asked in. The window holds this
    // object, so it is looked at only while the window lives.
    QTimer::singleShot(0, qApp, [this, window = QPointer<QWidget>(m_window)] {
        if (!window || m_running > 0)
            return;   // gone already, or a handler began meanwhile: its end releases again
        // Deleting a sub-window deletes the window in it.
        const QList<QPointer<QWidget>> owners = std::exchange(m_deleteOnClose, {});
        for (const QPointer<QWidget> &w : owners) {
            if (w) {
                delete w.data();
                return;
            }
        }
    });
}

} // namespace vx
