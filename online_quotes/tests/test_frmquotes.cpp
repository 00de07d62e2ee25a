/*
 * Tests the frmQuotes window in-process, calling its click handlers or pressing its buttons and
 * then checking the grid, label and buttons, the recorded message boxes, the master database's row
 * counts and Log.txt. Every test builds a Fixture first: a program folder with a settings store,
 * an optional Stores/Main/Master.mdb and an empty downloads folder, plus a script that records and
 * answers message boxes. Documents are written straight into downloads, or a VELTRIX_WEBSERVER.EXE
 * program is written with the quotestest helpers for Check to run. The Fixture is declared before
 * the window, so it outlives the window in every test.
 */
#include <QtTest>

#include <csignal>
#include <sys/types.h>

#include "frmquotes.h"
#include "webserver.h"

#include <vx/database.h>
#include <vx/databaseholder.h>
#include <vx/messages.h>
#include <vx/screenshot.h>
#include <vx/settings.h>
#include <vx/testfolder.h>
#include <vx/textfile.h>

using namespace quotes;

namespace {

// Quote document name. Its underscore parts fill the grid's Store, Customer, Invoice Number and
// DateTime columns, here Main, 42, Q100 and 20261212101500.txt, and the whole name goes in column
// 5.
const QString QuoteFile = "QUOTEDOC_Main_42_Q100_20261212101500.txt";
// Purchase document name. Only the purchase listing shows it; showListsOneKind checks that each
// listing shows only names with its own upper-case prefix.
const QString PurchFile = "PURCHDOC_Main_7_P200_20261211090000.txt";

// The folder, script and database must exist before any frmQuotes is built, since the window reads
// the store name and paths from them.
struct Fixture {
    vx::test::ProgramFolder folder;
    // Collects each message box the window shows in shown (text, title, buttons, icon). A value
    // pushed onto answers is the reply to the next question, such as the Delete confirmation.
    vx::MessageScript script;
    QString master;
    // With withDatabase false, master stays empty and no Master.mdb exists, which
    // missingDatabaseIsReported relies on; count() is not called then.
    Fixture(bool withDatabase = true) {
        // The store name Main is what puts the database at Stores/Main/Master.mdb, the path shown
        // in the location error.
        vx::SaveSetting("VELTRIX", "COMMS", "STORENAME", "Main");
        if (withDatabase)
            master = folder.createDatabase("Stores/Main/Master.mdb", "Master");
        // downloads is created even when nothing is written, so an empty listing reads an
        // existing, empty folder.
        QDir().mkpath(folder.file("downloads"));
    }
    // The log is read as Latin-1; logLines counts its CRLF line ends, so one logged action gives
    // 1.
    QString log() const { return QString::fromLatin1(folder.readBytes("Log.txt")); }
    int logLines() const { return log().count("\r\n"); }
    // Opens its own connection on master for each call and returns the COUNT(*) of one table.
    int count(const QString &table) const {
        vx::db::Connection c;
        c.openFile(master);
        return int(c.query("SELECT COUNT(*) AS n FROM " + table).integer("n"));
    }
};

// Row 0 holds the headings, so names start at row 1 and are read from column 5. A listing always
// ends in an empty trailing row, so two documents give {a, b, ""}; a grid with no data rows gives
// an empty list.
QStringList gridNames(const frmQuotes &f)
{
    QStringList names;
    for (int r = 1; r < f.Grid1->rows(); ++r)
        names.append(f.Grid1->cellText(r, 5));
    return names;
}

} // namespace

class TestFrmQuotes : public QObject {
    Q_OBJECT
private slots:
    void windowAtLoad();
    void checkAsksWebServerAndLists_data();
    void checkAsksWebServerAndLists();
    void missingWebServerIsReported();
    void commandThatCannotBeWrittenStartsNothing();
    void emptyFolderSaysNothingToUpload();
    void showListsOneKind_data();
    void showListsOneKind();
    void gridRowsAndCells();
    void pickEnablesButtonsOfListedKind_data();
    void pickEnablesButtonsOfListedKind();
    void saveImportsDeletesAndRelists();
    void saveWithOtherKindButton();
    void fileSavedBeforeIsRemovedNotSavedAgain();
    void badDocumentStaysAndKeepsNothing();
    void missingDatabaseIsReported();
    void busyDatabaseSaysItIsInUse_data();
    void busyDatabaseSaysItIsInUse();
    void saveOnTrailingRowDoesNothing();
    void headingRowPicksNothing();
    void nameWithoutPartsIsSavedOrDeleted_data();
    void nameWithoutPartsIsSavedOrDeleted();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void pickIsClearedWhenListIsRebuilt_data();
    void pickIsClearedWhenListIsRebuilt();
    void slowWebServerDocumentIsListedWhole();
    void documentChangingOverTheTickIsNotListed();
    void documentChangedAfterListingIsKept_data();
    void documentChangedAfterListingIsKept();
    void closeDuringCheckEndsAtOnce_data();
    void closeDuringCheckEndsAtOnce();
    void fetchingNoteNamesTheWebServerRun();
};

// A newly built window is idle: grid hidden, label empty, every Save and Delete button and
// MyButton1 disabled, no table, prefix or command chosen, and nothing logged.
void TestFrmQuotes::windowAtLoad()
{
    Fixture fx;
    // The version is set before the window is built, since the title read below includes it.
    QCoreApplication::setApplicationVersion("1.0.1");
    frmQuotes f;
    // The title is "Online Ordering", 33 spaces, then "Version:" and the application version, here
    // 1.0.1.
    QCOMPARE(f.windowTitle(), QString("Online Ordering") + QString(33, ' ') + "Version:1.0.1");
    QVERIFY(f.Grid1->isHidden());
    QCOMPARE(f.Label1->text(), QString());
    QVERIFY(!f.cmdSave->isEnabled() && !f.cmdDelete->isEnabled());
    QVERIFY(!f.cmdSavePurchase->isEnabled() && !f.cmdDeletePurchase->isEnabled());
    QVERIFY(!f.MyButton1->isEnabled());
    QVERIFY(f.HeaderTable.isEmpty() && f.FilePrefix.isEmpty() && f.WebCommand.isEmpty());
    QVERIFY(!fx.folder.exists("Log.txt"));
}

