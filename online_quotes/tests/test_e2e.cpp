#include <QtTest>

#include "webserver.h"
#include "webserverruns.h"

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
    void killedDuringSaveSavesOnce_data();
    void killedDuringSaveSavesOnce();
    void killedDuringDeleteKeepsTheDocument();
    void secondCopyIsRefused();
    void laterCopyWaitsForAnEarlierFetch();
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

void TestE2E::killedDuringSaveSavesOnce_data()
{
    QTest::addColumn<QString>("failpoint");
    QTest::addColumn<bool>("committed");
    QTest::newRow("after the claim") << "offerlift.after-claim" << false;
    QTest::newRow("after the commit") << "offerlift.after-commit" << true;
}

// Killed during a save and started again: the claimed file is listed again under its own
// name, and the next Save of it saves it once in all: the rows when the kill came before the
// commit, or only the file's removal (with the message that it was saved already) after it.
void TestE2E::killedDuringSaveSavesOnce()
{
    QFETCH(QString, failpoint);
    QFETCH(bool, committed);
    vx::test::ProgramFolder folder;
    vx::SaveSetting("VELTRIX", "COMMS", "STORENAME", "Main");
    const QString master = folder.createDatabase("Stores/Main/Master.mdb", "Master");
    quotestest::writeWebServer(folder.file("VELTRIX_WEBSERVER.EXE"));
    const QString name = "QUOTEDOC_Main_42_Q100_20261212101500.txt";
    const QString file = "downloads/" + name;
    const auto rows = [&](const QString &table) {
        vx::db::Connection c;
        c.openFile(master);
        return int(c.query("SELECT COUNT(*) AS n FROM " + table).integer("n"));
    };

    const vx::test::ProgramRun first = vx::test::runProgram(
        "offerlift",
        vx::test::withRobot(folder.environment(), "click cmdCheck\ncell Grid1 1 1\nclick cmdSave"), failpoint);
    QVERIFY2(first.killedAtFailpoint, qPrintable(first.standardError));
    QVERIFY(!folder.exists(file));
    QVERIFY(folder.exists("downloads/." + name + ".saving"));   // claimed, listed by no one
    QCOMPARE(rows("tblQuote"), committed ? 1 : 0);
    QCOMPARE(rows("tblImportedDocument"), committed ? 1 : 0);

    const vx::test::ProgramRun again = vx::test::runProgram(
        "offerlift",
        vx::test::withRobot(folder.environment(),
                            "click cmdShow\ncell Grid1 1 1\nclick cmdSave\nclose frmQuotes"));
    QVERIFY2(again.finished && again.exitCode == 0, qPrintable(again.standardError));
    QVERIFY2(!again.standardError.contains("ROBOT STUCK"), qPrintable(again.standardError));
    QVERIFY(!folder.exists(file));
    QVERIFY(!folder.exists("downloads/." + name + ".saving"));
    QCOMPARE(rows("tblQuote"), 1);
    QCOMPARE(rows("tblQuoteItems"), 1);
    QCOMPARE(rows("tblImportedDocument"), 1);
    const QString log = QString::fromLatin1(folder.readBytes("Log.txt"));
    if (committed) {
        QVERIFY2(again.standardError.contains(": This document was saved already; it is not saved again: " + name),
                 qPrintable(again.standardError));
        QCOMPARE(again.standardError.count("MSGBOX"), 1);
        // The killed save ended before its log line; the second one logs what it did.
        QVERIFY(log.endsWith("\"Removed quote saved before " + name + "\"\r\n"));
        QCOMPARE(log.count("Saved quote "), 0);
    } else {
        QVERIFY2(!again.standardError.contains("MSGBOX"), qPrintable(again.standardError));
        QVERIFY(log.endsWith("\"Saved quote " + name + "\"\r\n"));
    }
}

// Killed between the claim of a Delete and the removal: the document is listed again under
// its own name at the next start, and a Delete then removes it.
void TestE2E::killedDuringDeleteKeepsTheDocument()
{
    vx::test::ProgramFolder folder;
    const QString name = "QUOTEDOC_Main_42_Q100_20261212101500.txt";
    folder.writeLines("downloads/" + name, {"INVNUMBER,Q100"});
    const vx::test::ProgramRun first = vx::test::runProgram(
        "offerlift", vx::test::withRobot(folder.environment(), "click cmdShow\ncell Grid1 1 1\nclick cmdDelete"),
        "offerlift.delete-after-claim");
    QVERIFY2(first.killedAtFailpoint, qPrintable(first.standardError));
    QVERIFY(folder.exists("downloads/." + name + ".saving"));

    const vx::test::ProgramRun again = vx::test::runProgram(
        "offerlift", vx::test::withRobot(folder.environment(),
                                         "click cmdShow\ncell Grid1 1 1\nclick cmdDelete\nclose frmQuotes"));
    QVERIFY2(again.finished && again.exitCode == 0, qPrintable(again.standardError));
    QVERIFY2(!again.standardError.contains("ROBOT STUCK"), qPrintable(again.standardError));
    QVERIFY(!folder.exists("downloads/" + name));
    QVERIFY(!folder.exists("downloads/." + name + ".saving"));
    QVERIFY(QString::fromLatin1(folder.readBytes("Log.txt")).endsWith("\"Deleted quote " + name + "\"\r\n"));
}

