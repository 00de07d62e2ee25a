// The stalled share of the end-to-end test: while stalledFolder names a folder, every call
// that opens, lists or looks up a path at or below it blocks for good, as on a network share
// whose server stopped answering. Kept apart from Qt and the system's file headers, whose
// declarations of these functions would clash with the definitions here.
#include "interpose.h"

#include <cstdarg>
#include <cstring>
#include <ctime>
#include <dlfcn.h>

// Set by the hook's startup and read by every wrapper on any thread, hence atomic; the string it
// points to must stay alive while any call may read it.
std::atomic<const char *> stalledFolder{nullptr};
// Raised before the endless sleep, so the hook sees that a read reached the stalled folder
// although that call never returns.
std::atomic<int> stalledCalls{0};

namespace {

// Prefix match on whole path components: with folder /a/st, both /a/st and /a/st/x stall but
// /a/stock does not. Paths are compared as written, so a relative path, or one given relative to a
// directory descriptor, stalls only if its spelling starts with the folder.
bool stalls(const char *path)
{
    const char *folder = stalledFolder.load();
    if (!folder || !path)
        return false;
    const std::size_t n = std::strlen(folder);
    return std::strncmp(path, folder, n) == 0 && (path[n] == '\0' || path[n] == '/');
}

void blockIfStalled(const char *path)
{
    if (!stalls(path))
        return;
    stalledCalls.fetch_add(1);
    // Never returns: the calling thread sleeps in hour-long steps for good.
    for (;;) {
        timespec hour{3600, 0};
        nanosleep(&hour, nullptr);
    }
}

// Finds the next definition of name after this library, so each wrapper can hand calls that do not
// stall on to the real function.
template <class F>
F next(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

#define VISIBLE __attribute__((visibility("default")))

extern "C" {

VISIBLE int open(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const unsigned mode = va_arg(args, unsigned);
    va_end(args);
    // Checked before the real function is even looked up, so a stalled path never reaches the file
    // system.
    blockIfStalled(path);
    // Looked up once per wrapper; the initialisation of a function-local static is thread-safe, so
    // threads opening files at once share one lookup.
    static const auto real = next<int (*)(const char *, int, ...)>("open");
    return real(path, flags, mode);
}

VISIBLE int open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const unsigned mode = va_arg(args, unsigned);
    va_end(args);
    blockIfStalled(path);
    static const auto real = next<int (*)(const char *, int, ...)>("open64");
    return real(path, flags, mode);
}

VISIBLE int openat(int dir, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const unsigned mode = va_arg(args, unsigned);
    va_end(args);
    blockIfStalled(path);
    static const auto real = next<int (*)(int, const char *, int, ...)>("openat");
    return real(dir, path, flags, mode);
}

VISIBLE int openat64(int dir, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const unsigned mode = va_arg(args, unsigned);
    va_end(args);
    blockIfStalled(path);
    static const auto real = next<int (*)(int, const char *, int, ...)>("openat64");
    return real(dir, path, flags, mode);
}

// The buffer is taken as void * and passed on unchanged, so no system header with its declarations
// of struct stat is needed.
#define STAT_LIKE(name)                                                                            \
    VISIBLE int name(const char *path, void *buffer)                                              \
    {                                                                                              \
        blockIfStalled(path);                                                                      \
        static const auto real = next<int (*)(const char *, void *)>(#name);                      \
        return real(path, buffer);                                                                 \
    }
STAT_LIKE(stat)
STAT_LIKE(stat64)
STAT_LIKE(lstat)
STAT_LIKE(lstat64)

#define FSTATAT_LIKE(name)                                                                         \
    VISIBLE int name(int dir, const char *path, void *buffer, int flags)                           \
    {                                                                                              \
        blockIfStalled(path);                                                                      \
        static const auto real = next<int (*)(int, const char *, void *, int)>(#name);            \
        return real(dir, path, buffer, flags);                                                     \
    }
FSTATAT_LIKE(fstatat)
FSTATAT_LIKE(fstatat64)

VISIBLE int statx(int dir, const char *path, int flags, unsigned mask, void *buffer)
{
    blockIfStalled(path);
    static const auto real = next<int (*)(int, const char *, int, unsigned, void *)>("statx");
    return real(dir, path, flags, mask, buffer);
}

VISIBLE int access(const char *path, int mode)
{
    blockIfStalled(path);
    static const auto real = next<int (*)(const char *, int)>("access");
    return real(path, mode);
}

// Listing a folder goes through here, so a stalled folder cannot even be listed.
VISIBLE void *opendir(const char *path)
{
    blockIfStalled(path);
    static const auto real = next<void *(*)(const char *)>("opendir");
    return real(path);
}

} // extern "C"