void TestFrmQuotes::checkAsksWebServerAndLists_data()
{
    QTest::addColumn<bool>("purchase");
    QTest::addColumn<QString>("seen");
    QTest::addColumn<QString>("listed");
    QTest::newRow("quotes") << false << "GETQUOTE ALL" << QuoteFile;
    QTest::newRow("purchases") << true << "GETPURCH ALL" << PurchFile;
}

// Check writes the request to the settings store, runs the web-server program and lists the
// documents it left. The program records the request it saw in webserver_runs.txt, for example
// "GETQUOTE ALL".
void TestFrmQuotes::checkAsksWebServerAndLists()
{
    QFETCH(bool, purchase);
    QFETCH(QString, seen);
    QFETCH(QString, listed);
    Fixture fx;
    quotestest::writeWebServer(fx.folder.file("VELTRIX_WEBSERVER.EXE"));
    frmQuotes f;
    // The row picks the Check button of one kind; HeaderTable then names that kind's header table.
    purchase ? f.cmdCheckPurchase->performClick() : f.cmdCheck->performClick();
    QCOMPARE(fx.folder.readBytes("webserver_runs.txt"), (seen + "\n").toLatin1());
    QCOMPARE(gridNames(f), (QStringList{listed, ""}));
    QVERIFY(!f.Grid1->isHidden());
    QVERIFY(f.Label1->isHidden());
    QCOMPARE(f.HeaderTable, purchase ? QString("tblPurchase") : QString("tblQuote"));
    // Check writes one log line, and it ends with the text of the Check action.
    QVERIFY(fx.log().contains("   \",\"Check for New Quotes from the cloud\"\r\n"));
    QCOMPARE(fx.logLines(), 1);
    // The comms setting holds only the command word: section(' ', 0, 0) gives "GETPURCH" from
    // "GETPURCH ALL". The keys are read back in lower case here.
    QCOMPARE(vx::GetSetting("veltrix", "web", "comms"), seen.section(' ', 0, 0));
    QVERIFY(fx.script.shown.empty());
    // Only the quotes row saves a screenshot, so each image name is written once.
    if (!purchase)
        vx::saveScreenshot(&f, "offerlift", "frmQuotes");
}

// With no web-server program in the folder, Check shows one message naming the program and logs
// nothing. The request (GETQUOTE, with LISTQUOTE set to ALL) is already in the settings store by
// then.
void TestFrmQuotes::missingWebServerIsReported()
{
    Fixture fx;
    fx.folder.writeLines("downloads/" + QuoteFile, {"INVNUMBER,Q1"});
    frmQuotes f;
    f.cmdCheck_Click();
    QCOMPARE(fx.script.shown.size(), size_t(1));
    QVERIFY(fx.script.shown[0].text.contains("VELTRIX_WEBSERVER.EXE"));
    QCOMPARE(vx::GetSetting("VELTRIX", "WEB", "COMMS"), QString("GETQUOTE"));
    QCOMPARE(vx::GetSetting("VELTRIX", "WEB", "LISTQUOTE"), QString("ALL"));
    QVERIFY(!fx.folder.exists("Log.txt"));
}

// A settings store that cannot be written: the web-server program would act on the command
// an earlier request left there. It is said, and nothing is started.
void TestFrmQuotes::commandThatCannotBeWrittenStartsNothing()
{
    Fixture fx;
    quotestest::writeWebServer(fx.folder.file("VELTRIX_WEBSERVER.EXE"));
    // The store's file is replaced by a folder of the same path, so writing a setting there fails.
    QVERIFY(QFile::remove(fx.folder.settingsPath()));
    QVERIFY(QDir().mkpath(fx.folder.settingsPath()));   // a folder where the store's file goes
    frmQuotes f;
    f.cmdCheck_Click();
    QCOMPARE(fx.script.shown.size(), size_t(1));
    QVERIFY2(fx.script.shown[0].text.startsWith("The request for the web server program could not be written to the "
                                                "settings store, so nothing was fetched."),
             qPrintable(fx.script.shown[0].text));
    // The message ends with the path of the store that could not be written.
    QVERIFY(fx.script.shown[0].text.endsWith(fx.folder.settingsPath()));
    // Nothing was started: no recorded request, no WEBSERVER.RUN record of a run, and no log line.
    QVERIFY(!fx.folder.exists("webserver_runs.txt"));
    QVERIFY(!fx.folder.exists("WEBSERVER.RUN"));
    QVERIFY(!fx.folder.exists("Log.txt"));
}

// An empty downloads folder hides the grid and shows the "nothing to upload" text in the label, in
// Arial 12.
void TestFrmQuotes::emptyFolderSaysNothingToUpload()
{
    Fixture fx;
    frmQuotes f;
    f.cmdShow_Click();
    QVERIFY(f.Grid1->isHidden());
    QVERIFY(!f.Label1->isHidden());
    QCOMPARE(f.Label1->text(), QString("There is nothing to upload."));
    // The family is compared in lower case, so "Arial" and "arial" both pass.
    QCOMPARE(f.Label1->font().family().toLower(), QString("arial"));
    QCOMPARE(f.Label1->font().pointSize(), 12);
    vx::saveScreenshot(&f, "offerlift", "frmQuotes_empty");
}

void TestFrmQuotes::showListsOneKind_data()
{
    QTest::addColumn<bool>("purchase");
    QTest::addColumn<QString>("listed");
    QTest::newRow("quotes") << false << QuoteFile;
    QTest::newRow("purchases") << true << PurchFile;
}