// A second copy on the same program folder is refused while the first runs: it would claim
// and remove the same downloaded files.
void TestE2E::secondCopyIsRefused()
{
    vx::test::ProgramFolder folder;
    QProcess first;
    first.setProcessEnvironment(folder.environment());
    first.start(vx::test::executable("offerlift"), {});
    QVERIFY2(first.waitForStarted(10000), qPrintable(first.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(folder.exists(".offerlift.lock"), 10000);
    QVERIFY(!first.waitForFinished(1000));
    const vx::test::ProgramRun second = vx::test::runProgram("offerlift", folder.environment());
    first.kill();
    first.waitForFinished();
    QVERIFY(second.finished);
    QCOMPARE(second.exitCode, 1);
    QVERIFY2(second.standardError.contains("MSGBOX Offerlift: Offerlift is already running on this program folder."),
             qPrintable(second.standardError));
}

// Check, then Close at once: the web-server program goes on writing its document after the
// program ended. A copy started again meanwhile lists nothing while that run goes on (it
// would list the document half written, 3 of its 10 lines, and could save it so); once the
// run has ended, the whole document is listed and saved.
void TestE2E::laterCopyWaitsForAnEarlierFetch()
{
    vx::test::ProgramFolder folder;
    vx::SaveSetting("VELTRIX", "COMMS", "STORENAME", "Main");
    const QString master = folder.createDatabase("Stores/Main/Master.mdb", "Master");
    quotestest::writeSlowWebServer(folder.file("VELTRIX_WEBSERVER.EXE"), "2.5");

    const vx::test::ProgramRun first =
        vx::test::runProgram("offerlift", vx::test::withRobot(folder.environment(), "press cmdCheck\nclick cmdClose"));
    QVERIFY2(first.finished && first.exitCode == 0, qPrintable(first.standardError));
    QVERIFY(folder.exists("WEBSERVER.RUN"));
    const qint64 webServer = folder.readBytes("webserver.pid").trimmed().toLongLong();
    QVERIFY(quotes::ProcessStartTime(webServer) >= 0);   // still writing
    // The note names the web-server program that holds the listing.
    QVERIFY(quotes::FetchingMessage({quotes::RunOf(webServer)})
                .startsWith(QString("The web server program (process %1, running since ").arg(webServer)));

    // The go-ahead for the second listing comes once the web-server program has ended.
    const auto ended = [&] {
        if (folder.exists("held") && quotes::ProcessStartTime(webServer) < 0 && !folder.exists("go"))
            folder.writeBytes("go", {});
        return false;
    };
    const vx::test::ProgramRun again = vx::test::runProgram(
        "offerlift",
        vx::test::withRobot(folder.environment(),
                            "click cmdShow\n"
                            "expect Label1 " + quotes::FetchingMessage({quotes::RunOf(webServer)}) + "\n"
                            "touch " + folder.file("held") + "\nwait " + folder.file("go")
                                + "\nclick cmdShow\ncell Grid1 1 1\nclick cmdSave\nclose frmQuotes"),
        {}, ended);
    QVERIFY2(again.finished && again.exitCode == 0, qPrintable(again.standardError));
    QVERIFY2(!again.standardError.contains("ROBOT STUCK"), qPrintable(again.standardError));
    QVERIFY2(!again.standardError.contains("MSGBOX"), qPrintable(again.standardError));
    vx::db::Connection c;
    c.openFile(master);
    QCOMPARE(c.query("SELECT COUNT(*) AS n FROM tblQuote").integer("n"), 1);
    QCOMPARE(c.query("SELECT COUNT(*) AS n FROM tblQuoteItems").integer("n"), 10);
    QVERIFY(!folder.exists("downloads/QUOTEDOC_Main_42_Q100_20261212101500.txt"));
    QVERIFY(!folder.exists("WEBSERVER.RUN"));   // an ended run is forgotten
}

QTEST_GUILESS_MAIN(TestE2E)
#include "test_e2e.moc"
