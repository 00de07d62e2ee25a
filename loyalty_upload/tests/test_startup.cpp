// Start-up gate, store list and station list of the main window.
#include <QtTest>

#include "frmmain.h"
#include "loyal_fixture.h"
#include "loyalstate.h"
#include "mdmain.h"

#include <vx/messages.h>
#include <vx/screenshot.h>

using namespace loyal;
using loyaltest::LoyalFolder;

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void noStoreEndsProgram_data();
    void noStoreEndsProgram();
    void stationList();
    void activeText_data();
    void activeText();
    void storeChangeReplacesStations();
    void emptyStationList();
    void missingMasterDatabase();
    void missingStoreList();
    void storeNameLeavingStoresOpensNothing_data();
    void storeNameLeavingStoresOpensNothing();
    void unallocatedButtonAtStart_data();
    void unallocatedButtonAtStart();
};

// The two rows differ only in whether STORENAME is absent or saved as an empty string, and both
// must end the program in the same way.
void TestStartup::noStoreEndsProgram_data()
{
    QTest::addColumn<bool>("saved");
    QTest::newRow("missing") << false;
    QTest::newRow("empty") << true;
}

void TestStartup::noStoreEndsProgram()
{
    QFETCH(bool, saved);
    LoyalFolder f;
    // Removing the setting first makes the "missing" row start with no value at all; the next line
    // then saves an empty value only for the "empty" row.
    vx::SettingsStore().remove("VELTRIX", "COMMS", "STORENAME");
    if (saved)
        vx::SaveSetting("VELTRIX", "COMMS", "STORENAME", "");
    vx::MessageScript messages;
    loyaltest::ExitSeam exitSeam;
    LoyalState s;
    // Main must leave by throwing vx::ProgramEnded rather than returning, after showing exactly
    // one information message, and no main window may be left in the state.
    QVERIFY_THROWS_EXCEPTION(vx::ProgramEnded, Main(s));
    QCOMPARE(int(messages.shown.size()), 1);
    QCOMPARE(messages.shown[0].title, QString("No Store Selected"));
    QCOMPARE(messages.shown[0].text,
             QString("VELTRIX backoffice needs to be opened first and a store selected. This will register a store.\r\n"
                     "No store has been registered."));
    QCOMPARE(messages.shown[0].icon, vx::MsgIcon::Information);
    QVERIFY(!s.MainWindow);
}

// Runs the whole start-up through Main with two stores and three locations, then checks the grid,
// the buttons and the fonts of the window it opens.
void TestStartup::stationList()
{
    LoyalFolder f({"DEMO", "NORTH"});
    vx::SaveSetting("VELTRIX", "COMMS", "STORENAME", "SOMEWHERE ELSE");   // any registered name starts it
    f.addStation(1, "Stations/Till1");
    f.addStation(2, "Stations/Till2");
    // Location 3 has a null name and path and tillactive "0", so its row must show blank name and
    // path cells and NOT Active.
    f.addLocation(3, QVariant(), QVariant(), "0");
    vx::MessageScript messages;
    LoyalState s;
    Main(s);
    auto *w = qobject_cast<frmMain *>(s.MainWindow.data());
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QVERIFY(messages.shown.empty());
    QCOMPARE(w->windowTitle(), QString("Collect and Upload Points data"));
    QCOMPARE(w->cbStore->count(), 2);
    // The box shows the first store in the list, DEMO, even though the registered name is
    // SOMEWHERE ELSE.
    QCOMPARE(w->cbStore->currentText(), QString("DEMO"));
    // Four rows are the header row plus one row for each of the three locations.
    QCOMPARE(w->GridLoc->rows(), 4);
    const QStringList captions{"Location ID", "Location Name", "Location Path", "Active"};
    for (int c = 1; c <= 4; ++c)
        QCOMPARE(w->GridLoc->cellText(0, c), captions[c - 1]);
    QCOMPARE(w->GridLoc->cellText(1, 1), QString("1"));
    QCOMPARE(w->GridLoc->cellText(1, 2), QString("Till 1"));
    QCOMPARE(w->GridLoc->cellText(1, 3), f.path("Stations/Till1"));
    QCOMPARE(w->GridLoc->cellText(1, 4), QString("Active"));
    // Active and not-active cells are told apart by these two pinned back colours.
    QCOMPARE(w->GridLoc->cellBackColor(1, 4), 0xC0FFC0u);
    QCOMPARE(w->GridLoc->cellText(3, 2), QString());
    QCOMPARE(w->GridLoc->cellText(3, 3), QString());
    QCOMPARE(w->GridLoc->cellText(3, 4), QString("NOT Active"));
    QCOMPARE(w->GridLoc->cellBackColor(3, 4), 0xFFu);
    QCOMPARE(w->GridLoc->columnWidthUnits(2), 200);
    QCOMPARE(w->GridLoc->columnWidthUnits(3), 300);
    // Upload and unallocated points start disabled, and both detail grids start hidden inside the
    // window.
    QVERIFY(!w->cmdUpload->isEnabled());
    QVERIFY(!w->cmdUnallocPoints->isEnabled());
    QVERIFY(!w->GridCards->isVisibleTo(w));
    QVERIFY(!w->GridPoints->isVisibleTo(w));
    QVERIFY(!s.Cn && !s.Cn2);   // each list closes its connection
    // Arial 9.75 as designed, not cut to 9.
    QCOMPARE(w->cbStore->font().pointSizeF(), 9.75);
    QCOMPARE(w->findChild<QLabel *>("lblStore")->font().pointSizeF(), 9.75);
    vx::saveScreenshot(w, "loyaltypush", "frmMain");
    w->cmdClose_Click();
    // QTRY_VERIFY polls, so the window may be released after cmdClose_Click returns rather than
    // during it.
    QTRY_VERIFY(!s.MainWindow);
}

