// Locks held while a program runs: a second holder (another process, or another lock in this
// one) is refused, a lock of a process killed is free again, the lock file is never a
// symlink, and a second copy of a program on one program folder ends with a message.
#include "vx/programexit.h"
#include "vx/programlock.h"

#include <vx/filecheck.h>
#include <vx/seconduser.h>
#include <vx/selfchild.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using vx::test::modeOf;

namespace {

constexpr char ChildVariable[] = "VX_LOCK_CHILD";

// The child: holds the lock at VX_LOCK_CHILD (or the program lock of "Orderwall" when it is
// "program"), says so on standard output and waits until standard input closes or it is killed.
int child(const QByteArray &what)
{
    vx::LockFile lock;
    vx::ProgramLock program;
    if (what == "program") {
        program = vx::ProgramLock::holdOrExit(QStringLiteral("Orderwall"));
    } else {
        lock = vx::LockFile::tryHold(QString::fromLocal8Bit(what));
        if (!lock.held())
            return 2;
    }
    std::printf("held\n");
    std::fflush(stdout);
    return vx::test::SelfChild::stay();
}

// Starts this test's executable as the child, as this user or (secondUser) as "nobody".
bool startChild(vx::test::SelfChild &process, const QString &what, const QString &appDir, bool secondUser)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELTRIX_UNATTENDED", "1");
    if (!appDir.isEmpty())
        env.insert("VELTRIX_APP_DIR", appDir);
    return process.start(ChildVariable, what, env, secondUser);
}

// How a second start on the folder ended: its exit code and its message line.
struct SecondStart {
    int exitCode = -1;
    QString message;
};
SecondStart startSecond(const QString &appDir, bool secondUser)
{
    vx::test::SelfChild second;
    startChild(second, "program", appDir, secondUser);
    SecondStart r;
    if (!second.process().waitForFinished(10000))
        return r;
    r.exitCode = second.process().exitCode();
    for (const QString &line : QString::fromUtf8(second.process().readAllStandardError()).split('\n')) {
        if (line.startsWith("MSGBOX "))
            r.message = line;
    }
    return r;
}

// A child holding a lock until it is killed or goes.
struct Holder : vx::test::SelfChild {
    bool hold(const QString &what, const QString &appDir = {}, bool secondUser = false)
    {
        return startChild(*this, what, appDir, secondUser) && firstLine() == "held";
    }
};

} // namespace

