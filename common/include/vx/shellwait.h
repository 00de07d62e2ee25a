#pragma once
#include <QString>
#include <functional>
#include <vx/process.h>

namespace vx {

// Starts the command line and returns when the program has ended, serving window events
// every 200 ms meanwhile. A program that cannot be started is reported in a message
// naming it, and false is returned so that the caller abandons its operation.
// The events served may close and delete the caller's own window: a caller that goes on
// with a window afterwards holds it in a QPointer and checks it first. When stopWaiting
// (asked at every poll) says so, the wait ends at once and the program runs on by itself.
// `started` gets the program's process id once it runs.
bool ShellAndWait(const QString &commandLine, process::WindowStyle style,
                  const std::function<bool()> &stopWaiting = {},
                  const std::function<void(qint64 processId)> &started = {});

} // namespace vx
