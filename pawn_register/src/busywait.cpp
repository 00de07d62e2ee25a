#include "busywait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace pawn {

bool IsBusy(const QString &description)
{
    return description.contains(QStringLiteral("database is locked"), Qt::CaseInsensitive)
           || description.contains(QStringLiteral("database is busy"), Qt::CaseInsensitive)
           || description.contains(QStringLiteral("database table is locked"), Qt::CaseInsensitive);
}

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
            if (!IsBusy(e.description()) || waited.elapsed() >= vx::db::Connection::BusyTimeoutMs)
                throw;
        }
        // User input waits, so nothing changes under the step's caller.
        QEventLoop pause;
        QTimer::singleShot(50, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

} // namespace pawn
