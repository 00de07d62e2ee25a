// "Collect Data": station files into the merged files and the card and points grids.
#include <QtTest>

#include "frmmain.h"
#include "frmupdating.h"
#include "gridlines.h"
#include "loyal_fixture.h"
#include "loyalstate.h"

#include <vx/messages.h>
#include <vx/programexit.h>
#include <vx/screenshot.h>

using namespace loyal;
using loyaltest::LoyalFolder;

// Each slot builds its own LoyalFolder and drives frmMain through its handlers directly, with
// vx::MessageScript catching message boxes so the test can check their text or that none were
// shown.
class TestCollect : public QObject {
    Q_OBJECT
private slots:
    void activeStationsByRow();
    void collectingTwiceShowsBoth();
    void nothingToCollect();
    void unreachableStationsPassedOver();
    void stationFileLeftWhenMergeFails();
    void pointsGridColumns();
    void longFileShownRowByRow();
    void oneRunAtATime();
    void exitWhileWaitingForStations();
    void progressWindow();
};

namespace {

// Stations in rows 1, 2 and 4 active, row 3 not; each has both files.
void fourStations(const LoyalFolder &f)
{
    // Stations get ids 10 to 40, but checkFourStationsMerged expects 1, 2 and 4 as the last field,
    // so the merged lines carry the row in the station list, not the id; row 3 is made inactive.
    for (int id = 1; id <= 4; ++id) {
        const QString rel = "Stations/Till" + QString::number(id);
        f.addStation(id * 10, rel, id == 3 ? "0" : "1");
        // Station N has card 600N with cell 082555010N, and a points line of 1N points with sale
        // SN and till N.
        f.folder.writeLines(rel + "/CARD_REGISTRATION.TXT", {QString("600%1,082555010%1").arg(id)});
        f.folder.writeLines(rel + "/Posdata/FinPoints.txt", {QString("600%1,1%1,S%1,2026-12-12,ANN,%1").arg(id)});
    }
}

// The lines of fourStations in the merged files, each once.
void checkFourStationsMerged(const LoyalFolder &f)
{
    // Till3's lines are absent because its row is inactive; each other line appears once, with the
    // row appended.
    QCOMPARE(f.lines("MASTERCARDS.TXT"),
             QStringList({"6001,0825550101,1", "6002,0825550102,2", "6004,0825550104,4"}));
    QCOMPARE(f.lines("MASTERPOINTS.TXT"),
             QStringList({"6001,11,S1,2026-12-12,ANN,1,1", "6002,12,S2,2026-12-12,ANN,2,2",
                          "6004,14,S4,2026-12-12,ANN,4,4"}));
}

} // namespace

void TestCollect::activeStationsByRow()
{
    LoyalFolder f;
    fourStations(f);
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    w.cmdCollect_Click();
    QVERIFY(messages.shown.empty());
    checkFourStationsMerged(f);
    // After a successful collection, both files are gone from every active station.
    for (int id : {1, 2, 4}) {
        QVERIFY(!f.folder.exists(QString("Stations/Till%1/CARD_REGISTRATION.TXT").arg(id)));
        QVERIFY(!f.folder.exists(QString("Stations/Till%1/Posdata/FinPoints.txt").arg(id)));
    }
    QVERIFY(f.folder.exists("Stations/Till3/CARD_REGISTRATION.TXT"));   // not active: untouched
    QVERIFY(f.folder.exists("Stations/Till3/Posdata/FinPoints.txt"));
    QVERIFY(!f.folder.exists("CARDS.TXT"));
    QVERIFY(!f.folder.exists("POINTS.TXT"));

    QVERIFY(w.GridCards->isVisibleTo(&w));
    QVERIFY(w.GridPoints->isVisibleTo(&w));
    // Four rows are the header row plus the three merged card lines; row 3 holds station row 4's
    // card.
    QCOMPARE(w.GridCards->rows(), 4);
    QCOMPARE(w.GridCards->cellText(0, 1), QString("Card Number"));
    QCOMPARE(w.GridCards->cellText(0, 2), QString("Cell Number"));
    QCOMPARE(w.GridCards->cellText(0, 3), QString("Loc ID"));
    QCOMPARE(w.GridCards->cellText(3, 1), QString("6004"));
    QCOMPARE(w.GridCards->cellText(3, 2), QString("0825550104"));
    QCOMPARE(w.GridCards->cellText(3, 3), QString("4"));
    QCOMPARE(w.GridCards->columnWidthUnits(1), 160);
    QCOMPARE(w.GridCards->rowHeightUnits(0), 25);
    QCOMPARE(w.GridPoints->rows(), 4);
    QVERIFY(w.cmdUpload->isEnabled());
    QVERIFY(!s.Updating);
    w.show();
    vx::saveScreenshot(&w, "loyaltypush", "frmMain_collected");
}

