/*
 * Guards a program folder with a file lock so that only one copy of a program runs on it. LockFile
 * opens a lock file without following symlinks and takes a non-blocking exclusive flock, which
 * lasts as long as it keeps the descriptor; ProgramLock names that file after the program and,
 * once it holds the lock, sweeps stale temporary files. holdOrExit tells the user why the lock
 * could not be had and ends the program. lockIsFree only probes the lock and drops it again.
 */
#include "vx/programlock.h"

#include "vx/messages.h"
#include "vx/paths.h"
#include "vx/programexit.h"
#include "vx/safefile.h"
#include "vx/settings.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vx {

namespace {

// The lock file opened as a regular file, never through a symlink; -1 with errno set else.
// An flock needs no write access: a lock file another user made (or one on a read-only disk)
// is opened for reading, so the lock holds for every user who can read it.
int openLockFile(const QString &path, bool create)
{
    const QByteArray native = QFile::encodeName(path);
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // Read-write first, creating the file when asked; mode 0666 is still narrowed by the umask.
    int fd = ::open(native.constData(), O_RDWR | flags | (create ? O_CREAT : 0), 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        const int denied = errno;
        fd = ::open(native.constData(), O_RDONLY | flags);
        // The read-only retry cannot create, so a missing file reports the first denial, not
        // ENOENT.
        if (fd < 0 && errno == ENOENT)
            errno = denied;   // it cannot be made either
    }
    if (fd < 0)
        return -1;
    struct stat st{};
    // A FIFO, device or folder under that name is refused with ELOOP, the same errno O_NOFOLLOW
    // gives for a symlink.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = ELOOP;
        return -1;
    }
    return fd;
}

int lockExclusive(int fd)
{
    int rc;
    do {
        // Non-blocking: a lock held by another process fails at once with EWOULDBLOCK; only an
        // interrupted call is retried.
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

} // namespace

LockFile::~LockFile()
{
    release();
}

LockFile::LockFile(LockFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_error(std::exchange(other.m_error, 0))
{
}

LockFile &LockFile::operator=(LockFile &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_error = std::exchange(other.m_error, 0);
    }
    return *this;
}

LockFile LockFile::tryHold(const QString &path)
{
    LockFile lock;
    const int fd = openLockFile(path, true);
    if (fd < 0) {
        // m_fd stays -1, so held() is false and error() says why.
        lock.m_error = errno;
        return lock;
    }
    if (lockExclusive(fd) != 0) {
        lock.m_error = errno;
        ::close(fd);
        return lock;
    }
    lock.m_fd = fd;
    return lock;
}

bool LockFile::heldElsewhere() const
{
    // EWOULDBLOCK means another holder has the lock; any other error means the file itself could
    // not be used.
    return m_fd < 0 && m_error == EWOULDBLOCK;
}

void LockFile::release()
{
    if (m_fd >= 0)
        ::close(m_fd);   // closing the only descriptor drops the lock
    m_fd = -1;
}

bool lockIsFree(const QString &path)
{
    const int fd = openLockFile(path, false);
    // A lock file that does not exist counts as free; any other open failure counts as not free.
    if (fd < 0)
        return errno == ENOENT;
    const bool free = lockExclusive(fd) == 0;
    ::close(fd);
    return free;
}

QString ProgramLock::lockPath(const QString &program)
{
    QString name;
    for (const QChar c : program.toLower()) {
        // Only ASCII letters and digits are kept after lowering, e.g. "Pos Main-2" gives
        // "\.posmain2.lock" before resolve.
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            name += c;
    }
    return paths::resolve(QStringLiteral("\\.") + name + QStringLiteral(".lock"));
}

ProgramLock ProgramLock::holdOrExit(const QString &program)
{
    ProgramLock guard = tryHold(program);
    guard.exitUnlessHeld();
    return guard;
}

ProgramLock ProgramLock::tryHold(const QString &program)
{
    ProgramLock guard;
    guard.m_program = program;
    guard.m_lock = LockFile::tryHold(lockPath(program));
    // The sweep runs only in the copy that holds the program lock.
    if (guard.m_lock.held())
        removeLeftoverTemporaries();
    return guard;
}

void ProgramLock::exitUnlessHeld() const
{
    if (m_lock.heldElsewhere()) {
        MessageService::msgBox(m_program + QStringLiteral(" is already running on this program folder."),
                               MsgButtons::Ok, MsgIcon::Exclamation, m_program);
        // endProgram does not come back here: it exits, or throws ProgramEnded after a handler
        // returns.
        ProgramExit::endProgram(ExitFatal);
    } else if (!m_lock.held()) {
        MessageService::msgBox(QStringLiteral("%1 cannot open its lock file %2: %3.")
                                   .arg(m_program, lockPath(m_program),
                                        files::Status::fromErrno(m_lock.error()).text()),
                               MsgButtons::Ok, MsgIcon::Critical, m_program);
        ProgramExit::endProgram(ExitFatal);
    }
}

void removeLeftoverTemporaries()
{
    // The program folder, the Posdata folder and the settings file's folder.
    const QString folders[] = {paths::resolve(paths::appDir()), paths::resolve(QStringLiteral("\\Posdata")),
                               QFileInfo(SettingsStore::defaultPath()).absolutePath()};
    for (const QString &folder : folders)
        files::removeStaleTemporaries(folder);
}

} // namespace vx
