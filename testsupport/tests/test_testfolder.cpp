/*
 * Exercises ProgramFolder, a temporary program folder for tests: while it lives it points
 * VELTRIX_APP_DIR and VELTRIX_SETTINGS at itself, and once destroyed it removes itself and puts
 * both variables back as they were. The tests also check the environment it hands to child
 * processes, its file helpers that accept slash or backslash paths, and its databases built from a
 * named schema. The last test checks that runProgram still records a finished run when the `done`
 * callback serves events. Each test makes its own folder; the only shared state is the process
 * environment, and the first test clears both variables before it returns.
 */
#include <vx/testfolder.h>

#include <vx/database.h>

#include <QFileInfo>
#include <QtTest>

class TestFolder : public QObject {
    Q_OBJECT
private slots:
    void environmentPointsAtFolderAndIsRestored_data();
    void environmentPointsAtFolderAndIsRestored();
    void childEnvironment();
    void filesAreWrittenAsWindowsText();
    void databasesAreMadeFromSchema();
    void unknownSchemaThrowsAndLeavesNoFile();
    void runSeesAnEndThatDoneServed();
};

void TestFolder::environmentPointsAtFolderAndIsRestored_data()
{
    QTest::addColumn<bool>("previouslySet");
    QTest::newRow("previously set") << true;
    QTest::newRow("previously unset") << false;
}

void TestFolder::environmentPointsAtFolderAndIsRestored()
{
    QFETCH(bool, previouslySet);
    // Sets or clears both variables first, so the restore is checked from both starting states.
    if (previouslySet) {
        qputenv("VELTRIX_APP_DIR", "/old/app");
        qputenv("VELTRIX_SETTINGS", "/old/settings.ini");
    } else {
        qunsetenv("VELTRIX_APP_DIR");
        qunsetenv("VELTRIX_SETTINGS");
    }
    QString folderPath;
    {
        vx::test::ProgramFolder folder;
        folderPath = folder.path();
        QCOMPARE(qEnvironmentVariable("VELTRIX_APP_DIR"), folder.path());
        QCOMPARE(qEnvironmentVariable("VELTRIX_SETTINGS"), folder.settingsPath());
        QVERIFY(QFileInfo(folder.file("Posdata")).isDir());
        // The settings file lies outside the folder tree.
        QVERIFY(!folder.settingsPath().startsWith(folder.path() + "/"));
    }
    // Destroying the folder deletes it from disk.
    QVERIFY(!QFileInfo::exists(folderPath));
    QCOMPARE(qEnvironmentVariableIsSet("VELTRIX_APP_DIR"), previouslySet);
    QCOMPARE(qEnvironmentVariableIsSet("VELTRIX_SETTINGS"), previouslySet);
    if (previouslySet) {
        QCOMPARE(qEnvironmentVariable("VELTRIX_APP_DIR"), QString("/old/app"));
        QCOMPARE(qEnvironmentVariable("VELTRIX_SETTINGS"), QString("/old/settings.ini"));
    }
    // Clears both variables so later tests start without them.
    qunsetenv("VELTRIX_APP_DIR");
    qunsetenv("VELTRIX_SETTINGS");
}

void TestFolder::childEnvironment()
{
    vx::test::ProgramFolder folder;
    const QProcessEnvironment env = folder.environment();
    QCOMPARE(env.value("VELTRIX_APP_DIR"), folder.path());
    QCOMPARE(env.value("VELTRIX_SETTINGS"), folder.settingsPath());
    QCOMPARE(env.value("VELTRIX_UNATTENDED"), QString("1"));
    QCOMPARE(env.value("QT_QPA_PLATFORM"), QString("offscreen"));
    QVERIFY(env.contains("PATH"));
    // executable gives an absolute path whose file name is the bare tool name.
    QCOMPARE(QFileInfo(vx::test::executable("make_demo")).fileName(), QString("make_demo"));
    QVERIFY(QFileInfo(vx::test::executable("make_demo")).isAbsolute());
}

void TestFolder::filesAreWrittenAsWindowsText()
{
    vx::test::ProgramFolder folder;
    // A backslash path maps to the same file as the slash form below the folder. Every line, the
    // empty one and the last included, ends in CR LF, and each accented letter is stored as a
    // single byte.
    folder.writeLines("\\KDSOrders\\order1", {QString::fromUtf8("Crème brûlée,1"), "", "Chips,2"});
    QVERIFY(folder.exists("KDSOrders/order1"));
    QCOMPARE(folder.file("\\KDSOrders\\order1"), folder.path() + "/KDSOrders/order1");
    QCOMPARE(folder.readBytes("KDSOrders/order1"),
             QByteArray("Cr\xE8me br\xFBl\xE9" "e,1\r\n\r\nChips,2\r\n"));

    // writeBytes stores raw bytes unchanged: the zero byte stays and \n is not turned into CR LF.
    folder.writeBytes("a/b/raw.bin", QByteArray("\x00\x01\n", 3));
    QCOMPARE(folder.readBytes("a\\b\\raw.bin"), QByteArray("\x00\x01\n", 3));
    // A missing file reads as empty bytes rather than failing.
    QVERIFY(folder.readBytes("missing.txt").isEmpty());
    QVERIFY(!folder.exists("missing.txt"));
}

void TestFolder::databasesAreMadeFromSchema()
{
    vx::test::ProgramFolder folder;
    const QString path = folder.createDatabase("Stores\\DEMO\\Setup.mdb", "setup");
    QCOMPARE(path, folder.file("Stores/DEMO/Setup.mdb"));
    vx::db::Connection c;
    c.openFile(path);
    c.execute("INSERT INTO tblLocations (id, description, connectdetail, tillactive) "
              "VALUES (?, ?, ?, ?)", {3, "Till 3", folder.path(), "1"});
    vx::db::Recordset rs = c.query("SELECT id,description,connectdetail,tillactive "
                                   "from tblLocations order by id");
    QCOMPARE(rs.recordCount(), 1);
    // The column is selected as tillactive and read as TILLACTIVE, so text() finds names
    // regardless of case.
    QCOMPARE(rs.text("TILLACTIVE"), QString("1"));
}

void TestFolder::unknownSchemaThrowsAndLeavesNoFile()
{
    vx::test::ProgramFolder folder;
    // An unknown schema makes createDatabase throw vx::db::Error without leaving a partial file
    // behind.
    QVERIFY_THROWS_EXCEPTION(vx::db::Error, folder.createDatabase("Posdata/x.mdb", "NoSuchDb"));
    QVERIFY(!folder.exists("Posdata/x.mdb"));
}

// A `done` that serves events (a test's own server answering meanwhile) may take the
// program's end notice itself: the run still counts as finished, with its exit code.
void TestFolder::runSeesAnEndThatDoneServed()
{
    const vx::test::ProgramRun run = vx::test::runProgram(
        QStringLiteral("/bin/sh"), QProcessEnvironment::systemEnvironment(), {},
        [] {
            // Waits 500 ms while serving events, longer than the 0.2 s child runs, then returns
            // false; the run must still count as finished with exit code 3.
            QTest::qWait(500);
            return false;
        },
        10000, {QStringLiteral("-c"), QStringLiteral("sleep 0.2; exit 3")});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 3);
}

QTEST_GUILESS_MAIN(TestFolder)
#include "test_testfolder.moc"
