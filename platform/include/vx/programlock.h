#pragma once
// Locks held while a program runs: one copy of a program per program folder, and a working
// folder that a running station owns.
//
// A lock is an flock (LOCK_EX | LOCK_NB) on a lock file, made when missing (0666 less the
// umask) and never opened through a symlink; one that cannot be opened for writing is
// opened for reading, which an flock needs no more than. The kernel drops it when the process ends in any way (also kill -9), so
// a lock that is free means its holder is gone. Two holders in one process conflict too (each
// LockFile opens the file anew).
//
//   // main.cpp, before any window: ends the program when another copy runs on the folder.
//   const vx::ProgramLock lock = vx::ProgramLock::holdOrExit(QStringLiteral("Orderwall"));
//
//   vx::LockFile held = vx::LockFile::tryHold(folder + "/.station.lock");
//   if (vx::lockIsFree(otherFolder + "/.station.lock")) adopt(otherFolder);
#include <QString>

namespace vx {

class LockFile {
public:
    LockFile() = default;
    ~LockFile();
    LockFile(LockFile &&other) noexcept;
    LockFile &operator=(LockFile &&other) noexcept;
    LockFile(const LockFile &) = delete;
    LockFile &operator=(const LockFile &) = delete;

    // Holds the lock of the file at path (native path), made when missing. Not held when
    // another holder has it (error() == EWOULDBLOCK) or the file cannot be opened as a
    // regular file (error() is the errno; ELOOP for a symlink).
    static LockFile tryHold(const QString &path);

    bool held() const { return m_fd >= 0; }
    int error() const { return m_error; }
    // Whether another holder has the lock.
    bool heldElsewhere() const;
    void release();

private:
    int m_fd = -1;
    int m_error = 0;
};

// Whether no one holds the lock of the file at path. A missing file is free; a file that is
// not a regular file (a symlink too) is not.
bool lockIsFree(const QString &path);

// One copy of a program per program folder.
class ProgramLock {
public:
    // The lock file in the program folder: "." + the program's name in lower case, letters
    // and digits only, + ".lock" (".orderwall.lock").
    static QString lockPath(const QString &program);

    // Holds the program folder's lock for program while the returned object lives, for every
    // user who can read the folder (a lock file another user made is locked through a
    // read-only open). When another copy holds it, shows "<program> is already running on
    // this program folder." titled program and ends the program with ExitFatal. A lock file
    // that cannot be opened at all (nor made) ends the program the same way, with "<program>
    // cannot open its lock file <path>: <reason>.".
    static ProgramLock holdOrExit(const QString &program);
    // holdOrExit in two steps, for a program that has something to settle before it may end
    // (before its window system is up): tryHold takes the lock without a word (leftover
    // temporaries removed once held), exitUnlessHeld then ends the program as holdOrExit
    // does when it is not held.
    static ProgramLock tryHold(const QString &program);
    void exitUnlessHeld() const;

    bool held() const { return m_lock.held(); }
    // Another copy holds it (rather than a lock file that cannot be opened).
    bool heldElsewhere() const { return m_lock.heldElsewhere(); }

private:
    QString m_program;
    LockFile m_lock;
};

// Removes the temporaries that killed runs left (vx::files::removeStaleTemporaries) in the
// program folder, its Posdata and the settings store's folder. holdOrExit does it once the lock
// is held; a program that takes no lock calls it at its start.
void removeLeftoverTemporaries();

} // namespace vx