void TestCollect::collectingTwiceShowsBoth()
{
    LoyalFolder f;
    f.addStation(1, "Stations/Till1");
    f.folder.writeLines("Stations/Till1/CARD_REGISTRATION.TXT", {"6001,0825550101"});
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    w.cmdCollect_Click();
    f.folder.writeLines("Stations/Till1/CARD_REGISTRATION.TXT", {"6002,0825550102"});
    w.cmdCollect_Click();
    // Three rows are the header plus one line from each collection, so a second collection adds to
    // the grid instead of replacing it.
    QCOMPARE(w.GridCards->rows(), 3);
    QCOMPARE(w.GridCards->cellText(1, 1), QString("6001"));
    QCOMPARE(w.GridCards->cellText(2, 1), QString("6002"));
    // CardRows holds only the merged lines, without the header, each ending in the station row 1.
    QCOMPARE(w.CardRows->count(), 2);
    QCOMPARE(w.CardRows->line(0), QString("6001,0825550101,1"));
    QCOMPARE(w.CardRows->line(1), QString("6002,0825550102,1"));
}

void TestCollect::nothingToCollect()
{
    LoyalFolder f;
    f.addStation(1, "Stations/Till1");
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    w.cmdCollect_Click();
    QVERIFY(w.GridCards->isVisibleTo(&w));
    QVERIFY(w.GridPoints->isVisibleTo(&w));
    // Only the header row is shown, and Upload stays disabled.
    QCOMPARE(w.GridCards->rows(), 1);
    QCOMPARE(w.GridPoints->rows(), 1);
    QVERIFY(!w.cmdUpload->isEnabled());
    // Enabling Upload by hand shows that a second empty collection neither disables it again nor
    // creates MASTERCARDS.TXT.
    w.cmdUpload->setEnabled(true);   // nothing disables it here
    w.cmdCollect_Click();
    QVERIFY(w.cmdUpload->isEnabled());
    QVERIFY(!f.folder.exists("MASTERCARDS.TXT"));
    QVERIFY(messages.shown.empty());
}

void TestCollect::unreachableStationsPassedOver()
{
    LoyalFolder f;
    // A location whose folder does not exist and one whose connectdetail is NULL are both passed
    // over without a message.
    f.addLocation(1, "Gone", f.path("Stations/Gone"), "1");
    f.addLocation(2, "No path", QVariant(), "1");
    f.addStation(3, "Stations/Till3");
    // A CARD_REGISTRATION.TXT in the program folder itself is not a station file, so it stays in
    // place.
    f.folder.writeLines("CARD_REGISTRATION.TXT", {"9999,own file of the program folder"});
    f.folder.writeLines("Stations/Till3/CARD_REGISTRATION.TXT", {"6003,0825550103"});
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    w.cmdCollect_Click();
    QVERIFY(messages.shown.empty());
    QCOMPARE(f.lines("MASTERCARDS.TXT"), QStringList({"6003,0825550103,3"}));
    QVERIFY(f.folder.exists("CARD_REGISTRATION.TXT"));
}

void TestCollect::stationFileLeftWhenMergeFails()
{
    LoyalFolder f;
    f.addStation(1, "Stations/Till1");
    f.folder.writeLines("Stations/Till1/CARD_REGISTRATION.TXT", {"6001,0825550101"});
    f.folder.writeLines("Stations/Till1/Posdata/FinPoints.txt", {"6001,10,S1,2026-12-12,ANN,1"});
    // A directory named MASTERCARDS.TXT makes both writing and reading the merged card file fail,
    // which gives the two messages checked below.
    QDir().mkpath(f.folder.file("MASTERCARDS.TXT"));   // in the way of the merged card file
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    w.cmdCollect_Click();
    // The folder cannot be shown either; the card file stays on its station.
    QCOMPARE(messages.texts().size(), 2);
    QCOMPARE(messages.shown[0].text, QString("The file MASTERCARDS.TXT could not be read. Nothing is uploaded; the file is kept."));
    QVERIFY(messages.shown[1].text.startsWith("Some station files could not be collected now. Their lines stay on the "
                                              "stations for a later collection:\r\nPOS 1: "));
    QVERIFY2(messages.shown[1].text.contains("MASTERCARDS.TXT could not be written: it is not a regular file."),
             qPrintable(messages.shown[1].text));
    QVERIFY(!w.cmdUpload->isEnabled());
    // The points file is merged even though the card file failed.
    QCOMPARE(f.lines("MASTERPOINTS.TXT"), QStringList({"6001,10,S1,2026-12-12,ANN,1,1"}));   // the other file went on

    // Once the directory is removed, the next collection takes the card line, which was left on
    // its station.
    QDir().rmdir(f.folder.file("MASTERCARDS.TXT"));
    messages.clear();
    w.cmdCollect_Click();
    QVERIFY(messages.shown.empty());
    QCOMPARE(f.lines("MASTERCARDS.TXT"), QStringList({"6001,0825550101,1"}));
    QCOMPARE(f.lines("MASTERPOINTS.TXT"), QStringList({"6001,10,S1,2026-12-12,ANN,1,1"}));
}

