#pragma once
// The stalled share of the end-to-end test (interpose.cpp).
#include <atomic>

// The folder whose paths block; null: nothing blocks.
extern std::atomic<const char *> stalledFolder;
// Calls that blocked so far.
extern std::atomic<int> stalledCalls;