// Three files: one of each kind and one whose prefix is in lower case. Each Show lists only the
// file with its own exact prefix.
void TestFrmQuotes::showListsOneKind()
{
    QFETCH(bool, purchase);
    QFETCH(QString, listed);
    Fixture fx;
    for (const QString &n : {QuoteFile, PurchFile, QString("quotedoc_Main_1_q_1.txt")})
        fx.folder.writeLines("downloads/" + n, {"INVNUMBER,x"});
    frmQuotes f;
    purchase ? f.cmdShowPurch->performClick() : f.cmdShow->performClick();
    QCOMPARE(gridNames(f), (QStringList{listed, ""}));
    QCOMPARE(f.FilePrefix, purchase ? QString("PURCHDOC") : QString("QUOTEDOC"));
    // Show sets only FilePrefix; HeaderTable stays empty until Check or a Save chooses it.
    QVERIFY(f.HeaderTable.isEmpty());   // only the prefix is set
    // Show never runs the web-server program; no webserver_runs.txt appears.
    QVERIFY(!fx.folder.exists("webserver_runs.txt"));
}

// Three documents give 5 rows: the headings, the three names sorted (East, Main, West) and an
// empty trailing row 4.
void TestFrmQuotes::gridRowsAndCells()
{
    Fixture fx;
    for (const char *n : {"QUOTEDOC_Main_1_Q1_20261201.txt", "QUOTEDOC_East_2_Q2_20261202.txt",
                          "QUOTEDOC_West_3_Q3_20261203.txt"})
        fx.folder.writeLines(QString("downloads/") + n, {"INVNUMBER,x"});
    frmQuotes f;
    f.cmdShow_Click();
    QCOMPARE(f.Grid1->rows(), 5);
    QCOMPARE(f.Grid1->cellText(4, 1), QString());
    const QStringList heads{"Store", "Customer", "Invoice Number", "DateTime", "file"};
    for (int c = 1; c <= 5; ++c)
        QCOMPARE(f.Grid1->cellText(0, c), heads[c - 1]);
    // Listing order: by name.
    QCOMPARE(f.Grid1->cellText(1, 1), QString("East"));
    QCOMPARE(f.Grid1->cellText(2, 2), QString("1"));
    QCOMPARE(f.Grid1->cellText(3, 3), QString("Q3"));
    QCOMPARE(f.Grid1->cellText(3, 4), QString("20261203.txt"));
    QCOMPARE(f.Grid1->cellText(3, 5), QString("QUOTEDOC_West_3_Q3_20261203.txt"));
    // Column 0 and the DateTime and file columns (4 and 5) have width 0; Store, Customer and
    // Invoice Number are 250 units wide.
    const int widths[6] = {0, 250, 250, 250, 0, 0};
    for (int c = 0; c < 6; ++c)
        QCOMPARE(f.Grid1->columnWidthUnits(c), widths[c]);
    // Columns 1 to 4 all use alignment 10.
    for (int c = 1; c <= 4; ++c)
        QCOMPARE(f.Grid1->columnAlignment(c), 10);
    // A second listing starts afresh.
    QFile::remove(fx.folder.file("downloads/QUOTEDOC_East_2_Q2_20261202.txt"));
    // A second Show rebuilds the grid: with one file removed it has 4 rows, not 5 plus new ones.
    f.cmdShow_Click();
    QCOMPARE(f.Grid1->rows(), 4);
}

void TestFrmQuotes::pickEnablesButtonsOfListedKind_data()
{
    QTest::addColumn<bool>("purchase");
    QTest::newRow("quote listed") << false;
    QTest::newRow("purchase listed") << true;
}

// Picking a document row enables only the Save and Delete pair of the kind that was listed; the
// other pair stays disabled.
void TestFrmQuotes::pickEnablesButtonsOfListedKind()
{
    QFETCH(bool, purchase);
    Fixture fx;
    fx.folder.writeLines("downloads/" + QuoteFile, {"INVNUMBER,x"});
    fx.folder.writeLines("downloads/" + PurchFile, {"INVNUMBER,x"});
    frmQuotes f;
    purchase ? f.cmdShowPurch_Click() : f.cmdShow_Click();
    // Before row 1 is clicked, both Save buttons are still disabled.
    f.Grid1->clickCell(0, 1);   // the heading row enables nothing
    QVERIFY(!f.cmdSave->isEnabled() && !f.cmdSavePurchase->isEnabled());
    f.Grid1->clickCell(1, 1);
    QCOMPARE(f.cmdSave->isEnabled(), !purchase);
    QCOMPARE(f.cmdDelete->isEnabled(), !purchase);
    QCOMPARE(f.cmdSavePurchase->isEnabled(), purchase);
    QCOMPARE(f.cmdDeletePurchase->isEnabled(), purchase);
}

// Check lists both the Main_9 file already in downloads and the document the web-server program
// writes, so the grid has 4 rows.
void TestFrmQuotes::saveImportsDeletesAndRelists()
{
    Fixture fx;
    quotestest::writeWebServer(fx.folder.file("VELTRIX_WEBSERVER.EXE"));
    fx.folder.writeLines("downloads/QUOTEDOC_Main_9_Q9_20261201.txt", {"INVNUMBER,Q9"});
    frmQuotes f;
    f.cmdCheck_Click();
    QCOMPARE(f.Grid1->rows(), 4);
    // The row is found by name; + 1 skips the heading row.
    const int row = gridNames(f).indexOf(QuoteFile) + 1;
    f.Grid1->clickCell(row, 1);
    // The Save removes the file, stores its header and item rows and lists again. The values
    // checked below (Q100, Anna Smit, 10.5) come from the document the web-server program writes,
    // and f.Doc keeps the parsed document.
    f.cmdSave->performClick();
    QVERIFY2(fx.script.shown.empty(), qPrintable(fx.script.texts().join('|')));
    QVERIFY(!fx.folder.exists("downloads/" + QuoteFile));
    QCOMPARE(gridNames(f), (QStringList{"QUOTEDOC_Main_9_Q9_20261201.txt", ""}));
    vx::db::Connection c;
    c.openFile(fx.master);
    auto h = c.query("SELECT * FROM tblQuote");
    QCOMPARE(h.recordCount(), 1);
    QCOMPARE(h.text("INVNUMBER"), QString("Q100"));
    QCOMPARE(h.text("CUSTNAME"), QString("Anna Smit"));
    auto l = c.query("SELECT * FROM tblQuoteItems");
    QCOMPARE(l.recordCount(), 1);
    QCOMPARE(l.text("INVNO"), QString("Q100"));
    QCOMPARE(l.number("UnitPrice"), 10.5);
    QCOMPARE(f.Doc.invoiceNumber, QString("Q100"));
    QVERIFY(fx.log().endsWith("   \",\"Saved quote " + QuoteFile + "\"\r\n"));
}