void TestCollect::pointsGridColumns()
{
    LoyalFolder f;
    // Three lines go in: one with an extra field, one with only two fields, and one empty; with
    // the header they make four rows.
    f.folder.writeLines("MASTERPOINTS.TXT", {"6001,10,S1,2026-12-12,ANN,1,EXTRA,2", "6002,5", ""});
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    w.CollectPoints();
    QCOMPARE(w.GridPoints->rows(), 4);
    const QStringList captions{"Card Number", "Points", "Sale ID", "Date", "Cashier", "Till", "Sale Value"};
    for (int c = 1; c <= 7; ++c)
        QCOMPARE(w.GridPoints->cellText(0, c), captions[c - 1]);
    const QStringList row1{"6001", "10", "S1", "2026-12-12", "ANN", "1"};
    for (int c = 1; c <= 6; ++c)
        QCOMPARE(w.GridPoints->cellText(1, c), row1[c - 1]);
    // Column 7 ("Sale Value") shows the whole line, extra field included, and has a width of 0.
    QCOMPARE(w.GridPoints->cellText(1, 7), QString("6001,10,S1,2026-12-12,ANN,1,EXTRA,2"));
    QCOMPARE(w.GridPoints->cellText(2, 2), QString("5"));   // short line: the missing fields stay empty
    QCOMPARE(w.GridPoints->cellText(2, 3), QString());
    QCOMPARE(w.GridPoints->cellText(2, 7), QString("6002,5"));
    QCOMPARE(w.GridPoints->columnWidthUnits(1), 120);
    QCOMPARE(w.GridPoints->columnWidthUnits(7), 0);
    QCOMPARE(w.GridPoints->rowHeightUnits(0), 25);
    QVERIFY(w.GridPoints->isVisibleTo(&w));
    // The progress window on s is closed after calling CollectPoints directly.
    UnloadUpdating(s);
}

// Rows with at least one cell written.
int writtenRows(const vx::Grid &g)
{
    // Counts rows from 1, skipping the header, that have an item in any column; rows whose cells
    // were never written have no items.
    int n = 0;
    for (int r = 1; r < g.rows(); ++r) {
        for (int c = 0; c < g.cols(); ++c) {
            if (g.item(r, c)) {
                ++n;
                break;
            }
        }
    }
    return n;
}

// Every line has its row, but only the rows in view hold their cells.
void TestCollect::longFileShownRowByRow()
{
    LoyalFolder f;
    // The 20000 lines carry points 1 to 20000 in the second field, each ending in CRLF.
    constexpr int Lines = 20000;
    QByteArray bytes;
    for (int i = 1; i <= Lines; ++i)
        bytes += QByteArray("6001,") + QByteArray::number(i) + ",S,2026-12-12,ANN,1,1\r\n";
    f.folder.writeBytes("MASTERPOINTS.TXT", bytes);
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    w.show();
    w.CollectPoints();
    UnloadUpdating(s);
    QCOMPARE(w.GridPoints->rows(), Lines + 1);
    QCOMPARE(w.GridPoints->cellText(1, 2), QString("1"));
    QCOMPARE(w.GridPoints->cellText(1, 7), QString("6001,1,S,2026-12-12,ANN,1,1"));
    // The last row has no text yet because it has not been in view.
    QCOMPARE(w.GridPoints->cellText(Lines, 2), QString());
    const int inView = writtenRows(*w.GridPoints);
    QVERIFY2(inView < 500, qPrintable(QString::number(inView)));

    // Scrolling to the bottom and handling the pending events fills the cells of the rows now in
    // view.
    w.GridPoints->scrollToBottom();
    QCoreApplication::processEvents();
    QCOMPARE(w.GridPoints->cellText(Lines, 2), QString::number(Lines));
    QCOMPARE(w.GridPoints->cellText(Lines, 7), QString("6001,%1,S,2026-12-12,ANN,1,1").arg(Lines));
    QCOMPARE(w.GridPoints->cellText(1, 2), QString("1"));            // the first rows stay
    // Row 10000 was never in view, so it stays empty, while row 1, filled earlier, keeps its
    // cells.
    QCOMPARE(w.GridPoints->cellText(Lines / 2, 2), QString());       // never in view
    QVERIFY2(writtenRows(*w.GridPoints) < 500, qPrintable(QString::number(writtenRows(*w.GridPoints))));
    // PointRows holds every line whether shown or not: index 9999 is the line with 10000 points.
    QCOMPARE(w.PointRows->line(Lines / 2 - 1), QString("6001,%1,S,2026-12-12,ANN,1,1").arg(Lines / 2));
}

