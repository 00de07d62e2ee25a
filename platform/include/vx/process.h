#pragma once
// Starting outside programs. A command line is split like a Windows command line
// (double quotes group, no other escaping).
#include <QString>
#include <QStringList>
#include <functional>

namespace vx::process {

// Window styles of the Windows shell; on Linux they are only hints.
enum class WindowStyle { Hide = 0, NormalFocus = 1, MinimizedFocus = 2, MaximizedFocus = 3,
                         NormalNoFocus = 4, MinimizedNoFocus = 6 };

QStringList splitCommandLine(const QString &commandLine);

struct Result {
    bool started = false;
    bool stillRunning = false;   // the wait was given up while the program ran on
    int exitCode = -1;
    QString error;   // why it did not start
};

// Starts the command line and waits for it to end, polling every pollMs while the
// application's events are served. A relative program name is looked for in the
// program folder first, then on PATH; a name ending in ".exe" is also looked for without
// it. A name with a folder part is resolved as a path (vx::paths). The program's output
// goes to ours; its standard input is empty. A program that ends by a signal gives
// exitCode -1 and an error text. When stopWaiting (asked at every poll) says so, or the
// application is quitting, the wait ends at once and the program runs on to its own end
// (stillRunning). The wait is vx::serveEventsUntil's.
Result runAndWait(const QString &commandLine, WindowStyle style, int pollMs = 200,
                  const std::function<bool()> &stopWaiting = {});

// Opens a folder or file with the desktop's default handler (no wait).
bool shellOpen(const QString &path);

} // namespace vx::process
