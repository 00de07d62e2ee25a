#include "vx/programexit.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace vx {

namespace {
ProgramExit::Handler &handler()
{
    static ProgramExit::Handler h;
    return h;
}
} // namespace

void ProgramExit::endProgram(int code)
{
    if (const Handler h = handler()) {
        h(code);
        // A handler that returns must not let the caller go on past "end".
        throw ProgramEnded(code);
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(code);
}

void ProgramExit::setHandler(Handler h)
{
    handler() = std::move(h);
}

} // namespace vx