// Save-as-quote applied to a pick made in the purchase listing.
void TestFrmQuotes::saveWithOtherKindButton()
{
    Fixture fx;
    fx.folder.writeLines("downloads/" + QuoteFile, {"INVNUMBER,Q1"});
    fx.folder.writeLines("downloads/" + PurchFile, {"INVNUMBER,P1", "<DETAIL>", "Bolt,B1,1,1,0,1"});
    frmQuotes f;
    f.cmdShow_Click();
    f.Grid1->clickCell(1, 1);
    f.cmdShowPurch_Click();
    f.Grid1->clickCell(1, 1);
    // The handler is called directly, although cmdSave is disabled while purchases are listed.
    f.cmdSave_Click();   // "Save the quote" on a purchase order: stored as a quote
    QVERIFY(fx.script.shown.empty());
    QCOMPARE(fx.count("tblQuote"), 1);
    QCOMPARE(fx.count("tblQuoteItems"), 1);
    QCOMPARE(fx.count("tblPurchase"), 0);
    // After the save, the prefix is back to QUOTEDOC and the listing shows the quote file; the
    // saved purchase file is gone.
    QCOMPARE(f.FilePrefix, QString("QUOTEDOC"));
    QCOMPARE(gridNames(f), (QStringList{QuoteFile, ""}));
    // The log names the purchase file under "Saved quote", matching the table it went to.
    QVERIFY(fx.log().endsWith("\"Saved quote " + PurchFile + "\"\r\n"));
}

// A document file left behind after its save (the program ended before removing it) is
// removed by the next Save, with one message and no second copy of its rows.
void TestFrmQuotes::fileSavedBeforeIsRemovedNotSavedAgain()
{
    Fixture fx;
    // A header and two detail lines: one tblPurchase row and two tblPurchaseItems rows.
    const QStringList doc{"INVNUMBER,P1", "<DETAIL>", "Bolt,B1,1,1,0,1", "Nut,N1,2,1,0,2"};
    fx.folder.writeLines("downloads/" + PurchFile, doc);
    frmQuotes f;
    f.cmdShowPurch_Click();
    f.Grid1->clickCell(1, 1);
    f.cmdSavePurchase_Click();
    QVERIFY2(fx.script.shown.empty(), qPrintable(fx.script.texts().join('|')));
    // The same content is written again under the same name, as if the file had been left after
    // its save.
    fx.folder.writeLines("downloads/" + PurchFile, doc);
    f.cmdShowPurch_Click();
    f.Grid1->clickCell(1, 1);
    f.cmdSavePurchase_Click();
    // The second Save shows only this OK message and removes the file; the row counts below stay
    // at 1 and 2.
    QCOMPARE(fx.script.texts(),
             QStringList{"This document was saved already; it is not saved again: " + PurchFile});
    QCOMPARE(fx.script.shown[0].buttons, vx::MsgButtons::Ok);
    QVERIFY(!fx.folder.exists("downloads/" + PurchFile));
    QCOMPARE(fx.count("tblPurchase"), 1);
    QCOMPARE(fx.count("tblPurchaseItems"), 2);
    QCOMPARE(gridNames(f), QStringList());
    // Each log line says what happened: saved once, then removed as saved before.
    QCOMPARE(fx.log().count("\"Purchase quote " + PurchFile + "\"\r\n"), 1);
    QVERIFY(fx.log().endsWith("\"Removed purchase saved before " + PurchFile + "\"\r\n"));
}

// The second detail line "Nut,N1" has 2 of the 6 fields. Although the header and the first detail
// are valid, no row of either table is kept, and the file stays listed.
void TestFrmQuotes::badDocumentStaysAndKeepsNothing()
{
    Fixture fx;
    fx.folder.writeLines("downloads/" + PurchFile,
                         {"INVNUMBER,P1", "<DETAIL>", "Bolt,B1,1,1,0,1", "Nut,N1"});
    frmQuotes f;
    f.cmdShowPurch_Click();
    f.Grid1->clickCell(1, 1);
    f.cmdSavePurchase_Click();
    QCOMPARE(fx.script.shown.size(), size_t(1));
    // The message gives the field count and the first field of the bad line after "Field:  ".
    QCOMPARE(fx.script.shown[0].text,
             QString("An error occurred uploading the quote detail. Error \r\n"
                     "The line has 2 fields; 6 are needed.\r\n\r\nField:  Nut"));
    QCOMPARE(fx.script.shown[0].buttons, vx::MsgButtons::Ok);
    QVERIFY(fx.folder.exists("downloads/" + PurchFile));
    QCOMPARE(fx.count("tblPurchase"), 0);
    QCOMPARE(fx.count("tblPurchaseItems"), 0);
    QCOMPARE(gridNames(f), (QStringList{PurchFile, ""}));
    QVERIFY(fx.log().endsWith("\"Purchase not saved " + PurchFile + "\"\r\n"));
    QVERIFY(!fx.log().contains("Purchase quote "));
}

