/*
 * Deletes the window only once it is both closed and free of running handlers: closed() and the
 * last Handler's destructor each check the other's state, so whichever comes later calls
 * deleteLater.
 */
#include "windowlife.h"

#include <QWidget>

namespace dash {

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
    m_open.reset();   // waits for the open window give up
    if (m_running == 0 && m_deleteWhenClosed)
        m_window->deleteLater();
}

WindowLife::Handler::Handler(WindowLife &life) : m_life(life) { ++m_life.m_running; }

WindowLife::Handler::~Handler()
{
    if (--m_life.m_running == 0 && m_life.m_closed && m_life.m_deleteWhenClosed)
        m_life.m_window->deleteLater();
}

} // namespace dash
