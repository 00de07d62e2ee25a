#pragma once
// Ending the program at once. Tests install a handler (for example one that throws
// vx::ProgramEnded) to see "the program would end here".
#include <functional>
#include <stdexcept>

namespace vx {

struct ProgramEnded : std::runtime_error {
    explicit ProgramEnded(int c) : std::runtime_error("program ended"), code(c) {}
    int code;
};

// Exit codes of the suite: 0 when the user ends the program, 1 when the program ends
// because it cannot go on (a missing file or setting, a database it cannot read).
enum ExitCode { ExitNormal = 0, ExitFatal = 1 };

class ProgramExit {
public:
    using Handler = std::function<void(int code)>;
    // Ends the program with the code. The default flushes output and calls std::exit.
    // If a handler returns, endProgram throws vx::ProgramEnded(code): it never returns.
    [[noreturn]] static void endProgram(int code = 0);
    static void setHandler(Handler h);   // empty restores the default
};

} // namespace vx