// Clicks that come while a collection waits for its station files do nothing: the
// collection is not run twice over itself and nothing is uploaded half collected.
void TestCollect::oneRunAtATime()
{
    LoyalFolder f;
    fourStations(f);
    f.addAccount(500, "6001");
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    int clicked = 0;
    // After 50 ms, while cmdCollect_Click is still waiting, the form is Busy; the Collect, Upload
    // and unallocated clicks made here are expected to do nothing.
    QTimer::singleShot(50, &w, [&] {
        ++clicked;
        QVERIFY(w.Busy);
        w.cmdCollect_Click();
        w.cmdUpload->setEnabled(true);
        w.cmdUpload_Click();
        w.cmdUnallocPoints_Click();
    });
    w.cmdCollect_Click();
    // A count of one shows that the timer ran during the collection and not after it.
    QCOMPARE(clicked, 1);
    QVERIFY(!w.Busy);
    QVERIFY2(messages.shown.empty(), qPrintable(messages.texts().join('\n')));
    checkFourStationsMerged(f);
    QVERIFY(!w.UnallocatedMode);
    // No row in tblTransaction shows that the Upload click during the wait posted nothing.
    QCOMPARE(f.query("Posdata/AccountTrans.mdb", "SELECT COUNT(*) AS n FROM tblTransaction").integer("n"), qint64(0));
}

// Exit ends the program while a collection waits (once the wait is cut short, not from within
// it); a later run collects every line once.
void TestCollect::exitWhileWaitingForStations()
{
    LoyalFolder f;
    fourStations(f);
    vx::MessageScript messages;
    {
        // Inside this scope an exit throws ProgramEnded; leaving the scope removes the handler and
        // destroys this form and state before the second run.
        loyaltest::ExitSeam seam;
        LoyalState s;
        frmMain w(s);
        w.Form_Load();
        QTimer::singleShot(50, &w, [&] { w.cmdClose_Click(); });
        int code = -1;
        try {
            w.cmdCollect_Click();
        } catch (const vx::ProgramEnded &e) {
            code = e.code;
        }
        // Close during the wait ends the program with code 0.
        QCOMPARE(code, 0);
    }
    // A new state and form then collect every station line exactly once, with no message.
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    w.cmdCollect_Click();
    QVERIFY2(messages.shown.empty(), qPrintable(messages.texts().join('\n')));
    checkFourStationsMerged(f);
}

void TestCollect::progressWindow()
{
    LoyalFolder f;
    LoyalState s;
    // ShowUpdating returns the window held for s, which starts with the text for reading from the
    // POS.
    frmUpdating &u = ShowUpdating(s);
    QCOMPARE(u.lblInfo->text(), QString("Reading the data from the POS"));
    QCOMPARE(u.lblTill->text(), QString("till"));
    SetUpdatingInfo(s, "Collecting Files...", "Reading POS 2");
    // A second ShowUpdating call returns the same window and keeps the label set by
    // SetUpdatingInfo.
    QCOMPARE(&ShowUpdating(s), &u);
    QCOMPARE(u.lblTill->text(), QString("Reading POS 2"));
    vx::saveScreenshot(&u, "loyaltypush", "frmUpdating");
    UnloadUpdating(s);
    // After UnloadUpdating, s.Updating is cleared.
    QVERIFY(!s.Updating);
}

QTEST_MAIN(TestCollect)
#include "test_collect.moc"
