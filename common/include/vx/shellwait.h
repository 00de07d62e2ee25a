#pragma once
#include <QString>
#include <vx/process.h>

namespace vx {

// Starts the command line and returns when the program has ended, serving window events
// every 200 ms meanwhile. A program that cannot be started is reported in a message
// naming it, and false is returned so that the caller abandons its operation.
bool ShellAndWait(const QString &commandLine, process::WindowStyle style);

} // namespace vx
