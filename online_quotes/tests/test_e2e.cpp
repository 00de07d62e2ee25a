#include <QtTest>

#include <vx/settings.h>
#include <vx/testfolder.h>

// The built program started unattended: it opens its window and waits for a button, with
// or without the icon file, touching neither the command slot, the downloads nor the log.
class TestE2E : public QObject {
    Q_OBJECT
private slots:
    void startsAndWaitsForTheUser_data();
    void startsAndWaitsForTheUser();
};

void TestE2E::startsAndWaitsForTheUser_data()
{
    QTest::addColumn<QByteArray>("icon");
    QTest::newRow("no icon file") << QByteArray();
    QTest::newRow("unreadable icon file") << QByteArray("not an icon");
}

void TestE2E::startsAndWaitsForTheUser()
{
    QFETCH(QByteArray, icon);
    vx::test::ProgramFolder folder;
    if (!icon.isEmpty())
        folder.writeBytes("vt.ico", icon);
    vx::SaveSetting("VELTRIX", "WEB", "COMMS", "WRITETOCLOUD");
    folder.writeLines("downloads/QUOTEDOC_Main_1_Q1_20261212.txt", {"INVNUMBER,Q1"});
    QProcess p;
    p.setProcessEnvironment(folder.environment());
    p.start(vx::test::executable("offerlift"), {});
    QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));
    QVERIFY(!p.waitForFinished(2000));   // the window stays open
    QCOMPARE(p.state(), QProcess::Running);
    p.kill();
    p.waitForFinished();
    QVERIFY(!p.readAllStandardError().contains("MSGBOX"));
    QCOMPARE(vx::GetSetting("VELTRIX", "WEB", "COMMS"), QString("WRITETOCLOUD"));
    QVERIFY(folder.exists("downloads/QUOTEDOC_Main_1_Q1_20261212.txt"));
    QVERIFY(!folder.exists("Log.txt"));
}

QTEST_GUILESS_MAIN(TestE2E)
#include "test_e2e.moc"
