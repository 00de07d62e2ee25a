/*
 * Tests the open-tables tab of the dashboard window and the three helpers behind it.
 * OpenTableFields splits an underscore-separated file name into the eleven grid fields,
 * IsListedOpenTable decides which names are listed, and CopyTheResdatFromMaster replaces the local
 * Resdat folder with the master station's. The OpenTablesWindow helper builds a program folder
 * whose master is one station, fills that station's Resdat and runs Form_Load, so each window test
 * starts after a first refresh. Messages are captured and counted by vx::MessageScript, and
 * cmdRefresh_Click is called again to check that each refresh copies and lists the folder anew.
 */
#include <QtTest>

#include "dashstate.h"
#include "frmmain.h"
#include "frmmain_fixture.h"

#include <vx/button.h>
#include <vx/grid.h>
#include <vx/messages.h>
#include <vx/screenshot.h>

using namespace dash;
using dashtest::DashFolder;

namespace {
// Eleven underscore-separated fields; the last is the balance shown in grid column 11, and the
// whole name goes into column 12.
const QString Table12 = QStringLiteral("12_Anna_12-12-2026_1230_Window_4_1_12-12-2026_1315_0_245.50");
// The ".txt" is not stripped: the split leaves it on the balance field, as the "extension stays on
// the balance" row expects.
const QString Table6 = QStringLiteral("6_Sipho_12-12-2026_1305_Birthday_8_0_12-12-2026_1340_0_1318.00.txt");

// A window on a store whose master station is Stations/Till1, loaded (first refresh done).
struct OpenTablesWindow {
    DashFolder f;
    DashState s;
    std::unique_ptr<frmMain> w;
    // With masterFolder false the master's Resdat is never created, so the tab shows "No Open
    // Tables". The store is registered before the window is built, and Form_Load runs the first
    // refresh, so tests find the grid already filled.
    explicit OpenTablesWindow(const QStringList &tables, bool masterFolder = true)
    {
        f.addStation(1, "Till 1", "Stations/Till1", 100, 3);
        f.setMaster(f.path("Stations/Till1"));
        if (masterFolder)
            QDir().mkpath(f.path("Stations/Till1/Resdat"));
        for (const QString &t : tables)
            f.addOpenTable("Stations/Till1", t);
        s.RegisteredStore = "DEMO";
        w = std::make_unique<frmMain>(s);
        w->Form_Load();
    }
    // True only when the grid, both buttons and the caption are visible and the "No Open Tables"
    // label is hidden; the missing-master test checks each of these the other way round.
    bool tableShown() const
    {
        return !w->GridTab->isHidden() && !w->cmdView->isHidden() && !w->cmdDelete->isHidden()
               && !w->lblOpenTables->isHidden() && w->Label1->isHidden();
    }
};
} // namespace

class TestOpenTables : public QObject {
    Q_OBJECT
private slots:
    void fieldsOfName_data();
    void fieldsOfName();
    void listedNames_data();
    void listedNames();
    void copyReplacesLocalCopy();
    void failedCopyIsSaidOnce();
    void copyNeverDeletesMastersOwnFolder_data();
    void copyNeverDeletesMastersOwnFolder();
    void tablesListedWithLayout();
    void emptyMasterFolderShowsCaptionRowOnly();
    void missingMasterShowsNoOpenTablesUntilItReturns();
    void shortNameStopsListingWithMessage();
    void viewDetailsCopiesTheSelectedFile();
    void deleteTableOnlyAsks();
};

void TestOpenTables::fieldsOfName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("eleven fields") << Table12 << true
                                   << QStringList{"12", "Anna", "12-12-2026", "1230", "Window", "4", "1",
                                                  "12-12-2026", "1315", "0", "245.50"};
    QTest::newRow("extension stays on the balance") << Table6 << true
                                                    << QStringList{"6", "Sipho", "12-12-2026", "1305", "Birthday", "8",
                                                                   "0", "12-12-2026", "1340", "0", "1318.00.txt"};
    // Fields past the eleventh are dropped and the name still counts as complete.
    QTest::newRow("twelfth field not shown") << "1_b_c_d_e_f_g_h_i_j_k_extra" << true
                                             << QStringList{"1", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"};
    // Nine underscores give ten empty fields, one short, so the name is incomplete; ten give
    // eleven empty fields and pass, so only the count of fields matters, not their content.
    QTest::newRow("empty fields count") << QString(9, QLatin1Char('_')) << false << QStringList(10, QString());
    QTest::newRow("eleven empty fields") << QString(10, QLatin1Char('_')) << true << QStringList(11, QString());
    QTest::newRow("five fields") << "3_Mark_12-12-2026_1400_Bar" << false
                                 << QStringList{"3", "Mark", "12-12-2026", "1400", "Bar"};
}

