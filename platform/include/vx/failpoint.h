#pragma once
// Named failpoints: places in a hand-off (a file claimed, a transaction committed, a file
// removed) where tests end the real executable at once, as a power cut or kill -9 would.
// VELTRIX_FAILPOINT names the point to fire, "name" or "name:N" for its N-th passing
// (counted from 1); several may be given, separated by commas. At the named point the
// process writes "FAILPOINT name" to standard error and kills itself with SIGKILL: no
// destructor, flush or exit handler runs. Without the variable a failpoint does nothing.
namespace vx {

void failpoint(const char *name);

// Whether `setting` (the variable's value) fires `name` at its `passing`-th passing.
bool failpointFires(const char *setting, const char *name, int passing);

} // namespace vx
