/*
 * Checks ShellAndWait, which runs a program and returns only once it has ended. Each test writes a
 * small shell script into a throwaway folder. MessageScript collects the messages shown meanwhile,
 * so a test can check that none, or exactly one, appeared.
 */
#include <QtTest>
#include <vx/messages.h>
#include <vx/shellwait.h>
#include <vx/testfolder.h>

#include <QFile>

using namespace vx;

class TestShellWait : public QObject {
    Q_OBJECT
private slots:
    void waitsForTheProgram();
    void eventsServedWhileWaiting();
    void unstartableProgramIsNamed();
};

// Writes a /bin/sh script, makes it readable, writable and runnable by its owner only, and returns
// its full path.
static QString script(const test::ProgramFolder &folder, const QString &name, const QByteArray &body)
{
    folder.writeBytes(name, "#!/bin/sh\n" + body);
    QFile::setPermissions(folder.file(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder.file(name);
}

void TestShellWait::waitsForTheProgram()
{
    test::ProgramFolder folder;
    // $0 is the script's own path, so out.txt lands in the same folder as the script.
    const QString prog = script(folder, "accounts.sh", "sleep 0.3\necho done > \"$(dirname \"$0\")/out.txt\"\n");
    MessageScript messages;
    QVERIFY(ShellAndWait(prog, process::WindowStyle::NormalFocus));
    QVERIFY(folder.exists("out.txt")); // the program had ended when the wait returned
    QVERIFY(messages.shown.empty());
}

void TestShellWait::eventsServedWhileWaiting()
{
    test::ProgramFolder folder;
    const QString prog = script(folder, "slow.sh", "sleep 0.6\n");
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // The timer ticks every 50 ms through a 0.6 s run, and it only fires if ShellAndWait keeps
    // handling events while it waits.
    timer.start(50);
    QVERIFY(ShellAndWait(prog, process::WindowStyle::MinimizedNoFocus));
    QVERIFY(ticks > 0);
}

void TestShellWait::unstartableProgramIsNamed()
{
    test::ProgramFolder folder;
    MessageScript messages;
    // The file does not exist, so the start fails and the one message shown names it.
    QVERIFY(!ShellAndWait(folder.file("WebServer.exe"), process::WindowStyle::NormalFocus));
    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY(messages.shown[0].text.contains("WebServer.exe"));
}

QTEST_MAIN(TestShellWait)
#include "test_shellwait.moc"
