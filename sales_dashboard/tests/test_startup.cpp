/*
 * Checks program startup. It covers ending at once without the config file, and showing the main
 * window and then loading its stations and stored tab. It also covers making the dashboard
 * database from the master template, opening database files, reading a store's station list and
 * the master folder, the progress window, and the built program's exit code. Each case builds its
 * program folder with DashFolder and, where messages matter, collects them with vx::MessageScript.
 * The report state lives in a DashState that is passed to every call.
 */
#include <QtTest>

#include "dashstate.h"
#include "frmmain.h"
#include "frmmain_fixture.h"
#include "frmupdating.h"
#include "mdmain.h"
#include "mdopendatabase.h"

#include <vx/button.h>
#include <vx/grid.h>
#include <vx/messages.h>
#include <vx/screenshot.h>

using namespace dash;
using dashtest::DashFolder;

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void missingConfigEndsProgramBeforeAnything();
    void mainShowsWindowWithStationsAndStoredTab();
    void tabChoiceIsRemembered();
    void storedTab_data();
    void storedTab();
    void createDashboardDatabaseCopiesOnce();
    void openDatabaseFile();
    void stationListFromSetup();
    void stationListWithoutStoreName();
    void unreadableStationListIsReported_data();
    void unreadableStationListIsReported();
    void masterFolder_data();
    void masterFolder();
    void progressWindow();
    void programEndsWithoutConfig();
};

void TestStartup::missingConfigEndsProgramBeforeAnything()
{
    // DashFolder(false) gives a folder without the config file, while the master Sales.mdb
    // template is present.
    DashFolder f(false);
    f.folder.createDatabase("Master/Database/Sales.mdb", "Sales");
    vx::MessageScript messages;
    // With exitSeam in place, Main ends by throwing vx::ProgramEnded, which the next line expects.
    dashtest::ExitSeam exitSeam;
    DashState s;
    QVERIFY_THROWS_EXCEPTION(vx::ProgramEnded, Main(s));
    QCOMPARE(int(messages.shown.size()), 1);
    QCOMPARE(messages.shown[0].text, QString("The DASHBOARD_CONFIG.INI file is missing. "));
    QCOMPARE(messages.shown[0].icon, vx::MsgIcon::Information);
    QCOMPARE(messages.shown[0].title, QString("Tillview"));
    // Main ends before anything else: no main window and no Posdata/Dashboard.mdb, even though the
    // template exists.
    QVERIFY(!s.MainWindow);
    QVERIFY(!f.folder.exists("Posdata/Dashboard.mdb"));
}

void TestStartup::mainShowsWindowWithStationsAndStoredTab()
{
    DashFolder f;
    f.folder.createDatabase("Master/Database/Sales.mdb", "Sales");
    f.addStation(1, "Till 1", "Stations/Till1", 1520.40, 38);
    f.addStation(2, "Till 2", "Stations/Till2", 942.65, 21);
    // Location 3 has "0" in its active column, yet it still counts as a location below.
    f.addLocation(3, "Bar", f.path("Stations/Bar"), "0");
    f.setMaster(f.path("Stations/Till1"));
    f.addOpenTable("Stations/Till1", "12_Anna_12-12-2026_1230_Window_4_1_12-12-2026_1315_0_245.50");
    f.addOpenTable("Stations/Till1", "6_Sipho_12-12-2026_1305_Birthday_8_0_12-12-2026_1340_0_1318.00");
    // The stored tab setting "2" must select the third tab.
    vx::SaveSetting("VELTRIX", "COMMS", "DASHBOARD", "2");
    vx::MessageScript messages;

    DashState s;
    Main(s);
    auto *w = qobject_cast<frmMain *>(s.MainWindow.data());
    QVERIFY(w);
    QVERIFY(w->isVisible());
    // Main shows the window first. Loading happens later in the event loop, which QTRY_VERIFY
    // waits for.
    QVERIFY(!w->loaded());   // shown first; the load runs in the event loop
    QTRY_VERIFY(w->loaded());
    QCOMPARE(s.RegisteredStore, QString("DEMO"));
    QVERIFY(f.folder.exists("Posdata/Dashboard.mdb"));
    QCOMPARE(w->LocationCount, std::int16_t(3));
    QCOMPARE(w->GridLocs->cellText(3, 2), QString("Bar"));
    QCOMPARE(w->MasterFolder, f.path("Stations/Till1"));
    QCOMPARE(w->lblMasterPath->text(), f.path("Stations/Till1"));
    // The stored tab was selected before the first refresh.
    QCOMPARE(w->SSTab1->currentIndex(), 2);
    QCOMPARE(w->GridTab->rows(), 3);
    // At least caption, three station rows and a totals row.
    QVERIFY(w->GridFin->rows() >= 4);   // captions, three stations, totals
    QCOMPARE(w->GridFin->cellText(1, 1), QString("1520.40"));
    QVERIFY(!s.Updating);
    // The setting must still read "2" after startup.
    QCOMPARE(vx::GetSetting("VELTRIX", "COMMS", "DASHBOARD"), QString("2"));
    QVERIFY(messages.shown.empty());

    vx::saveScreenshot(w, "tillview", "frmMain_locations");
    w->SSTab1->setCurrentIndex(0);
    vx::saveScreenshot(w, "tillview", "frmMain");
    w->SSTab1->setCurrentIndex(1);
    vx::saveScreenshot(w, "tillview", "frmMain_opentables");

    // The report buttons of the financial tab open the station's report.
    w->GridFin->setActiveCell(1, 1);
    // The financial button opens the report of the station in the current row, row 1.
    w->cmdFin->click();
    QVERIFY(s.Report && s.Report->isVisible());
    // The report is deleted before the main window is closed.
    delete s.Report.data();

    w->cmdClose->click();
    // Closing the main window must clear s.MainWindow, and QTRY_VERIFY waits for this.
    QTRY_VERIFY(!s.MainWindow);
}

