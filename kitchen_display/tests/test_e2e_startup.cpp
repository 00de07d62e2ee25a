// Starts the built orderwall executable in a temporary program folder.
#include <QtTest>
#include <vx/programexit.h>
#include <vx/programlock.h>

#include <QProcess>
#include <vx/testfolder.h>

class TestE2EStartup : public QObject {
    Q_OBJECT
private slots:
    void createsFoldersAndDatabaseFromTemplate();
    void withoutDatabaseShowsMessageAndEnds();
    void oneCopyPerProgramFolder();
};

// The folder holds only the template database under Master/Database; a start must copy it to
// Posdata/KDS.mdb, create KDSResult and KDSorders, and keep running without showing any message.
void TestE2EStartup::createsFoldersAndDatabaseFromTemplate()
{
    vx::test::ProgramFolder folder;
    folder.createDatabase("Master/Database/KDS.MDB", "KDS");
    QProcess p;
    p.setProcessEnvironment(folder.environment());
    p.start(vx::test::executable("orderwall"), {});
    QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
    // The copy and the folders appear some time after the start, so they are polled for up to 20
    // s.
    QTRY_VERIFY_WITH_TIMEOUT(folder.exists("Posdata/KDS.mdb") && folder.exists("KDSResult")
                                 && folder.exists("KDSorders"), 20000);
    QCOMPARE(p.state(), QProcess::Running); // the order screen stays open
    p.kill();
    p.waitForFinished();
    // Every SQLite database begins with the 16-byte header "SQLite format 3" and a zero byte, so
    // this checks that the copy is a real database.
    QCOMPARE(folder.readBytes("Posdata/KDS.mdb").left(16), QByteArray("SQLite format 3\0", 16));
    QVERIFY(!p.readAllStandardError().contains("MSGBOX"));
}

// With no template and no Posdata database, the program reports two messages, ends by itself with
// exit code 1, and leaves no database behind.
void TestE2EStartup::withoutDatabaseShowsMessageAndEnds()
{
    vx::test::ProgramFolder folder;
    QProcess p;
    p.setProcessEnvironment(folder.environment());
    p.start(vx::test::executable("orderwall"), {});
    QVERIFY(p.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(err.contains("MSGBOX Error: An error copying the database."), qPrintable(err));
    // The doubled backslash makes the expected text hold a literal backslash and n, not a line
    // break.
    QVERIFY2(err.contains("MSGBOX No Connection to the server: An error occurred connecting to the server. \\nEnsure it is on."),
             qPrintable(err));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(!folder.exists("Posdata/KDS.mdb"));
}

// A second copy started on the same program folder says so and ends; the first runs on, and
// once it has ended the folder is free again.
void TestE2EStartup::oneCopyPerProgramFolder()
{
    vx::test::ProgramFolder folder;
    folder.createDatabase("Posdata/KDS.mdb", "KDS");
    QProcess first;
    first.setProcessEnvironment(folder.environment());
    first.start(vx::test::executable("orderwall"), {});
    QVERIFY(first.waitForStarted(30000));
    // Waiting until the lock file is actually held ensures the second start meets the first run's
    // lock.
    QTRY_VERIFY_WITH_TIMEOUT(folder.exists(".orderwall.lock") && !vx::lockIsFree(folder.file(".orderwall.lock")), 30000);

    const vx::test::ProgramRun second = vx::test::runProgram("orderwall", folder.environment());
    QVERIFY(second.finished);
    QCOMPARE(second.exitCode, int(vx::ExitFatal));
    // Exactly one MSGBOX line is expected, and it has this wording.
    QCOMPARE(second.standardError.split('\n').filter("MSGBOX"),
             QStringList{"MSGBOX Orderwall: Orderwall is already running on this program folder."});
    QCOMPARE(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished();
    // The lock is free again even though the first run was killed rather than closed.
    QVERIFY(vx::lockIsFree(folder.file(".orderwall.lock")));
}

QTEST_GUILESS_MAIN(TestE2EStartup)
#include "test_e2e_startup.moc"
