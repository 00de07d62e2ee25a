#pragma once
// The life of a dashboard window that is deleted once it is closed. Handlers that serve
// events (waits off the window's thread, the progress window's paint) may see their window
// closed meanwhile; the window is then deleted only when the last such handler has ended,
// never under it. A closed window is never shown again: whoever shows it next makes a new one.
//
//   void frmFin::closeEvent(QCloseEvent *e) { QWidget::closeEvent(e); life.closed(); }
//   bool frmFin::cmdExcel_Click() {
//       const WindowLife::Handler running(life);
//       ... wait with life.openContext() as the context ...
//       if (life.isClosed()) return false;
//   }
#include <QObject>
#include <QPointer>
#include <memory>

class QWidget;

namespace dash {

class WindowLife {
public:
    // deleteWhenClosed: whether closing deletes the window (a window on the stack is not).
    explicit WindowLife(QWidget *window, bool deleteWhenClosed = true);
    ~WindowLife();
    WindowLife(const WindowLife &) = delete;
    WindowLife &operator=(const WindowLife &) = delete;

    // Called from the window's closeEvent once the close is accepted: the window is deleted
    // later, when no handler runs (at once when none does). Further calls do nothing.
    void closed();
    bool isClosed() const { return m_closed; }
    void setDeleteWhenClosed(bool on) { m_deleteWhenClosed = on; }

    // An object that lives while the window is open, for a wait that gives up when the
    // window is closed (vx::readOffThread's context).
    const QObject *openContext() const { return m_open.get(); }

    // Marks a handler of the window as running for its lifetime.
    class Handler {
    public:
        explicit Handler(WindowLife &life);
        ~Handler();
        Handler(const Handler &) = delete;
        Handler &operator=(const Handler &) = delete;

    private:
        WindowLife &m_life;
    };

private:
    QWidget *m_window;
    std::unique_ptr<QObject> m_open;
    int m_running = 0;
    bool m_closed = false;
    bool m_deleteWhenClosed;
};

} // namespace dash