void TestFrmQuotes::missingDatabaseIsReported()
{
    // No database file: the Save shows a Critical "Database Location Error" with the expected path
    // and error -2147467259, then a header upload error whose field part is empty.
    Fixture fx(false);
    fx.folder.writeLines("downloads/" + QuoteFile, {"INVNUMBER,Q1"});
    frmQuotes f;
    f.cmdShow_Click();
    f.Grid1->clickCell(1, 1);
    f.cmdSave_Click();
    QCOMPARE(fx.script.shown.size(), size_t(2));
    QCOMPARE(fx.script.shown[0].title, QString("Database Location Error"));
    QCOMPARE(fx.script.shown[0].icon, vx::MsgIcon::Critical);
    QVERIFY(fx.script.shown[0].text.startsWith(
        "There was a problem locating the database. Ensure the path to the database is correct"
        "\r\n\r\nSelected path: " + fx.folder.path() + "/Stores/Main/Master.mdb\r\n\r\nError: -2147467259."));
    QVERIFY(fx.script.shown[1].text.startsWith("An error occurred uploading the quote header. Error "));
    QVERIFY(fx.script.shown[1].text.endsWith("Field:  "));
    // The document stays in downloads, and the log says it was not saved.
    QVERIFY(fx.folder.exists("downloads/" + QuoteFile));
    QVERIFY(fx.log().endsWith("\"Quote not saved " + QuoteFile + "\"\r\n"));
    QVERIFY(!fx.log().contains("Saved quote "));
}

void TestFrmQuotes::busyDatabaseSaysItIsInUse_data()
{
    // The row's lock text is the kind of lock the holder takes; an EXCLUSIVE holder gets true for
    // exclusive in the DatabaseHolder call below.
    QTest::addColumn<QByteArray>("lock");
    QTest::addColumn<bool>("atOpen");
    // A writer in the middle of its commit keeps even the opening out; one that only holds
    // the write lock keeps the save's transaction out.
    QTest::newRow("exclusive lock, at the opening") << QByteArray("EXCLUSIVE") << true;
    QTest::newRow("write lock, at the save") << QByteArray("IMMEDIATE") << false;
}

// The POS holds the master database past the wait: the message says it is in use (not that
// it cannot be found), and the document stays listed for a later Save.
void TestFrmQuotes::busyDatabaseSaysItIsInUse()
{
    // The EXCLUSIVE row fails when the database is opened, and its message adds the database path.
    // The IMMEDIATE row fails at the save's transaction, and its message is the busy text alone.
    QFETCH(QByteArray, lock);
    QFETCH(bool, atOpen);
    Fixture fx;
    fx.folder.writeLines("downloads/" + QuoteFile, {"INVNUMBER,Q1", "<DETAIL>", "A,1,1,1,0,1"});
    frmQuotes f;
    f.cmdShow_Click();
    f.Grid1->clickCell(1, 1);
    // The holder takes the lock before the Save; holding() confirms it is in place.
    vx::test::DatabaseHolder pos(fx.master, 8000, {}, lock == "EXCLUSIVE");
    QVERIFY(pos.holding());
    f.cmdSave_Click();
    // finish() is checked to be true once the Save has returned.
    QVERIFY(pos.finish());
    QCOMPARE(fx.script.shown.size(), size_t(1));
    const QString busy = "The store's database is in use by another program, so the document was not saved. "
                         "Try again in a moment.";
    QCOMPARE(fx.script.shown[0].text, atOpen ? busy + "\r\n\r\nDatabase: " + fx.master : busy);
    QVERIFY(fx.folder.exists("downloads/" + QuoteFile));
    // A busy database leaves the file listed and the pick still usable for a later Save.
    QCOMPARE(gridNames(f), (QStringList{QuoteFile, ""}));
    QVERIFY(fx.log().endsWith("\"Quote not saved " + QuoteFile + "\"\r\n"));
    // Once the holder has finished, the same pick saves: no new message (still 1), and one item
    // row from the single detail line.
    f.Grid1->clickCell(1, 1);
    f.cmdSave_Click();
    QCOMPARE(fx.script.shown.size(), size_t(1));
    QCOMPARE(fx.count("tblQuoteItems"), 1);
}

// With one document, row 2 is the empty trailing row. Save and Delete on it show nothing, store
// nothing, keep the file and write no log.
void TestFrmQuotes::saveOnTrailingRowDoesNothing()
{
    Fixture fx;
    fx.folder.writeLines("downloads/" + QuoteFile, {"INVNUMBER,Q1"});
    frmQuotes f;
    f.cmdShow_Click();
    f.Grid1->clickCell(2, 1);
    f.cmdSave_Click();
    f.cmdDelete_Click();
    QVERIFY(fx.script.shown.empty());
    QCOMPARE(fx.count("tblQuote"), 0);
    QVERIFY(fx.folder.exists("downloads/" + QuoteFile));
    QVERIFY(!fx.folder.exists("Log.txt"));
}

// A click on the heading row leaves the picked document picked: Save imports that one.
void TestFrmQuotes::headingRowPicksNothing()
{
    Fixture fx;
    fx.folder.writeLines("downloads/" + QuoteFile, {"INVNUMBER,Q1"});
    frmQuotes f;
    f.show();
    f.cmdShow_Click();
    f.Grid1->clickCell(1, 1);
    f.Grid1->clickCell(0, 1);
    // The heading click leaves activeRow at 1.
    QCOMPARE(f.Grid1->activeRow(), 1);
    f.cmdSave_Click();
    QVERIFY2(fx.script.shown.empty(), qPrintable(fx.script.texts().join('|')));
    QCOMPARE(fx.count("tblQuote"), 1);
    QVERIFY(!fx.folder.exists("downloads/" + QuoteFile));
    // "file" is the heading of column 5, so this checks that the heading cell was never taken as a
    // document name.
    QVERIFY(!fx.log().contains("Saved quote file"));
    QVERIFY(fx.log().endsWith("\"Saved quote " + QuoteFile + "\"\r\n"));
}

// A listed document is saved or deleted whatever parts its name lacks.
void TestFrmQuotes::nameWithoutPartsIsSavedOrDeleted_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("save");
    QTest::newRow("prefix only, save") << "QUOTEDOC.txt" << true;
    QTest::newRow("prefix only, delete") << "QUOTEDOC.txt" << false;
    QTest::newRow("empty store part, save") << "QUOTEDOC__42_Q1_20261201.txt" << true;
    QTest::newRow("empty store part, delete") << "QUOTEDOC__42_Q1_20261201.txt" << false;
}