void TestStartup::tabChoiceIsRemembered()
{
    DashFolder f;
    f.addStation(1, "Till 1", "Stations/Till1", 100, 2);
    vx::MessageScript messages;
    DashState s;
    s.RegisteredStore = "DEMO";
    frmMain w(s);
    w.Form_Load();
    // With no stored setting the first tab is selected.
    QCOMPARE(w.SSTab1->currentIndex(), 0);   // nothing stored
    // Every change of tab saves the new index as text, as the two checks show.
    w.SSTab1->setCurrentIndex(1);
    QCOMPARE(vx::GetSetting("VELTRIX", "COMMS", "DASHBOARD"), QString("1"));
    w.SSTab1->setCurrentIndex(0);
    QCOMPARE(vx::GetSetting("VELTRIX", "COMMS", "DASHBOARD"), QString("0"));

    // "7" names no tab, so a new window stays on the first tab.
    vx::SaveSetting("VELTRIX", "COMMS", "DASHBOARD", "7");   // not a tab: the first stays
    frmMain again(s);
    again.Form_Load();
    QCOMPARE(again.SSTab1->currentIndex(), 0);
    QVERIFY(messages.shown.empty());
}

void TestStartup::storedTab_data()
{
    QTest::addColumn<QString>("text");
    // StoredTab returns an optional index, and -1 marks no value. Per the rows, blanks are trimmed
    // (" 1 " gives 1) and only 0 to 2 are accepted. "3", "-1", letters and empty text give
    // nothing.
    QTest::addColumn<int>("tab");   // -1: none
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("2") << "2" << 2;
    QTest::newRow("blanks") << " 1 " << 1;
    QTest::newRow("3") << "3" << -1;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("letters") << "two" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestStartup::storedTab()
{
    QFETCH(QString, text);
    QFETCH(int, tab);
    const auto got = StoredTab(text);
    QCOMPARE(got.value_or(-1), tab);
}

void TestStartup::createDashboardDatabaseCopiesOnce()
{
    DashFolder f;
    DashState s;
    // Without the master template nothing is made and the call returns false.
    QVERIFY(!CreateDashboardDatabase(s));   // no template: nothing made
    QVERIFY(!f.folder.exists("Posdata/Dashboard.mdb"));

    f.folder.createDatabase("Master/Database/Sales.mdb", "Sales");
    QVERIFY(CreateDashboardDatabase(s));
    QCOMPARE(f.folder.readBytes("Posdata/Dashboard.mdb"), f.folder.readBytes("Master/Database/Sales.mdb"));

    // A Dashboard.mdb that already exists is kept as it is, and the call still returns true.
    f.folder.writeBytes("Posdata/Dashboard.mdb", "kept as it is");
    QVERIFY(CreateDashboardDatabase(s));
    QCOMPARE(f.folder.readBytes("Posdata/Dashboard.mdb"), QByteArray("kept as it is"));

    // A template that is a link to the shop's own copy.
    QVERIFY(QFile::remove(f.folder.file("Posdata/Dashboard.mdb")));
    QVERIFY(QFile::rename(f.folder.file("Master/Database/Sales.mdb"), f.folder.file("Master/Sales.shared")));
    // The template becomes a symbolic link. The result must be a plain file with the linked file's
    // contents, not a link.
    QVERIFY(QFile::link(f.folder.file("Master/Sales.shared"), f.folder.file("Master/Database/Sales.mdb")));
    QVERIFY(CreateDashboardDatabase(s));
    QCOMPARE(f.folder.readBytes("Posdata/Dashboard.mdb"), f.folder.readBytes("Master/Sales.shared"));
    QVERIFY(!QFileInfo(f.folder.file("Posdata/Dashboard.mdb")).isSymLink());
}

void TestStartup::openDatabaseFile()
{
    DashFolder f;
    vx::MessageScript messages;
    DashState s;
    const QString setup = f.setupDatabase();
    // On success the connection is open and OpenError is empty.
    QVERIFY(OpenDatabaseFile(s, setup));
    QVERIFY(s.Connection && s.Connection->isOpen());
    QVERIFY(s.OpenError.isEmpty());

    // Opening another file closes the first; a failure leaves no connection and a reason.
    QVERIFY(!OpenDatabaseFile(s, f.folder.file("Posdata/missing.mdb")));
    QVERIFY(!s.Connection);
    QVERIFY(!s.OpenError.isEmpty());

    // 46 bytes repeated 40 times give 1840 bytes of text that is not a database.
    f.folder.writeBytes("Posdata/broken.mdb", QByteArray("this is not a database at all, not even close", 46).repeated(40));
    QVERIFY(!OpenDatabaseFile(s, f.folder.file("Posdata/broken.mdb")));
    QVERIFY(!s.Connection);

    // Opening the good file again must still work after the two failures.
    QVERIFY(OpenDatabaseFile(s, setup));
    QVERIFY(messages.shown.empty());
}

void TestStartup::stationListFromSetup()
{
    DashFolder f;
    // Locations are added in ID order 9, 3, 7, 12, 14. The grid must list them as 3, 7, 9, 12, 14.
    f.addLocation(9, "Bar", "/pos/bar", "Yes");
    f.addLocation(3, "Till 1", "/pos/till1", "1");
    // A NULL name and path must show as empty cells, and below a NULL active value also shows
    // empty.
    f.addLocation(7, QVariant(), QVariant(), "0");
    f.addLocation(12, "Patio", "/pos/patio", QVariant());
    // The active value here is an integer, and it must show as "1".
    f.addLocation(14, "Deli", "/pos/deli", 1);
    vx::MessageScript messages;
    DashState s;
    s.RegisteredStore = "DEMO";
    frmMain w(s);
    w.LoadAllLocations();

    QCOMPARE(w.LocationCount, std::int16_t(5));
    // The header row plus five locations.
    QCOMPARE(w.GridLocs->rows(), 6);
    QCOMPARE(w.GridLocs->cols(), 5);
    const QStringList header{"", "LocID", "Description", "Path", "Active"};
    for (int c = 0; c < 5; ++c)
        QCOMPARE(w.GridLocs->cellText(0, c), header[c]);
    const QList<QStringList> rows{{"3", "Till 1", "/pos/till1", "1"},
                                  {"7", "", "", "0"},
                                  {"9", "Bar", "/pos/bar", "Yes"},
                                  {"12", "Patio", "/pos/patio", ""},
                                  {"14", "Deli", "/pos/deli", "1"}};
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 4; ++c)
            QCOMPARE(w.GridLocs->cellText(r + 1, c + 1), rows[r][c]);
    QCOMPARE(w.GridLocs->columnWidthUnits(2), 250);
    QCOMPARE(w.GridLocs->columnWidthUnits(3), 250);
    // The setup database is closed again after the list is read.
    QVERIFY(!s.Connection);   // closed again
    QVERIFY(!s.Updating);
    QVERIFY(messages.shown.empty());
}