void TestOpenTables::fieldsOfName()
{
    QFETCH(QString, name);
    QFETCH(bool, complete);
    QFETCH(QStringList, fields);
    QStringList got;
    QString error;
    // The fields come back even when the name is incomplete; the error text then names the file
    // and the expected count of eleven.
    QCOMPARE(OpenTableFields(name, &got, &error), complete);
    QCOMPARE(got, fields);
    if (!complete) {
        QVERIFY(error.contains(name));
        QVERIFY(error.contains("11"));
    }
}

void TestOpenTables::listedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("listed");
    QTest::newRow("plain") << Table12 << true;
    // Only a trailing capital F keeps a name off the list; a lower-case f is listed.
    QTest::newRow("capital F") << Table12 + "F" << false;
    QTest::newRow("lower-case f") << Table12 + "f" << true;
}

void TestOpenTables::listedNames()
{
    QFETCH(QString, name);
    QFETCH(bool, listed);
    QCOMPARE(IsListedOpenTable(name), listed);
}

void TestOpenTables::copyReplacesLocalCopy()
{
    DashFolder f;
    const QString app = f.folder.path();
    const QString master = f.path("Stations/Till1");
    f.addOpenTable("Stations/Till1", Table12);
    // A file in a subfolder of the master's Resdat checks that the copy goes down into subfolders.
    f.folder.writeBytes("Stations/Till1/Resdat/orders/7_x", "sub");
    f.folder.writeBytes("Resdat/stale_table", "old");
    DashState state;
    QVERIFY(CopyTheResdatFromMaster(state, master, {}));
    QVERIFY(f.folder.exists("Resdat/" + Table12));
    QCOMPARE(f.folder.readBytes("Resdat/orders/7_x"), QByteArray("sub"));
    // The stale local file is gone, so the local Resdat is replaced whole, not merged.
    QVERIFY(!f.folder.exists("Resdat/stale_table"));

    // An unreachable master leaves no local copy behind; its own files are untouched.
    QVERIFY(!CopyTheResdatFromMaster(state, f.path("Stations/Gone"), {}));
    QVERIFY(!f.folder.exists("Resdat"));
    QVERIFY(f.folder.exists("Stations/Till1/Resdat/" + Table12));
}

// A local copy that cannot be replaced (a file stands in its place) is said once, not at
// every refresh, and the tab shows "No Open Tables"; no work folder is left behind.
void TestOpenTables::failedCopyIsSaidOnce()
{
    vx::MessageScript messages;
    OpenTablesWindow t({Table12});
    QCOMPARE(int(messages.shown.size()), 0);
    // A plain file put where the local Resdat folder was makes every following copy fail.
    QVERIFY(QDir(t.f.path("Resdat")).removeRecursively());
    t.f.folder.writeBytes("Resdat", "not a folder");
    t.w->cmdRefresh_Click();
    t.w->cmdRefresh_Click();
    // Two refreshes but one message: the failure is not said again while it lasts.
    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY2(messages.shown[0].text.startsWith("The open tables of the master station could not be copied."),
             qPrintable(messages.shown[0].text));
    QVERIFY(messages.shown[0].text.contains(t.f.path("Resdat")));
    QVERIFY(!t.tableShown());
    // No Resdat.* entry, hidden ones included, is left in the program folder after the failed
    // copies.
    QCOMPARE(QDir(t.f.path(".")).entryList({"Resdat.*"}, QDir::AllEntries | QDir::Hidden), QStringList());

    // With the file removed, the next refresh copies and shows the table again and adds no
    // message.
    QVERIFY(QFile::remove(t.f.path("Resdat")));
    t.w->cmdRefresh_Click();
    QVERIFY(t.tableShown());
    QCOMPARE(int(messages.shown.size()), 1);
}

void TestOpenTables::copyNeverDeletesMastersOwnFolder_data()
{
    QTest::addColumn<QString>("master");   // "<app>" stands for the program folder
    QTest::addColumn<bool>("result");
    // When the master is the program folder itself, under either spelling, the copy reports
    // success and leaves its own Resdat file as it was; an empty master path returns false and
    // deletes nothing either.
    QTest::newRow("master is the program folder") << "<app>" << true;
    QTest::newRow("same folder, other spelling") << "<app>/." << true;
    QTest::newRow("master folder empty") << "" << false;
}