// Names with no store part, or with no parts at all, still list under their full name and can be
// saved or deleted.
void TestFrmQuotes::nameWithoutPartsIsSavedOrDeleted()
{
    QFETCH(QString, name);
    QFETCH(bool, save);
    Fixture fx;
    fx.folder.writeLines("downloads/" + name, {"INVNUMBER,Q1"});
    frmQuotes f;
    f.cmdShow_Click();
    QCOMPARE(gridNames(f), (QStringList{name, ""}));
    // Any cell of the row picks it; column 2 is clicked here.
    f.Grid1->clickCell(1, 2);
    QVERIFY(f.cmdSave->isEnabled());
    if (save) {
        f.cmdSave_Click();
        QVERIFY2(fx.script.shown.empty(), qPrintable(fx.script.texts().join('|')));
    } else {
        // Delete asks one question first; Yes lets it go on.
        fx.script.answers.push_back(vx::MsgResult::Yes);
        f.cmdDelete_Click();
        QCOMPARE(fx.script.shown.size(), size_t(1));
    }
    QCOMPARE(fx.count("tblQuote"), save ? 1 : 0);
    QVERIFY(!fx.folder.exists("downloads/" + name));
    // With the only document gone, the rebuilt listing hides the grid.
    QVERIFY(f.Grid1->isHidden());
    QVERIFY(fx.log().endsWith("\"" + QString(save ? "Saved quote " : "Deleted quote ") + name + "\"\r\n"));
}

void TestFrmQuotes::deleteAsksFirst_data()
{
    QTest::addColumn<bool>("purchase");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("logText");
    QTest::newRow("quote, yes") << false << true << "This will delete the quote. Are you sure?" << "Deleted quote ";
    QTest::newRow("quote, no") << false << false << "This will delete the quote. Are you sure?" << "";
    QTest::newRow("purchase, yes") << true << true << "This will delete the Purchase Order. Are you sure?"
                                   << "Deleted Purchase ";
    QTest::newRow("purchase, no") << true << false << "This will delete the Purchase Order. Are you sure?" << "";
}

// Delete asks one Yes/No question. No leaves the file and writes no log; Yes removes the file and
// logs it with the kind's own wording.
void TestFrmQuotes::deleteAsksFirst()
{
    QFETCH(bool, purchase);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    QFETCH(QString, logText);
    Fixture fx;
    const QString file = purchase ? PurchFile : QuoteFile;
    fx.folder.writeLines("downloads/" + file, {"INVNUMBER,x"});
    frmQuotes f;
    purchase ? f.cmdShowPurch_Click() : f.cmdShow_Click();
    f.Grid1->clickCell(1, 1);
    fx.script.answers.push_back(yes ? vx::MsgResult::Yes : vx::MsgResult::No);
    purchase ? f.cmdDeletePurchase->performClick() : f.cmdDelete->performClick();
    QCOMPARE(fx.script.shown.size(), size_t(1));
    // The question, a blank line, then the file name.
    QCOMPARE(fx.script.shown[0].text, question + "\r\n\r\n" + file);   // names its file
    // The title is "Delete " with a trailing space.
    QCOMPARE(fx.script.shown[0].title, QString("Delete "));
    QCOMPARE(fx.script.shown[0].buttons, vx::MsgButtons::YesNo);
    QCOMPARE(fx.script.shown[0].icon, vx::MsgIcon::Question);
    QCOMPARE(fx.folder.exists("downloads/" + file), !yes);
    if (yes) {
        QVERIFY(fx.log().endsWith("\"" + logText + file + "\"\r\n"));
        // After the last document is deleted, the label shows instead of the grid.
        QVERIFY(!f.Label1->isHidden());   // nothing left to list
    } else {
        QVERIFY(!fx.folder.exists("Log.txt"));
    }
}

void TestFrmQuotes::pickIsClearedWhenListIsRebuilt_data()
{
    QTest::addColumn<QString>("rebuild");
    QTest::newRow("after a save") << "save";
    QTest::newRow("after a delete") << "delete";
    QTest::newRow("listed again") << "list";
}

// Three documents; the first is picked and saved (or deleted, or the list is read again):
// the rebuilt list has no pick, so Save and Delete do nothing until a document is picked.
void TestFrmQuotes::pickIsClearedWhenListIsRebuilt()
{
    // Each document's INVNUMBER is part 3 of its name, so the first is Q1.
    QFETCH(QString, rebuild);
    Fixture fx;
    const QStringList names{"QUOTEDOC_Main_1_Q1_20261201.txt", "QUOTEDOC_Main_2_Q2_20261201.txt",
                            "QUOTEDOC_Main_3_Q3_20261201.txt"};
    for (const QString &n : names)
        fx.folder.writeLines("downloads/" + n, {"INVNUMBER," + n.section('_', 3, 3)});
    frmQuotes f;
    f.cmdShow_Click();
    f.Grid1->clickCell(1, 1);
    if (rebuild == "save") {
        f.cmdSave_Click();
    } else if (rebuild == "delete") {
        fx.script.answers.push_back(vx::MsgResult::Yes);
        f.cmdDelete_Click();
    } else {
        f.cmdShow_Click();
    }
    // A save or delete leaves 2 documents and a plain relist keeps all 3. The grid has one more
    // row for the trailing empty row.
    const int left = rebuild == "list" ? 3 : 2;
    QCOMPARE(gridNames(f).size(), left + 1);
    // Rebuilding the list clears the pick: no active row and no selected cells.
    QCOMPARE(f.Grid1->activeRow(), -1);
    QVERIFY(f.Grid1->selectedItems().isEmpty());
    const int shown = int(fx.script.shown.size());

    // Without a pick, Save and Delete show nothing and change nothing: the message count, the list
    // and the files are as before.
    f.cmdSave_Click();
    f.cmdDelete_Click();
    QCOMPARE(int(fx.script.shown.size()), shown);   // no question, no message
    QCOMPARE(gridNames(f).size(), left + 1);
    QCOMPARE(fx.count("tblQuote"), rebuild == "save" ? 1 : 0);
    for (int i = 1; i < 3; ++i)
        QVERIFY(fx.folder.exists("downloads/" + names[i]));

    // A new pick acts on the document picked.
    f.Grid1->clickCell(left, 1);
    f.cmdSave_Click();
    QCOMPARE(fx.count("tblQuote"), rebuild == "save" ? 2 : 1);
    QVERIFY(!fx.folder.exists("downloads/" + names[2]));
    QVERIFY(fx.folder.exists("downloads/" + names[1]));
}

