// Starts the built orderwall executable in a temporary program folder.
#include <QtTest>

#include <QProcess>
#include <vx/testfolder.h>

class TestE2EStartup : public QObject {
    Q_OBJECT
private slots:
    void createsFoldersAndDatabaseFromTemplate();
    void withoutDatabaseShowsMessageAndEnds();
};

void TestE2EStartup::createsFoldersAndDatabaseFromTemplate()
{
    vx::test::ProgramFolder folder;
    folder.createDatabase("Master/Database/KDS.MDB", "KDS");
    QProcess p;
    p.setProcessEnvironment(folder.environment());
    p.start(vx::test::executable("orderwall"), {});
    QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(folder.exists("Posdata/KDS.mdb") && folder.exists("KDSResult")
                                 && folder.exists("KDSorders"), 20000);
    QCOMPARE(p.state(), QProcess::Running); // the order screen stays open
    p.kill();
    p.waitForFinished();
    QCOMPARE(folder.readBytes("Posdata/KDS.mdb").left(16), QByteArray("SQLite format 3\0", 16));
    QVERIFY(!p.readAllStandardError().contains("MSGBOX"));
}

void TestE2EStartup::withoutDatabaseShowsMessageAndEnds()
{
    vx::test::ProgramFolder folder;
    QProcess p;
    p.setProcessEnvironment(folder.environment());
    p.start(vx::test::executable("orderwall"), {});
    QVERIFY(p.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(err.contains("MSGBOX Error: An error copying the database."), qPrintable(err));
    QVERIFY2(err.contains("MSGBOX No Connection to the server: An error occurred connecting to the server. \\nEnsure it is on."),
             qPrintable(err));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(!folder.exists("Posdata/KDS.mdb"));
}

QTEST_GUILESS_MAIN(TestE2EStartup)
#include "test_e2e_startup.moc"
