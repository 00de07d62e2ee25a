#include <QtTest>

#include <vx/settings.h>
#include <vx/testfolder.h>

// The built launcher started unattended: it opens its window and waits for a click,
// writing nothing by itself.
class TestE2E : public QObject {
    Q_OBJECT
private slots:
    void startsAndWaitsForTheUser();
};

void TestE2E::startsAndWaitsForTheUser()
{
    vx::test::ProgramFolder folder;
    vx::SaveSetting("VELTRIX", "WEB", "COMMS", "GETQUOTE");
    QProcess p;
    p.setProcessEnvironment(folder.environment());
    p.start(vx::test::executable("skyrelay"), {});
    QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));
    QVERIFY(!p.waitForFinished(2000));   // still open
    QCOMPARE(p.state(), QProcess::Running);
    p.kill();
    p.waitForFinished();
    QVERIFY(!p.readAllStandardError().contains("MSGBOX"));
    QCOMPARE(vx::GetSetting("VELTRIX", "WEB", "COMMS"), QString("GETQUOTE"));
}

QTEST_GUILESS_MAIN(TestE2E)
#include "test_e2e.moc"