void TestStartup::stationListWithoutStoreName()
{
    // With an empty store name the location is put in Stores/Setup.mdb, and the window must still
    // list it.
    DashFolder f(true, QString());
    f.addLocation(4, "Only", "/pos/only", "1", "Stores/Setup.mdb");
    vx::MessageScript messages;
    DashState s;
    Main(s);
    auto *window = qobject_cast<frmMain *>(s.MainWindow.data());
    QVERIFY(window);
    QTRY_VERIFY(window->loaded());
    frmMain &w = *window;
    QCOMPARE(s.RegisteredStore, QString());
    QCOMPARE(w.LocationCount, std::int16_t(1));
    QCOMPARE(w.GridLocs->cellText(1, 2), QString("Only"));
    QVERIFY(messages.shown.empty());
    delete window;
}

void TestStartup::unreadableStationListIsReported_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<bool>("makeSetup");
    QTest::addColumn<QString>("reason");
    // The rows give a store without its own Setup.mdb, and store names ".." and "DEMO/../DEMO",
    // which must be rejected as folder names.
    QTest::newRow("store without Setup.mdb") << "NORTH" << true << "Setup.mdb";
    QTest::newRow("store name leaving the stores folder") << ".." << true << "\"..\" is not a folder name";
    QTest::newRow("store name with a separator") << "DEMO/../DEMO" << true << "is not a folder name";
}