// Only the exact text "1" counts as active: a trailing blank, "Y", "0" and a null value all show
// NOT Active.
void TestStartup::activeText_data()
{
    QTest::addColumn<QVariant>("tillactive");
    QTest::addColumn<QString>("shown");
    QTest::newRow("1") << QVariant("1") << "Active";
    QTest::newRow("1 with blank") << QVariant("1 ") << "NOT Active";
    QTest::newRow("Y") << QVariant("Y") << "NOT Active";
    QTest::newRow("0") << QVariant("0") << "NOT Active";
    QTest::newRow("Null") << QVariant() << "NOT Active";
}

void TestStartup::activeText()
{
    QFETCH(QVariant, tillactive);
    QFETCH(QString, shown);
    LoyalFolder f;
    f.addLocation(7, "Bar", f.path("Bar"), tillactive);
    vx::MessageScript messages;
    LoyalState s;
    // The form is built and loaded directly, without going through Main.
    frmMain w(s);
    w.Form_Load();
    // Two rows are the header plus the single location.
    QCOMPARE(w.GridLoc->rows(), 2);
    QCOMPARE(w.GridLoc->cellText(1, 4), shown);
}

void TestStartup::storeChangeReplacesStations()
{
    LoyalFolder f({"DEMO", "NORTH"});
    f.addStation(1, "Stations/Till1");
    f.addStation(2, "Stations/Till2");
    f.addStation(3, "Stations/Till3");
    // Till 9 is the only station given the NORTH store, so it alone should remain after the
    // switch.
    f.addStation(9, "North/Till9", "1", "NORTH");
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    QCOMPARE(w.GridLoc->rows(), 4);
    // Changing the index reloads the grid for NORTH: 4 rows (header plus three DEMO tills) drop to
    // 2 (header plus till 9), and row 2 must be empty so no DEMO row is left behind.
    w.cbStore->setCurrentIndex(1);   // the box's click
    QCOMPARE(w.GridLoc->rows(), 2);
    QCOMPARE(w.GridLoc->cellText(1, 1), QString("9"));
    QCOMPARE(w.GridLoc->cellText(1, 3), f.path("North/Till9"));
    QCOMPARE(w.GridLoc->cellText(2, 1), QString());
    QCOMPARE(s.StoreName, QString("NORTH"));
    QVERIFY(messages.shown.empty());
}

// With no locations the grid keeps only its header row, and the headers are still written.
void TestStartup::emptyStationList()
{
    LoyalFolder f;
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    QCOMPARE(w.GridLoc->rows(), 1);
    QCOMPARE(w.GridLoc->cellText(0, 4), QString("Active"));
    QVERIFY(messages.shown.empty());
}

void TestStartup::missingMasterDatabase()
{
    LoyalFolder f({"DEMO"});
    // GONE is listed as a store but has no folder, so selecting it must fail to open its master
    // database.
    f.execute("store.mdb", "INSERT INTO tblStores (storename) VALUES (?)", {"GONE"});
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    w.cbStore->setCurrentIndex(1);
    QCOMPARE(int(messages.shown.size()), 1);
    QCOMPARE(messages.shown[0].title, QString("Database Location Error"));
    QCOMPARE(messages.shown[0].icon, vx::MsgIcon::Exclamation);
    const QString expectedStart = "The system can't connect to the main database path: " + s.MasterPath + ".\r\n\r\n"
        "Check that the folder name was not changed. If the main database is on a network then check all the network "
        "settings.\r\n\r\n";
    QVERIFY2(messages.shown[0].text.startsWith(expectedStart), qPrintable(messages.shown[0].text));
    // MasterPath is still set to the failed path, which the message quotes, while the grid is cut
    // back to its header and no connection is kept.
    QVERIFY(s.MasterPath.endsWith("GONE/MASTER.MDB"));
    QCOMPARE(w.GridLoc->rows(), 1);
    QVERIFY(!s.Cn);
}

