/*
 * Keeps the program-wide state and holds back the deletion of windows closed while events are
 * handled. handler() wraps each callback in a Handling guard that counts running handlers.
 * release() deletes a window through deleteLater when no handler runs, else queues it, and the
 * outermost guard's destructor posts the queue for deletion. The path helpers join fixed parts
 * onto AppDir or a given KdsPath.
 */
#include "kdsstate.h"

#include <vx/paths.h>

namespace kds {

KdsState::KdsState() : AppDir(vx::paths::appDir()) {}

KdsState::~KdsState()
{
    // A QPointer reads null once its widget is gone, so a released window already deleted, or one
    // both released and still named below, is deleted at most once.
    for (const QPointer<QWidget> &w : m_released)
        delete w.data();
    for (QPointer<QWidget> *w : {&frmSplash, &frmDisplay, &frmDispatch, &frmPrint, &frmOldOrders,
                                 &frmLargeScreen, &frmSetup})
        delete w->data();
}

KdsState::Handling::~Handling()
{
    // Nested handlers only count down; the queue is posted when the count comes back to 0.
    if (--m_state.m_handlers > 0)
        return;
    // Posted from the outermost handler: deleted once control is back in the event loop.
    std::vector<QPointer<QWidget>> released;
    released.swap(m_state.m_released);
    for (const QPointer<QWidget> &w : released)
        if (w)
            w->deleteLater();
}

std::function<void()> KdsState::handler(std::function<void()> f)
{
    return [this, f = std::move(f)] {
        const Handling running(*this);
        f();
    };
}

void KdsState::release(QWidget *window)
{
    if (!window)
        return;
    if (m_handlers == 0)
        window->deleteLater();
    else
        m_released.emplace_back(window);
}

QString KdsState::iniFile() const { return vx::paths::join(AppDir, QStringLiteral("\\KDS.INI")); }
QString KdsState::posconfigFile() const
{
    return vx::paths::join(AppDir, QStringLiteral("\\Posdata\\Posconfig.ini"));
}
QString KdsState::ordersFolder() const { return ordersFolderOf(KdsPath); }
QString KdsState::resultFolder() const { return resultFolderOf(KdsPath); }
QString KdsState::databaseFile() const { return databaseFileOf(KdsPath); }
QString KdsState::ordersFolderOf(const QString &kdsPath)
{
    return vx::paths::join(kdsPath, QStringLiteral("\\KDSOrders"));
}
QString KdsState::resultFolderOf(const QString &kdsPath)
{
    return vx::paths::join(kdsPath, QStringLiteral("\\KDSResult"));
}
QString KdsState::databaseFileOf(const QString &kdsPath)
{
    return vx::paths::join(kdsPath, QStringLiteral("\\Posdata\\KDS.mdb"));
}

} // namespace kds