void TestStartup::unreadableStationListIsReported()
{
    QFETCH(QString, store);
    QFETCH(bool, makeSetup);
    QFETCH(QString, reason);
    DashFolder f(true, store);
    if (makeSetup)
        f.addLocation(1, "Till 1", "/pos/till1", "1");
    // Setup.mdb at the program folder's root stays unread, as the zero location count proves.
    f.folder.createDatabase("Setup.mdb", "Setup");   // never reached through ".."
    vx::MessageScript messages;
    DashState s;
    s.RegisteredStore = store;
    frmMain w(s);
    w.Form_Load();
    // A failed read leaves only header rows and exactly one message titled "Database Location
    // Error".
    QCOMPARE(w.LocationCount, std::int16_t(0));
    QCOMPARE(w.GridLocs->rows(), 1);
    QCOMPARE(w.GridLocs->cellText(0, 1), QString("LocID"));
    QCOMPARE(w.GridFin->rows(), 1);   // no station rows
    QCOMPARE(int(messages.shown.size()), 1);
    QCOMPARE(messages.shown[0].title, QString("Database Location Error"));
    QVERIFY2(messages.shown[0].text.contains(reason), qPrintable(messages.shown[0].text));
    QVERIFY(!s.Connection);
}

void TestStartup::masterFolder_data()
{
    QTest::addColumn<QStringList>("posconfig");
    QTest::addColumn<QString>("expected");   // "<app>" stands for the program folder
    QTest::newRow("no Posconfig.ini") << QStringList{} << "<app>";
    QTest::newRow("key missing") << QStringList{"[POS_STATIONS]", "MasterTill=1"} << "<app>";
    // An empty key gives an empty master folder, not the program folder.
    QTest::newRow("key empty") << QStringList{"[POS_STATIONS]", "Masterpath="} << "";
    // Section and key names are matched without regard to case.
    QTest::newRow("key set") << QStringList{"[pos_stations]", "MASTERPATH=/srv/pos/till1"} << "/srv/pos/till1";
}

void TestStartup::masterFolder()
{
    QFETCH(QStringList, posconfig);
    QFETCH(QString, expected);
    DashFolder f;
    f.addLocation(1, "Till 1", "/pos/till1", "1");
    if (!posconfig.isEmpty())
        f.folder.writeLines("Posdata/Posconfig.ini", posconfig);
    vx::MessageScript messages;
    DashState s;
    s.RegisteredStore = "DEMO";
    frmMain w(s);
    w.LoadAllLocations();
    // "<app>" in the expected value is replaced by s.AppDir.
    expected.replace("<app>", s.AppDir);
    QCOMPARE(w.MasterFolder, expected);
    QCOMPARE(w.lblMasterPath->text(), expected);
}

void TestStartup::progressWindow()
{
    DashFolder f;
    DashState s;
    frmUpdating &u = ShowUpdating(s);
    QCOMPARE(UpdatingWindow(s), &u);
    // A second ShowUpdating returns the window already shown.
    QCOMPARE(&ShowUpdating(s), &u);   // one window at a time
    QCOMPARE(u.lblCaption->text(), QString("Collecting data....please wait"));
    QVERIFY(u.lblTill->text().isEmpty());
    u.lblTill->setText("Extracting from POS 2");
    vx::saveScreenshot(&u, "tillview", "frmUpdating");
    UnloadUpdating(s);
    QVERIFY(!UpdatingWindow(s));
    // A second unload with no window shown does nothing.
    UnloadUpdating(s);   // nothing shown: nothing happens
}

void TestStartup::programEndsWithoutConfig()
{
    const QString exe = vx::test::executable("tillview");
    // The case is skipped when the executable has not been built.
    if (!QFileInfo::exists(exe))
        QSKIP("tillview is not built");
    DashFolder f(false);
    f.folder.createDatabase("Master/Database/Sales.mdb", "Sales");
    QProcess p;
    // The process gets the folder's environment, so it runs in the prepared program folder without
    // the config file.
    p.setProcessEnvironment(f.folder.environment());
    p.start(exe, {});
    // Waits up to 30000 ms for the process to end.
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // A normal exit with code 1, and the missing-config message written to standard error.
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(QString::fromUtf8(p.readAllStandardError())
                .contains("MSGBOX Tillview: The DASHBOARD_CONFIG.INI file is missing. "));
    QVERIFY(!f.folder.exists("Posdata/Dashboard.mdb"));
}

// QTEST_MAIN supplies main() to run every slot. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
