#include <vx/shellwait.h>

#include <vx/messages.h>

namespace vx {

// Runs the command line through process::runAndWait, polling every 200 ms. If the program cannot
// be started, it shows a warning naming the command line and the error.
bool ShellAndWait(const QString &commandLine, process::WindowStyle style,
                  const std::function<bool()> &stopWaiting,
                  const std::function<void(qint64 processId)> &started)
{
    const process::Result r = process::runAndWait(commandLine, style, 200, stopWaiting, started);
    if (!r.started) {
        MessageService::msgBox(QStringLiteral("The program could not be started: ") + commandLine
                                   + QStringLiteral("\r\n") + r.error,
                               MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    }
    // Returns true whenever the program started, including a wait cut short by stopWaiting.
    return true;
}

} // namespace vx