// A web-server program that writes its document slowly: while it runs nothing is listed
// (a listing asked for meanwhile shows none), and once it has ended the whole document is
// listed and saved.
void TestFrmQuotes::slowWebServerDocumentIsListedWhole()
{
    // The timer fires while cmdCheck_Click is still waiting for the web-server program, so the
    // Show, pick and Save inside it happen during that run.
    Fixture fx;
    quotestest::writeSlowWebServer(fx.folder.file("VELTRIX_WEBSERVER.EXE"));
    frmQuotes f;
    QStringList duringRun;
    bool labelShown = false;
    QTimer::singleShot(1300, &f, [&] {   // in the pause: no change for more than a tick
        f.cmdShow_Click();
        duringRun = gridNames(f);
        labelShown = !f.Label1->isHidden() && f.Grid1->isHidden();
        f.Grid1->clickCell(1, 1);
        // This Save finds no row to act on, so tblQuote is still empty after the run.
        f.cmdSave_Click();
    });
    f.cmdCheck_Click();
    // Once the run has ended, Check shows the grid and hides the label it showed while the run
    // held the listing.
    QVERIFY(f.Label1->isHidden());
    QCOMPARE(duringRun, QStringList());
    QVERIFY(labelShown);
    QCOMPARE(fx.count("tblQuote"), 0);
    QCOMPARE(gridNames(f), (QStringList{QuoteFile, ""}));
    f.Grid1->clickCell(1, 1);
    f.cmdSave_Click();
    QVERIFY2(fx.script.shown.empty(), qPrintable(fx.script.texts().join('|')));
    QCOMPARE(fx.count("tblQuote"), 1);
    // The whole document is stored: one header and all 10 item rows.
    QCOMPARE(fx.count("tblQuoteItems"), 10);
}

// A document still being written when the list is read (it grows during the tick) is left
// out; once it has stayed unchanged over a tick it is listed.
void TestFrmQuotes::documentChangingOverTheTickIsNotListed()
{
    Fixture fx;
    fx.folder.writeLines("downloads/" + QuoteFile, {"INVNUMBER,Q1", "<DETAIL>"});
    const QString other = "QUOTEDOC_Main_5_Q5_20261201.txt";
    fx.folder.writeLines("downloads/" + other, {"INVNUMBER,Q5"});
    QFile file(fx.folder.file("downloads/" + QuoteFile));
    // The append comes a fifth of DocumentTickMs into the first Show. That Show waits a tick while
    // it runs, sees the file grow, and leaves it out.
    QTimer::singleShot(DocumentTickMs / 5, [&] {
        if (file.open(QIODevice::Append)) {
            file.write("Widget,ABC1,2,10.50,0,21\r\n");
            file.close();
        }
    });
    frmQuotes f;
    f.cmdShow_Click();
    QCOMPARE(gridNames(f), (QStringList{other, ""}));
    // Nothing changes during the second Show's tick, so both documents are listed, sorted by name.
    f.cmdShow_Click();
    QCOMPARE(gridNames(f), (QStringList{QuoteFile, other, ""}));
}

void TestFrmQuotes::documentChangedAfterListingIsKept_data()
{
    QTest::addColumn<bool>("save");
    // true replaces the file with a folder of the same name instead of rewriting it with one more
    // detail line.
    QTest::addColumn<bool>("folder");   // replaced by a folder of the same name
    QTest::newRow("save") << true << false;
    QTest::newRow("delete") << false << false;
    QTest::newRow("delete, replaced by a folder") << false << true;
}

// A listed document that changes before Save or Delete is neither saved nor deleted: the
// user is told, and the list is read again; saved then, it is saved whole.
void TestFrmQuotes::documentChangedAfterListingIsKept()
{
    QFETCH(bool, save);
    QFETCH(bool, folder);
    Fixture fx;
    fx.folder.writeLines("downloads/" + QuoteFile, {"INVNUMBER,Q1", "<DETAIL>", "A,1,1,1,0,1"});
    frmQuotes f;
    f.cmdShow_Click();
    f.Grid1->clickCell(1, 1);
    // The document is changed after it was listed and picked, before the Save or Delete.
    if (folder) {
        QVERIFY(QFile::remove(fx.folder.file("downloads/" + QuoteFile)));
        fx.folder.writeLines("downloads/" + QuoteFile + "/inner.txt", {"x"});
    } else {
        fx.folder.writeLines("downloads/" + QuoteFile, {"INVNUMBER,Q1", "<DETAIL>", "A,1,1,1,0,1", "B,2,1,1,0,1"});
    }
    // A Delete asks its question first, so shown.back() below is the change note.
    if (!save)
        fx.script.answers.push_back(vx::MsgResult::Yes);
    save ? f.cmdSave_Click() : f.cmdDelete_Click();
    const QString shown = fx.script.shown.back().text;
    QCOMPARE(shown, "The document " + QuoteFile + " has changed since it was listed, so it was not "
                        + (save ? "saved" : "deleted") + ". The documents are listed again.");
    QCOMPARE(fx.count("tblQuote"), 0);
    QVERIFY(fx.folder.exists("downloads/" + QuoteFile + (folder ? "/inner.txt" : "")));
    // No .saving claim file is left behind for the document that was refused.
    QVERIFY(!fx.folder.exists("downloads/." + QuoteFile + ".saving"));
    QVERIFY(fx.log().endsWith((save ? "\"Quote not saved " : "\"Quote not deleted ") + QuoteFile + "\"\r\n"));
    // The list is read again, and the pick is cleared.
    QCOMPARE(f.Grid1->activeRow(), -1);
    // With a folder in its place there is no document left to save.
    if (folder)
        return;
    const size_t messages = fx.script.shown.size();
    f.Grid1->clickCell(1, 1);
    // Saved from the new listing, the changed file stores both of its detail rows with no new
    // message.
    f.cmdSave_Click();
    QCOMPARE(fx.script.shown.size(), messages);
    QCOMPARE(fx.count("tblQuoteItems"), 2);
}

