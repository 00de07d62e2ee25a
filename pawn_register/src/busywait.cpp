#include "busywait.h"

#include <QEventLoop>
#include <exception>
#include <vx/offthread.h>

namespace pawn {

void WhileBusy(const std::function<void()> &step)
{
    std::exception_ptr failure;
    // One try; true once it needs no other (it succeeded, or failed but not on a lock). It
    // runs inside the wait's event loop, so nothing is let out of it.
    const auto tried = [&] {
        try {
            step();
            failure = nullptr;
            return true;
        } catch (const vx::db::Error &e) {
            failure = std::current_exception();
            return !e.isBusy();
        } catch (...) {
            failure = std::current_exception();
            return true;
        }
    };
    vx::serveEventsUntil(tried, vx::db::Connection::BusyTimeoutMs, nullptr, 50, QEventLoop::ExcludeUserInputEvents);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace pawn
