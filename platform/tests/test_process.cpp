/*
 * Checks vx::process: how a command line is split into arguments, how runAndWait finds and starts
 * a program, how it reports exit codes and start failures, and how it keeps serving events while
 * it waits. initTestCase writes small sh scripts into a temporary folder and makes that folder the
 * program folder, so later slots can name them by a bare or differently spelled name. Slots that
 * remove the webserver marker run after the one that creates it.
 */
#include "vx/process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace vx;

class TestProcess : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes an sh script at a path under m_dir. An empty return marks an open failure, which the
    // QVERIFY in initTestCase catches.
    QString script(const QString &relative, const QByteArray &body, bool executable = true)
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write("#!/bin/sh\n" + body + "\n");
        f.close();
        QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            perms |= QFile::ExeOwner;
        // Without ExeOwner the script cannot be run; the "not executable" row depends on that.
        f.setPermissions(perms);
        return path;
    }

    // Wrapping a path in double quotes keeps a path with blanks as one argument when the line is
    // split.
    static QString quoted(const QString &s) { return '"' + s + '"'; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Bare names such as "EXIT.SH" are looked up in this folder.
        qputenv("VELTRIX_APP_DIR", m_dir.path().toUtf8());
        // Each argument on a line of its own in the file named by the first one.
        QVERIFY(!script("my tools/args.sh",
                        "out=\"$1\"; shift; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$out\"")
                     .isEmpty());
        QVERIFY(!script("Exit.sh", "exit \"$1\"").isEmpty());
        // The name has no extension, and the script touches a marker next to itself, so a test can
        // see that the lookup found it.
        QVERIFY(!script("webserver", "touch \"$(dirname \"$0\")/webserver.ran\"").isEmpty());
        QVERIFY(!script("notrunnable.sh", "exit 0", false).isEmpty());
    }

    void splitCommandLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("plain") << "prog a b" << QStringList{"prog", "a", "b"};
        QTest::newRow("quoted program with blanks")
            << "\"C:\\My Dir\\p.exe\" \"two words\" x"
            << QStringList{"C:\\My Dir\\p.exe", "two words", "x"};
        QTest::newRow("runs of blanks and tabs") << "  a \t  b  " << QStringList{"a", "b"};
        QTest::newRow("empty quoted argument") << "a \"\" b" << QStringList{"a", "", "b"};
        // A quote only switches quoting on or off, so a"b c"d joins into the single word "ab cd".
        QTest::newRow("quotes inside a word") << "a\"b c\"d" << QStringList{"ab cd"};
        QTest::newRow("unclosed quote runs to the end") << "a \"b c" << QStringList{"a", "b c"};
        QTest::newRow("backslash is not an escape") << "a\\ b\\\"" << QStringList{"a\\", "b\\"};
        QTest::newRow("empty") << "" << QStringList();
    }

    void splitCommandLine()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, args);
        QCOMPARE(process::splitCommandLine(line), args);
    }

    void exitCodes_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("zero") << quoted(m_dir.filePath("Exit.sh")) + " 0" << 0;
        QTest::newRow("three") << quoted(m_dir.filePath("Exit.sh")) + " 3" << 3;
        // 255 is the largest exit status, and it must come back unchanged.
        QTest::newRow("255") << quoted(m_dir.filePath("Exit.sh")) + " 255" << 255;
        // "EXIT.SH" matches Exit.sh in the program folder regardless of case.
        QTest::newRow("program folder, other case") << "EXIT.SH 4" << 4;
        // The backslashes, the case of "My Tools" and the ".." are all resolved, which ends at
        // exit.sh in the program folder.
        QTest::newRow("relative path with backslash") << "\"My Tools\\..\\exit.sh\" 5" << 5;
        // sh is found on PATH, and "exit 6" reaches it as a single argument.
        QTest::newRow("found on PATH") << "sh -c \"exit 6\"" << 6;
    }

    void exitCodes()
    {
        QFETCH(QString, commandLine);
        QFETCH(int, exitCode);
        const auto r = process::runAndWait(commandLine, process::WindowStyle::Hide, 10);
        // QVERIFY2 prints the start error if the program did not start.
        QVERIFY2(r.started, qPrintable(r.error));
        QCOMPARE(r.exitCode, exitCode);
    }

    void argumentsWithBlanks()
    {
        const QString out = m_dir.filePath("out dir/args.txt");
        QVERIFY(QDir().mkpath(QFileInfo(out).absolutePath()));
        const QString line = quoted(m_dir.filePath("my tools/args.sh")) + " " + quoted(out)
            + " \"two  words\" plain \"\" \"it's\"";
        const auto r = process::runAndWait(line, process::WindowStyle::NormalFocus);
        QVERIFY2(r.started, qPrintable(r.error));
        QCOMPARE(r.exitCode, 0);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Bracketing each argument shows that the double blank and the empty argument both survive
        // the split.
        QCOMPARE(f.readAll(), QByteArray("[two  words]\n[plain]\n[]\n[it's]\n"));
    }

    void exeNameFindsTheProgram()
    {
        // The ".EXE" suffix and the case of the name are both ignored, so the script "webserver"
        // runs.
        const auto r = process::runAndWait("WEBSERVER.EXE", process::WindowStyle::MinimizedNoFocus);
        QVERIFY2(r.started, qPrintable(r.error));
        QVERIFY(QFileInfo::exists(m_dir.filePath("webserver.ran")));
    }

    void exePathFindsTheProgram()
    {
        // Clears the marker left by the previous slot; the || lets the check pass if the marker is
        // already gone.
        QVERIFY(QFile::remove(m_dir.filePath("webserver.ran")) || !QFileInfo::exists(m_dir.filePath("webserver.ran")));
        const auto r = process::runAndWait("\"" + m_dir.filePath("WebServer.exe") + "\"",
                                           process::WindowStyle::NormalFocus);
        QVERIFY2(r.started, qPrintable(r.error));
        QVERIFY(QFileInfo::exists(m_dir.filePath("webserver.ran")));
    }

    void cannotStart_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("reason");
        // The error must name the program and contain the reason. "ermission denied" matches
        // either capitalisation of the first letter.
        QTest::newRow("unknown name") << "no_such_program_xyz arg" << "no_such_program_xyz"
                                      << "not found";
        QTest::newRow("missing path") << quoted(m_dir.filePath("none/prog")) << "none/prog"
                                      << "No such file";
        QTest::newRow("not executable") << "notrunnable.sh" << "notrunnable.sh"
                                        << "ermission denied";
        // A blank-only line has no program name, and an empty string is contained in any error, so
        // only "empty" is really checked.
        QTest::newRow("empty command line") << "  " << "" << "empty";
    }

    void cannotStart()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, program);
        QFETCH(QString, reason);
        const auto r = process::runAndWait(commandLine, process::WindowStyle::Hide);
        QVERIFY(!r.started);
        QVERIFY2(r.error.contains(program), qPrintable(r.error));
        QVERIFY2(r.error.contains(reason), qPrintable(r.error));
    }

    void eventsAreServedWhileWaiting()
    {
        bool fired = false;
        // A zero-delay timer fires only if the event loop runs, so fired shows that events were
        // served during the wait.
        QTimer::singleShot(0, this, [&] { fired = true; });
        const auto r = process::runAndWait("sh -c \"sleep 0.3\"", process::WindowStyle::Hide, 10);
        QVERIFY(r.started);
        QVERIFY(fired);
    }

    // A wait given up (its window closed) returns at once; the program is not killed but runs
    // on to its own end.
    void givenUpWaitLeavesTheProgramRunning()
    {
        const QString marker = m_dir.filePath("finished.txt");
        bool stop = false;
        // The fourth argument is a callback that is polled during the wait; it starts returning
        // true after 100 ms.
        QTimer::singleShot(100, this, [&] { stop = true; });
        QElapsedTimer clock;
        clock.start();
        const auto r = process::runAndWait("sh -c \"sleep 1.5; touch '" + marker + "'\"", process::WindowStyle::Hide,
                                           10, [&] { return stop; });
        QVERIFY(r.started);
        QVERIFY(r.stillRunning);
        // The program sleeps 1.5 s, so returning before 1.4 s shows that the wait ended when it
        // was given up, not when the program did.
        QVERIFY2(clock.elapsed() < 1400, "the wait went on after it was given up");
        QVERIFY(!QFileInfo::exists(marker));
        // The marker appearing later, within up to 20 s, shows that the program was left to
        // finish.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 20000);
    }

    // The application quitting (Exit) ends the wait at once too.
    void quittingApplicationEndsTheWait()
    {
        process::Result r;
        // The wait is started from inside the event loop that exec runs, so the quit at 100 ms
        // ends a running loop.
        QTimer::singleShot(0, this, [&] {
            QTimer::singleShot(100, QCoreApplication::instance(), &QCoreApplication::quit);
            r = process::runAndWait("sh -c \"sleep 3\"", process::WindowStyle::Hide, 10);
        });
        QCoreApplication::exec();
        QVERIFY(r.started);
        // sleep 3 outlasts the 100 ms before quit, so stillRunning must be set.
        QVERIFY2(r.stillRunning, "the wait went on after the application quit");
    }

    // Opening a path that does not exist reports failure.
    void shellOpenOfMissingPath() { QVERIFY(!process::shellOpen("no such folder")); }
};

QTEST_GUILESS_MAIN(TestProcess)
#include "test_process.moc"