void TestFrmQuotes::closeDuringCheckEndsAtOnce_data()
{
    QTest::addColumn<bool>("endless");
    QTest::newRow("web server finishing later") << false;
    QTest::newRow("web server that never ends") << true;
}

// "Close" while "Check for New Quotes" waits for the web-server program: the window closes
// and the program's event loop ends at once; the web-server program is left to finish on its
// own, and nothing is listed or logged.
void TestFrmQuotes::closeDuringCheckEndsAtOnce()
{
    QFETCH(bool, endless);
    Fixture fx;
    const QString program = fx.folder.file("VELTRIX_WEBSERVER.EXE");
    // writeLongWebServer gets 3 in the finishing row; that program writes "finished" once it ends,
    // and the endless one writes webserver.pid.
    endless ? quotestest::writeEndlessWebServer(program) : quotestest::writeLongWebServer(program, 3);
    frmQuotes f;
    // With WA_QuitOnClose, closing this window ends the event loop started below.
    f.setAttribute(Qt::WA_QuitOnClose);
    f.show();
    // Check is pressed from inside the loop, and Close 400 ms later while Check still waits.
    QTimer::singleShot(0, &f, [&] { f.cmdCheck->performClick(); });
    QTimer::singleShot(400, &f, [&] { f.cmdClose->performClick(); });
    QTimer guard;
    guard.setSingleShot(true);
    // If the loop runs for 60 s, the guard ends it with code 2, so the test fails instead of
    // hanging.
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    guard.start(60000);
    QElapsedTimer clock;
    clock.start();
    const int code = QCoreApplication::exec();
    const qint64 took = clock.elapsed();
    guard.stop();
    QCOMPARE(code, 0);
    // The loop must end well before the 3-unit web-server run could finish; 2500 ms is the bound.
    QVERIFY2(took < 2500, qPrintable(QString::number(took)));
    QVERIFY(f.isHidden());
    QVERIFY(!fx.folder.exists("Log.txt"));
    if (endless) {
        QTRY_VERIFY_WITH_TIMEOUT(fx.folder.exists("webserver.pid"), 10000);
        const pid_t pid = pid_t(fx.folder.readBytes("webserver.pid").trimmed().toLongLong());
        QVERIFY(pid > 0);
        // kill with signal 0 only checks that the process exists. The SIGKILL afterwards ends it
        // so it does not outlive the test.
        QCOMPARE(::kill(pid, 0), 0);   // still running: not killed by the close
        ::kill(pid, SIGKILL);
    } else {
        // "finished" is absent when the loop ends, so Close did not wait for the program, and it
        // appears later without help.
        QVERIFY(!fx.folder.exists("finished"));
        QTRY_VERIFY_WITH_TIMEOUT(fx.folder.exists("finished"), 20000);
    }
}

// A web-server program that never ends holds every listing: the note says which process it
// is and since when it runs, so that it can be found and ended.
void TestFrmQuotes::fetchingNoteNamesTheWebServerRun()
{
    Fixture fx;
    fx.folder.writeLines("downloads/" + QuoteFile, {"INVNUMBER,Q100"});
    // before and after bracket the sleep process's start, each with one second of margin.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QProcess webServer;
    webServer.start("sleep", {"300"});
    QVERIFY(webServer.waitForStarted(10000));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    const WebServerRun run = RunOf(webServer.processId());
    QVERIFY(run.processId > 0);
    // Recording the sleep process in WEBSERVER.RUN makes it a running web-server run that holds
    // every listing.
    QVERIFY(AddRun(fx.folder.file("WEBSERVER.RUN"), run));
    // Two windows built in turn both show the note, so it comes from the run record, not from one
    // window's state.
    for (int copy = 0; copy < 2; ++copy) {   // the window of a later copy too
        frmQuotes f;
        f.cmdShow_Click();
        const QRegularExpressionMatch m =
            QRegularExpression("^The web server program \\(process (\\d+), running since (.+)\\) is fetching the "
                               "documents\\. Please wait\\.$")
                .match(f.Label1->text());
        QVERIFY2(m.hasMatch(), qPrintable(f.Label1->text()));
        QCOMPARE(m.captured(1).toLongLong(), webServer.processId());
        // The start time is written in the system locale as "dd MMM yyyy HH:mm:ss", with no
        // milliseconds.
        const QDateTime since = QLocale::system().toDateTime(m.captured(2), "dd MMM yyyy HH:mm:ss");
        // before is cut to its whole second, since the text has none: 10:00:04.700 becomes
        // 10:00:04.000.
        QVERIFY2(since >= before.addMSecs(-before.time().msec()) && since <= after, qPrintable(m.captured(2)));
        QCOMPARE(gridNames(f), QStringList());
    }
    webServer.kill();
    webServer.waitForFinished(10000);
    // Once the process has ended, a new Show lists the document and drops the ended run's record
    // from WEBSERVER.RUN.
    frmQuotes f;
    f.cmdShow_Click();
    QCOMPARE(gridNames(f).value(0), QuoteFile);   // an ended run holds nothing
    QVERIFY(!fx.folder.exists("WEBSERVER.RUN"));
}

// QTEST_MAIN, not the GUI-less form the e2e tests use, gives these widget tests an application
// object.
QTEST_MAIN(TestFrmQuotes)
#include "test_frmquotes.moc"