void TestOpenTables::copyNeverDeletesMastersOwnFolder()
{
    QFETCH(QString, master);
    QFETCH(bool, result);
    DashFolder f;
    f.folder.writeBytes("Resdat/" + Table12, "open");
    master.replace("<app>", f.folder.path());
    DashState state;
    QCOMPARE(CopyTheResdatFromMaster(state, master, {}), result);
    // In every row the file survives with its content.
    QCOMPARE(f.folder.readBytes("Resdat/" + Table12), QByteArray("open"));
}

void TestOpenTables::tablesListedWithLayout()
{
    vx::MessageScript messages;
    // The F name is skipped, so two data rows plus the caption row make three.
    OpenTablesWindow t({Table12, Table12 + "F", Table6});
    frmMain &w = *t.w;
    QVERIFY(t.tableShown());
    QCOMPARE(w.GridTab->rows(), 3);
    // Thirteen columns: a hidden first column, the eleven fields in columns 1 to 11 and the full
    // file name in hidden column 12.
    QCOMPARE(w.GridTab->cols(), 13);
    QCOMPARE(w.GridTab->cellText(1, 1), QString("12"));
    QCOMPARE(w.GridTab->cellText(1, 11), QString("245.50"));
    QCOMPARE(w.GridTab->cellText(1, 12), Table12);
    QCOMPARE(w.GridTab->cellText(2, 1), QString("6"));
    QCOMPARE(w.GridTab->cellText(2, 5), QString("Birthday"));
    QCOMPARE(w.GridTab->cellText(2, 11), QString("1318.00.txt"));
    const QStringList captions{"", "TABLE No.", "Cashier", "Date Open", "Time Open", "Table Name", "Covers",
                               "Times Printed", "Date Last Served", "Time Last Served", "", "Balance", ""};
    for (int c = 0; c < 13; ++c)
        QCOMPARE(w.GridTab->cellText(0, c), captions[c]);
    // Width zero hides columns 0, 10 and 12; column 10 is the field just before the balance.
    for (int c : {0, 10, 12})
        QCOMPARE(w.GridTab->columnWidthUnits(c), 0);
    QCOMPARE(w.GridTab->columnWidthUnits(2), 150);
    QCOMPARE(w.GridTab->columnWidthUnits(5), 150);
    QCOMPARE(w.GridTab->rowHeightUnits(0), 40);
    for (int c : {1, 3, 4, 6, 7, 8, 9, 11})
        QCOMPARE(w.GridTab->columnAlignment(c), 10);
    QVERIFY(w.GridTab->autoRedraw());
    // The local copy holds the master's files, the skipped one too.
    QVERIFY(t.f.folder.exists("Resdat/" + Table12 + "F"));
    QVERIFY(messages.shown.empty());

    // A refresh lists the folder anew.
    QFile::remove(t.f.path("Stations/Till1/Resdat/" + Table6));
    // After a master file is removed, the refresh drops its row and its local copy, since the copy
    // replaces the whole folder.
    w.cmdRefresh_Click();
    QCOMPARE(w.GridTab->rows(), 2);
    QVERIFY(!t.f.folder.exists("Resdat/" + Table6));
}

void TestOpenTables::emptyMasterFolderShowsCaptionRowOnly()
{
    vx::MessageScript messages;
    // An existing but empty master Resdat still shows the grid, with the caption row only.
    OpenTablesWindow t({});
    QVERIFY(t.tableShown());
    QCOMPARE(t.w->GridTab->rows(), 1);
    QCOMPARE(t.w->GridTab->cellText(0, 1), QString("TABLE No."));
    QVERIFY(messages.shown.empty());
}

void TestOpenTables::missingMasterShowsNoOpenTablesUntilItReturns()
{
    vx::MessageScript messages;
    OpenTablesWindow t({}, false);
    frmMain &w = *t.w;
    QVERIFY(!w.Label1->isHidden());
    QCOMPARE(w.Label1->text(), QString("No Open Tables"));
    // The label stands where the open-tables caption would be.
    QCOMPARE(w.Label1->x(), w.lblOpenTables->x());
    QVERIFY(w.GridTab->isHidden());
    QVERIFY(w.cmdView->isHidden());
    QVERIFY(w.cmdDelete->isHidden());
    QVERIFY(w.lblOpenTables->isHidden());
    QVERIFY(messages.shown.empty());
    // Switches to the second tab before saving a screenshot of the no-open-tables state.
    w.SSTab1->setCurrentIndex(1);
    vx::saveScreenshot(&w, "tillview", "frmMain_noopentables");

    // Once the master folder exists, a refresh brings the grid back with the new table.
    t.f.addOpenTable("Stations/Till1", Table12);
    w.cmdRefresh_Click();
    QVERIFY(t.tableShown());
    QCOMPARE(w.GridTab->rows(), 2);
}