class TestProgramLock : public QObject {
    Q_OBJECT
private slots:
    void secondHolderInThisProcess()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(".station.lock");
        QVERIFY(vx::lockIsFree(path));   // missing: free
        vx::LockFile first = vx::LockFile::tryHold(path);
        QVERIFY(first.held());
        QVERIFY(!vx::lockIsFree(path));
        vx::LockFile second = vx::LockFile::tryHold(path);
        QVERIFY(!second.held());
        QVERIFY(second.heldElsewhere());
        vx::LockFile moved = std::move(first);
        QVERIFY(moved.held() && !first.held());
        QVERIFY(!vx::lockIsFree(path));
        moved.release();
        QVERIFY(vx::lockIsFree(path));
        QVERIFY(vx::LockFile::tryHold(path).held());
    }

    // Held by another process; free once that process is killed.
    void secondProcess()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(".station.lock");
        Holder holder;
        QVERIFY(holder.hold(path));
        QVERIFY(!vx::lockIsFree(path));
        QVERIFY(vx::LockFile::tryHold(path).heldElsewhere());
        holder.kill();
        QVERIFY(vx::lockIsFree(path));
        QVERIFY(vx::LockFile::tryHold(path).held());
    }

    // A symlink or FIFO of the lock's name is never opened through: the lock is not held and
    // not free, and nothing appears where the symlink points.
    void notARegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("symlink") << "symlink";
        QTest::newRow("dangling symlink") << "dangling";
        QTest::newRow("FIFO") << "fifo";
    }
    void notARegularFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(".orderwall.lock");
        const QString target = dir.filePath("target");
        if (kind == "symlink") {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        if (kind == "fifo")
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
        else
            QVERIFY(QFile::link(target, path));
        const vx::LockFile lock = vx::LockFile::tryHold(path);
        QVERIFY(!lock.held());
        QVERIFY(!lock.heldElsewhere());
        QVERIFY(!vx::lockIsFree(path));
        QCOMPARE(QFile::exists(target), kind == "symlink");
    }

    void lockPath()
    {
        QTemporaryDir dir;
        qputenv("VELTRIX_APP_DIR", QFile::encodeName(dir.path()));
        QCOMPARE(vx::ProgramLock::lockPath("Orderwall"), dir.filePath(".orderwall.lock"));
        QCOMPARE(vx::ProgramLock::lockPath("Pledge Book 2"), dir.filePath(".pledgebook2.lock"));
    }

    // A second copy on the same program folder says so and ends fatally; on another folder
    // it runs.
    void secondCopyOfAProgram()
    {
        QTemporaryDir dir, other;
        Holder first;
        QVERIFY(first.hold("program", dir.path()));

        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VX_LOCK_CHILD", "program");
        env.insert("VELTRIX_UNATTENDED", "1");
        env.insert("VELTRIX_APP_DIR", dir.path());
        second.setProcessEnvironment(env);
        second.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), int(vx::ExitFatal));
        QCOMPARE(QString::fromUtf8(second.readAllStandardError()).trimmed(),
                 QString("MSGBOX Orderwall: Orderwall is already running on this program folder."));
        QCOMPARE(second.readAllStandardOutput(), QByteArray());

        Holder elsewhere;
        QVERIFY(elsewhere.hold("program", other.path()));

        // In process: the handler sees the fatal end.
        qputenv("VELTRIX_APP_DIR", QFile::encodeName(dir.path()));
        qputenv("VELTRIX_UNATTENDED", "1");
        int code = -1;
        vx::ProgramExit::setHandler([&code](int c) { code = c; });
        QVERIFY_THROWS_EXCEPTION(vx::ProgramEnded, vx::ProgramLock::holdOrExit("Orderwall"));
        vx::ProgramExit::setHandler({});
        QCOMPARE(code, int(vx::ExitFatal));

        first.kill();
        QVERIFY(vx::ProgramLock::holdOrExit("Orderwall").held());
    }

    // The lock holds between users on one folder: a lock file made by one is locked by the
    // other through a read-only open; one that cannot be opened at all ends the start.
    void secondUser()
    {
        if (const QString why = vx::test::SecondUser::why(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const mode_t oldMask = ::umask(022);
        QTemporaryDir dir;
        QVERIFY(vx::test::SecondUser::admit(dir.path(), false));   // it can read the folder, not write it
        QVERIFY(vx::test::SecondUser::admit(QCoreApplication::applicationDirPath(), false));
        const QString lockFile = dir.filePath(".orderwall.lock");
        const QString running = "MSGBOX Orderwall: Orderwall is already running on this program folder.";

        // Root runs it (the lock file made 0644); the second user is refused.
        {
            Holder root;
            QVERIFY(root.hold("program", dir.path()));
            QCOMPARE(modeOf(lockFile), mode_t(0644));
            const SecondStart other = startSecond(dir.path(), true);
            QCOMPARE(other.exitCode, int(vx::ExitFatal));
            QCOMPARE(other.message, running);
        }
        // The second user runs it on root's lock file; root is refused.
        {
            Holder other;
            QVERIFY(other.hold("program", dir.path(), true));
            const SecondStart root = startSecond(dir.path(), false);
            QCOMPARE(root.exitCode, int(vx::ExitFatal));
            QCOMPARE(root.message, running);
            QVERIFY(!vx::lockIsFree(lockFile));
        }
        QVERIFY(vx::lockIsFree(lockFile));

        // A lock file the second user cannot open, or cannot make: it does not start.
        QVERIFY(QFile::setPermissions(lockFile, QFile::ReadOwner | QFile::WriteOwner));
        SecondStart denied = startSecond(dir.path(), true);
        QCOMPARE(denied.exitCode, int(vx::ExitFatal));
        QCOMPARE(denied.message, "MSGBOX Orderwall: Orderwall cannot open its lock file " + lockFile
                                     + ": permission is denied (Permission denied).");
        QVERIFY(QFile::remove(lockFile));
        denied = startSecond(dir.path(), true);
        QCOMPARE(denied.exitCode, int(vx::ExitFatal));
        QVERIFY2(denied.message.contains("cannot open its lock file"), qPrintable(denied.message));
        QVERIFY(!QFile::exists(lockFile));
        ::umask(oldMask);
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(ChildVariable)) {
        QCoreApplication app(argc, argv);
        return child(qgetenv(ChildVariable));
    }
    QCoreApplication app(argc, argv);
    TestProgramLock t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_programlock.moc"