void TestStartup::missingStoreList()
{
    // A bare program folder has no store database, so the store list cannot open.
    vx::test::ProgramFolder f;
    vx::SaveSetting("VELTRIX", "COMMS", "STORENAME", "DEMO");
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    QCOMPARE(int(messages.shown.size()), 1);   // the store list's message only
    QCOMPARE(messages.shown[0].title, QString("Database Location Error"));
    QVERIFY(messages.shown[0].text.startsWith("The system can't connect to the store list: "));
    // The box stays empty and the grid keeps only its header row.
    QCOMPARE(w.cbStore->count(), 0);
    QCOMPARE(w.GridLoc->rows(), 1);
}

// Each store name would lead outside the stores folder (a parent path or an absolute one) or names
// no folder at all, and each must give a location error.
void TestStartup::storeNameLeavingStoresOpensNothing_data()
{
    QTest::addColumn<QString>("store");
    QTest::newRow("parent folder") << "..\\Elsewhere";
    QTest::newRow("absolute") << "/tmp";
    QTest::newRow("empty") << "";
}

void TestStartup::storeNameLeavingStoresOpensNothing()
{
    QFETCH(QString, store);
    LoyalFolder f;
    // Elsewhere holds an active location, so if that database were opened the grid would show a
    // second row instead of one.
    f.folder.createDatabase("Elsewhere/MASTER.MDB", "Master");
    f.execute("Elsewhere/MASTER.MDB", "INSERT INTO tblLocations (id, tillactive) VALUES (1, '1')");
    // The store list is replaced so that it holds only the row's name.
    f.execute("store.mdb", "DELETE FROM tblStores");
    f.execute("store.mdb", "INSERT INTO tblStores (storename) VALUES (?)", {store});
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    QCOMPARE(int(messages.shown.size()), 1);
    QCOMPARE(messages.shown[0].title, QString("Database Location Error"));
    QCOMPARE(w.GridLoc->rows(), 1);
}

// The rows cover the new file alone, no files, only the backup left by an interrupted re-upload,
// both files, and a backup that exists but is empty.
void TestStartup::unallocatedButtonAtStart_data()
{
    QTest::addColumn<QStringList>("unallocated");   // UNALLOCATEDPOINTS.TXT; null: none
    QTest::addColumn<QStringList>("old");           // UNALLOCATEDPOINTSOLD.TXT; null: none
    QTest::addColumn<bool>("enabled");
    const QStringList line{"6009,4,S9,2026-12-10,ANN,1,1"};
    const QStringList other{"6008,2,S8,2026-12-10,ANN,1,1"};
    QTest::newRow("with UNALLOCATEDPOINTS.TXT") << line << QStringList() << true;
    QTest::newRow("without") << QStringList() << QStringList() << false;
    QTest::newRow("interrupted re-upload") << QStringList() << line << true;
    QTest::newRow("interrupted re-upload and new lines") << other << line << true;
    // QStringList{} equals QStringList(), so the data cannot tell this row from "without"; the
    // data tag is used below to still write an empty backup file.
    QTest::newRow("empty backup") << QStringList() << QStringList{} << false;
}

void TestStartup::unallocatedButtonAtStart()
{
    QFETCH(QStringList, unallocated);
    QFETCH(QStringList, old);
    QFETCH(bool, enabled);
    LoyalFolder f;
    // A file is written only for a non-empty list, so an empty list means the file does not exist.
    if (!unallocated.isEmpty())
        f.folder.writeLines("UNALLOCATEDPOINTS.TXT", unallocated);
    if (!old.isEmpty() || QByteArray(QTest::currentDataTag()) == "empty backup")
        f.folder.writeLines("UNALLOCATEDPOINTSOLD.TXT", old);
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    QCOMPARE(w.cmdUnallocPoints->isEnabled(), enabled);
    // The fore colour is pinned whether or not the button is enabled.
    QCOMPARE(w.cmdUnallocPoints->foreColor(), 0xFFu);
    // Lines of an interrupted re-upload come back first in UNALLOCATEDPOINTS.TXT.
    if (enabled)
        QCOMPARE(f.lines("UNALLOCATEDPOINTS.TXT"), old + unallocated);
    // The backup file must be gone after Form_Load in every row, including the empty backup and
    // the rows that never had one.
    QVERIFY(!f.folder.exists("UNALLOCATEDPOINTSOLD.TXT"));
    QVERIFY(messages.shown.empty());
}

// QTEST_MAIN supplies main and runs every slot; the moc include is needed because a Q_OBJECT class
// is declared in this .cpp file.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
