#pragma once
// The life of a window whose handlers wait and serve events meanwhile (a database lock, the
// accounts program, a printer, a modal notice). A window deleted on close (Qt::WA_DeleteOnClose,
// on it or on its MDI sub-window) that is closed while such a handler runs is hidden at once
// and deleted once the last of its running handlers has returned, at the next turn of the
// event loop. A closed window never opens again (the menu makes a new one), and a handler
// that still reaches it (a click queued before the close) does nothing.
//
//   void frmX::cmdSave_Click()
//   {
//       const WindowLife::Running running(m_life);
//       ...wait...   // may close the window; its members stay valid until the handler returns
//   }
//   void frmX::closeEvent(QCloseEvent *e) { QWidget::closeEvent(e); if (e->isAccepted()) m_life.closed(); }
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace pawn {

class WindowLife {
public:
    explicit WindowLife(QWidget *window) : m_window(window) {}
    ~WindowLife();
    WindowLife(const WindowLife &) = delete;
    WindowLife &operator=(const WindowLife &) = delete;

    // From the window's closeEvent once the close is accepted. Ends the waits given
    // closeContext(); while a handler runs, the deletion on close waits for it.
    void closed();
    bool isClosed() const { return m_closed; }

    // An object that lives until the window closes: a wait given it as its context ends when
    // the window closes. Null once closed.
    const QObject *closeContext();

    class Running {
    public:
        explicit Running(WindowLife &life) : m_life(life) { ++m_life.m_running; }
        ~Running();
        Running(const Running &) = delete;
        Running &operator=(const Running &) = delete;

    private:
        WindowLife &m_life;
    };

private:
    void release();
    QWidget *m_window;
    int m_running = 0;
    bool m_closed = false;
    QObject *m_context = nullptr;
    QList<QPointer<QWidget>> m_deleteLater;   // its delete on close, taken over from Qt
};

} // namespace pawn
