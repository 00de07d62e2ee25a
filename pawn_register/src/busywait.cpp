#include "busywait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace pawn {

void NoEngineWait(vx::db::Connection &db)
{
    db.query(QStringLiteral("PRAGMA busy_timeout = 0"));
}

void WhileBusy(const std::function<void()> &step)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            step();
            return;
        } catch (const vx::db::Error &e) {
            if (!e.isBusy() || waited.elapsed() >= vx::db::Connection::BusyTimeoutMs)
                throw;
        }
        // User input waits, so nothing changes under the step's caller.
        QEventLoop pause;
        QTimer::singleShot(50, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

} // namespace pawn
