#pragma once
// The program's start and run, for main.cpp.

namespace bridge {

// Takes the program folder's lock, settles the outcome the POS reads before anything can fail
// (the window system, the lock), then runs the payment window. Returns the exit code.
int RunBridge(int &argc, char **argv);

} // namespace bridge
