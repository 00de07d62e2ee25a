#pragma once
// The life of a window whose handlers wait and serve events meanwhile (a database lock, a
// share, a printer, a modal notice). A window closed while such a handler runs is deleted
// only after the last of its running handlers has returned, never under one. A closed window
// never opens again (whoever shows it next makes a new one), and a handler that still
// reaches it (a click queued before the close) does nothing.
//
// What closing deletes:
// - Qt's delete on close (Qt::WA_DeleteOnClose on the window or on its MDI sub-window) is
//   taken over: the outermost of them is deleted at the next turn of whichever event loop
//   runs, so a window closed while a nested loop runs goes in that loop.
// - deleteWhenClosed (for a window not deleted on close by Qt; off for one on the stack):
//   the window is deleted by deleteLater, once control is back in the loop it was closed in,
//   so whoever closed it may still use it until then.
//
//   void frmX::cmdSave_Click()
//   {
//       const vx::WindowLife::Handler running(m_life);
//       if (m_life.isClosed())
//           return;
//       ...wait with m_life.openContext() as its context...   // may close the window
//       if (m_life.isClosed())
//           return;   // members stay valid until the handler returns
//   }
//   void frmX::closeEvent(QCloseEvent *e) { QWidget::closeEvent(e); if (e->isAccepted()) m_life.closed(); }
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

class QWidget;

namespace vx {

class WindowLife {
public:
    explicit WindowLife(QWidget *window, bool deleteWhenClosed = false);
    ~WindowLife();
    WindowLife(const WindowLife &) = delete;
    WindowLife &operator=(const WindowLife &) = delete;

    // From the window's closeEvent once the close is accepted. Ends the waits given
    // openContext(); the deletion on close waits for the running handlers. Further calls do
    // nothing.
    void closed();
    bool isClosed() const { return m_closed; }
    void setDeleteWhenClosed(bool on) { m_deleteWhenClosed = on; }

    // An object that lives while the window is open: a wait given it as its context gives up
    // when the window closes. Null once closed.
    const QObject *openContext() const { return m_open.get(); }

    // Marks a handler of the window as running for its lifetime.
    class Handler {
    public:
        explicit Handler(WindowLife &life) : m_life(life) { ++m_life.m_running; }
        ~Handler();
        Handler(const Handler &) = delete;
        Handler &operator=(const Handler &) = delete;

    private:
        WindowLife &m_life;
    };

private:
    void release();

    QWidget *m_window;
    std::unique_ptr<QObject> m_open;
    int m_running = 0;
    bool m_closed = false;
    bool m_deleteWhenClosed;
    QList<QPointer<QWidget>> m_deleteOnClose;   // taken over from Qt, outermost first
};

} // namespace vx