void TestOpenTables::shortNameStopsListingWithMessage()
{
    const QString shortName = QStringLiteral("3_Mark_12-12-2026_1400_Bar");
    vx::MessageScript messages;
    // Listed in name order: Table12 ("12_..."), then the short name ("3_..."), then "6_...".
    OpenTablesWindow t({Table12, shortName, Table6});
    frmMain &w = *t.w;
    // The short name stops the listing once its own row is filled: one exclamation message, rows
    // for Table12 and the short name only, its missing fields left empty, and Table6 never listed.
    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY(messages.shown[0].text.startsWith("An error occurred loading the tables. Error "));
    QVERIFY(messages.shown[0].text.contains(shortName));
    QCOMPARE(messages.shown[0].icon, vx::MsgIcon::Exclamation);
    QCOMPARE(w.GridTab->rows(), 3);
    QCOMPARE(w.GridTab->cellText(1, 12), Table12);
    QCOMPARE(w.GridTab->cellText(2, 1), QString("3"));
    QCOMPARE(w.GridTab->cellText(2, 5), QString("Bar"));
    QCOMPARE(w.GridTab->cellText(2, 6), QString());
    QCOMPARE(w.GridTab->cellText(0, 1), QString("TABLE No."));   // the layout still follows
}

void TestOpenTables::viewDetailsCopiesTheSelectedFile()
{
    vx::MessageScript messages;
    OpenTablesWindow t({Table12, Table6});
    frmMain &w = *t.w;
    t.f.folder.writeBytes("Resdat/" + Table6, "covers 8");   // the local copy's content

    // Row 0 is the caption row, so View copies nothing.
    w.GridTab->setActiveCell(0, 1);
    w.cmdView->click();
    QVERIFY(!t.f.folder.exists(Table12));
    QVERIFY(!t.f.folder.exists(Table6));

    // Any cell of a row selects that row; View copies its local Resdat file into the program
    // folder.
    w.GridTab->setActiveCell(2, 3);
    w.cmdView->click();
    QCOMPARE(t.f.folder.readBytes(Table6), QByteArray("covers 8"));
    t.f.folder.writeBytes("Resdat/" + Table6, "covers 9");
    // A second view of the same row overwrites the earlier copy.
    w.ViewTabDetail();
    QCOMPARE(t.f.folder.readBytes(Table6), QByteArray("covers 9"));   // overwritten
    QVERIFY(messages.shown.empty());

    // The local file gone meanwhile: said so, nothing copied.
    QFile::remove(t.f.path("Resdat/" + Table12));
    w.GridTab->setActiveCell(1, 1);
    w.ViewTabDetail();
    // One message naming the missing file, and no copy made.
    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY(messages.shown[0].text.contains(Table12));
    QVERIFY(!t.f.folder.exists(Table12));
}

void TestOpenTables::deleteTableOnlyAsks()
{
    vx::MessageScript messages;
    messages.answers = {vx::MsgResult::Yes};
    OpenTablesWindow t({Table12});
    frmMain &w = *t.w;
    w.GridTab->setActiveCell(1, 1);
    // Answering Yes only leads to the question: the master's file and the local copy both remain
    // and the grid keeps its row.
    w.cmdDelete->click();
    QCOMPARE(int(messages.shown.size()), 1);
    QCOMPARE(messages.shown[0].title, QString("Table Remove"));
    QCOMPARE(messages.shown[0].text, QString("This will remove the table from the system. Are you sure?"));
    QCOMPARE(messages.shown[0].buttons, vx::MsgButtons::YesNo);
    QCOMPARE(messages.shown[0].icon, vx::MsgIcon::Exclamation);
    QVERIFY(t.f.folder.exists("Stations/Till1/Resdat/" + Table12));
    QVERIFY(t.f.folder.exists("Resdat/" + Table12));
    QCOMPARE(w.GridTab->rows(), 2);
}

QTEST_MAIN(TestOpenTables)
#include "test_opentables.moc"
