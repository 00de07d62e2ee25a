#include <QtTest>

#include "webserver.h"

#include <vx/database.h>
#include <vx/robot.h>
#include <vx/settings.h>
#include <vx/testfolder.h>

// The built program started unattended: it opens its window and waits for a button, with
// or without the icon file, touching neither the command slot, the downloads nor the log.
class TestE2E : public QObject {
    Q_OBJECT
private slots:
    void startsAndWaitsForTheUser_data();
    void startsAndWaitsForTheUser();
    void killedAfterSaveImportsNothingAgain();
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

// Killed right after the save committed, before the file was removed, and started again: the
// next Save of the listed file removes it and imports nothing a second time.
void TestE2E::killedAfterSaveImportsNothingAgain()
{
    vx::test::ProgramFolder folder;
    vx::SaveSetting("VELTRIX", "COMMS", "STORENAME", "Main");
    const QString master = folder.createDatabase("Stores/Main/Master.mdb", "Master");
    quotestest::writeWebServer(folder.file("VELTRIX_WEBSERVER.EXE"));
    const QString file = "downloads/QUOTEDOC_Main_42_Q100_20261212101500.txt";
    const auto rows = [&](const QString &table) {
        vx::db::Connection c;
        c.openFile(master);
        return int(c.query("SELECT COUNT(*) AS n FROM " + table).integer("n"));
    };

    const vx::test::ProgramRun first = vx::test::runProgram(
        "offerlift",
        vx::test::withRobot(folder.environment(), "click cmdCheck\ncell Grid1 1 1\nclick cmdSave"),
        "offerlift.after-commit");
    QVERIFY2(first.killedAtFailpoint, qPrintable(first.standardError));
    QVERIFY(folder.exists(file));
    QCOMPARE(rows("tblQuote"), 1);
    QCOMPARE(rows("tblQuoteItems"), 1);

    const vx::test::ProgramRun again = vx::test::runProgram(
        "offerlift",
        vx::test::withRobot(folder.environment(),
                            "click cmdShow\ncell Grid1 1 1\nclick cmdSave\nclose frmQuotes"));
    QVERIFY2(again.finished && again.exitCode == 0, qPrintable(again.standardError));
    QVERIFY2(!again.standardError.contains("ROBOT STUCK"), qPrintable(again.standardError));
    QVERIFY(!folder.exists(file));
    QCOMPARE(rows("tblQuote"), 1);
    QCOMPARE(rows("tblQuoteItems"), 1);
    QCOMPARE(rows("tblImportedDocument"), 1);
    QVERIFY2(again.standardError.contains(": This document was saved already; it is not saved again: "
                                          "QUOTEDOC_Main_42_Q100_20261212101500.txt"),
             qPrintable(again.standardError));
    QCOMPARE(again.standardError.count("MSGBOX"), 1);
    // The killed save ended before its log line; the second one logs what it did: it removed
    // the file saved before.
    QVERIFY(QString::fromLatin1(folder.readBytes("Log.txt"))
                .endsWith("\"Removed quote saved before QUOTEDOC_Main_42_Q100_20261212101500.txt\"\r\n"));
    QCOMPARE(QString::fromLatin1(folder.readBytes("Log.txt")).count("Saved quote "), 0);
}

QTEST_GUILESS_MAIN(TestE2E)
#include "test_e2e.moc"
