// A share that stops answering, for end-to-end tests of a built program (vx/stalledshare.h).
// Preloaded (LD_PRELOAD) into it, this library makes every call that opens, looks up, lists,
// renames or removes a path at or below the folder VELTRIX_STALLED_SHARE block, as on a
// network share whose server stopped answering:
//   VELTRIX_STALL_AFTER  when set, calls block only once this file exists (a test or the robot
//                        makes it when the program is to lose the share);
//   VELTRIX_STALL_CALLS  when set, only these calls block (names separated by commas, such as
//                        "renameat2,link");
//   VELTRIX_STALL_MARK   when set, a line naming the call and its path is added to this file
//                        for each call that blocks (the test or the robot waits for the file);
//   VELTRIX_STALL_UNTIL  when set, the share answers again once this file exists: blocked calls
//                        go on, late, and no call blocks any more. Without it calls block for
//                        good.
//   VELTRIX_NO_FILE_EVENTS  when set, inotify_init and inotify_init1 fail (EMFILE): the program
//                        gets no file events, as for a folder that another machine writes.
// Kept apart from Qt and the system's file headers, whose declarations of these functions
// would clash with the definitions here.
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <string>

extern "C" int close(int fd);
extern "C" long write(int fd, const void *bytes, unsigned long size);

namespace {

template <class F>
F next(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

struct Settings {
    std::string folder, after, calls, mark, until;
};

std::string variable(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

const Settings &settings()
{
    static const Settings s{variable("VELTRIX_STALLED_SHARE"), variable("VELTRIX_STALL_AFTER"),
                            variable("VELTRIX_STALL_CALLS"), variable("VELTRIX_STALL_MARK"),
                            variable("VELTRIX_STALL_UNTIL")};
    return s;
}

std::atomic<bool> started{false};
std::atomic<bool> released{false};

bool exists(const std::string &file)
{
    static const auto realAccess = next<int (*)(const char *, int)>("access");
    return realAccess(file.c_str(), 0) == 0;
}

bool named(const std::string &calls, const char *call)
{
    if (calls.empty())
        return true;
    const std::string list = ',' + calls + ',';
    return list.find(',' + std::string(call) + ',') != std::string::npos;
}

bool below(const char *path, const std::string &folder)
{
    const std::size_t n = folder.size();
    return std::strncmp(path, folder.c_str(), n) == 0 && (path[n] == '\0' || path[n] == '/');
}

bool stalls(const char *call, const char *path)
{
    const Settings &s = settings();
    if (s.folder.empty() || !path || released.load() || !below(path, s.folder) || !named(s.calls, call))
        return false;
    if (!started.load() && !s.after.empty() && !exists(s.after))
        return false;
    started = true;
    return true;
}

void blockIfStalled(const char *call, const char *path)
{
    if (!stalls(call, path))
        return;
    const Settings &s = settings();
    if (!s.mark.empty()) {
        static const auto realOpen = next<int (*)(const char *, int, ...)>("open");
        const int fd = realOpen(s.mark.c_str(), 01 | 0100 | 02000, 0644);   // O_WRONLY | O_CREAT | O_APPEND
        if (fd >= 0) {
            const std::string line = std::string(call) + ' ' + path + '\n';
            if (write(fd, line.data(), line.size()) < 0) {
                // The test sees the missing line.
            }
            close(fd);
        }
    }
    while (!released.load()) {
        if (!s.until.empty() && exists(s.until)) {
            released = true;
            break;
        }
        timespec pause{0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

void blockIfEitherStalled(const char *call, const char *from, const char *to)
{
    blockIfStalled(call, from);
    blockIfStalled(call, to);
}

} // namespace

#define VISIBLE __attribute__((visibility("default")))

extern "C" {

// The mode argument of an open call whose last named argument is `last`.
#define MODE_AFTER(last)                                                                           \
    va_list args;                                                                                  \
    va_start(args, last);                                                                          \
    const unsigned mode = va_arg(args, unsigned);                                                  \
    va_end(args)

#define OPEN_LIKE(name)                                                                            \
    VISIBLE int name(const char *path, int flags, ...)                                             \
    {                                                                                              \
        MODE_AFTER(flags);                                                                         \
        blockIfStalled(#name, path);                                                               \
        static const auto real = next<int (*)(const char *, int, ...)>(#name);                    \
        return real(path, flags, mode);                                                            \
    }
OPEN_LIKE(open)
OPEN_LIKE(open64)

#define OPENAT_LIKE(name)                                                                          \
    VISIBLE int name(int dir, const char *path, int flags, ...)                                    \
    {                                                                                              \
        MODE_AFTER(flags);                                                                         \
        blockIfStalled(#name, path);                                                               \
        static const auto real = next<int (*)(int, const char *, int, ...)>(#name);               \
        return real(dir, path, flags, mode);                                                       \
    }
OPENAT_LIKE(openat)
OPENAT_LIKE(openat64)

#define OPEN2_LIKE(name)                                                                           \
    VISIBLE int name(const char *path, int flags)                                                  \
    {                                                                                              \
        blockIfStalled(#name, path);                                                               \
        static const auto real = next<int (*)(const char *, int)>(#name);                         \
        return real(path, flags);                                                                  \
    }
OPEN2_LIKE(__open_2)
OPEN2_LIKE(__open64_2)

#define STAT_LIKE(name)                                                                            \
    VISIBLE int name(const char *path, void *buffer)                                              \
    {                                                                                              \
        blockIfStalled(#name, path);                                                               \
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
        blockIfStalled(#name, path);                                                               \
        static const auto real = next<int (*)(int, const char *, void *, int)>(#name);            \
        return real(dir, path, buffer, flags);                                                     \
    }
FSTATAT_LIKE(fstatat)
FSTATAT_LIKE(fstatat64)

VISIBLE int statx(int dir, const char *path, int flags, unsigned mask, void *buffer)
{
    blockIfStalled("statx", path);
    static const auto real = next<int (*)(int, const char *, int, unsigned, void *)>("statx");
    return real(dir, path, flags, mask, buffer);
}

VISIBLE int access(const char *path, int mode)
{
    blockIfStalled("access", path);
    static const auto real = next<int (*)(const char *, int)>("access");
    return real(path, mode);
}

VISIBLE void *opendir(const char *path)
{
    blockIfStalled("opendir", path);
    static const auto real = next<void *(*)(const char *)>("opendir");
    return real(path);
}

VISIBLE int rename(const char *from, const char *to)
{
    blockIfEitherStalled("rename", from, to);
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    return real(from, to);
}

VISIBLE int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    blockIfEitherStalled("renameat", from, to);
    static const auto real = next<int (*)(int, const char *, int, const char *)>("renameat");
    return real(fromDir, from, toDir, to);
}

VISIBLE int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned flags)
{
    blockIfEitherStalled("renameat2", from, to);
    static const auto real = next<int (*)(int, const char *, int, const char *, unsigned)>("renameat2");
    return real(fromDir, from, toDir, to, flags);
}

VISIBLE int link(const char *from, const char *to)
{
    blockIfEitherStalled("link", from, to);
    static const auto real = next<int (*)(const char *, const char *)>("link");
    return real(from, to);
}

VISIBLE int unlink(const char *path)
{
    blockIfStalled("unlink", path);
    static const auto real = next<int (*)(const char *)>("unlink");
    return real(path);
}

VISIBLE int unlinkat(int dir, const char *path, int flags)
{
    blockIfStalled("unlinkat", path);
    static const auto real = next<int (*)(int, const char *, int)>("unlinkat");
    return real(dir, path, flags);
}

VISIBLE int truncate(const char *path, long size)
{
    blockIfStalled("truncate", path);
    static const auto real = next<int (*)(const char *, long)>("truncate");
    return real(path, size);
}

VISIBLE int inotify_init1(int flags)
{
    if (std::getenv("VELTRIX_NO_FILE_EVENTS")) {
        errno = EMFILE;   // as when the user's inotify instances are used up
        return -1;
    }
    static const auto real = next<int (*)(int)>("inotify_init1");
    return real(flags);
}

VISIBLE int inotify_init()
{
    return inotify_init1(0);
}

} // extern "C"
