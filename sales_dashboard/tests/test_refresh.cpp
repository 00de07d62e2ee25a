/*
 * Tests the refresh interval box, the refresh timer and the refresh itself. KeepIntervalChar is
 * the key filter of txtMin and IntervalMilliseconds turns its text into milliseconds; each change
 * of the text stores it in the dashboardTimer setting and sets Timer1, whose tick, like
 * cmdRefresh_Click, rereads the stations' figures into GridFin. The last test puts FIFOs in place
 * of a station's database and of a master's open-table file to check that a refresh opens neither.
 */
#include <QtTest>

#include "dashstate.h"
#include "frmmain.h"
#include "frmmain_fixture.h"
#include "collect.h"
#include "mdmain.h"

#include <QClipboard>
#include <QGuiApplication>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vx/button.h>
#include <vx/grid.h>
#include <vx/messages.h>

using namespace dash;
using dashtest::DashFolder;

class TestRefresh : public QObject {
    Q_OBJECT
private slots:
    void keptCharacters_data();
    void keptCharacters();
    void intervalOfText_data();
    void intervalOfText();
    void timerOffAtLoadWhateverIsStored();
    void intervalBoxSetsTimerAndSetting_data();
    void intervalBoxSetsTimerAndSetting();
    void typingDropsLettersAndMarks();
    void pastedTextPassesTheSameFilter_data();
    void pastedTextPassesTheSameFilter();
    void refreshButtonRereadsStationsAndEnablesTimer();
    void timerTickRefreshesAndStartsAgain();
    void fifosOfStationAndMasterAreNeverOpened();
};

void TestRefresh::keptCharacters_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("kept");
    // Below 256 only backspace, point, slash and the digits are kept; every code from 256 up, such
    // as the euro sign, passes.
    QTest::newRow("nul") << 0 << false;
    QTest::newRow("7") << 7 << false;
    QTest::newRow("backspace") << 8 << true;
    QTest::newRow("tab") << 9 << false;
    QTest::newRow("blank") << 32 << false;
    QTest::newRow("minus") << 45 << false;
    QTest::newRow("point") << 46 << true;
    QTest::newRow("slash") << 47 << true;
    QTest::newRow("0") << 48 << true;
    QTest::newRow("9") << 57 << true;
    QTest::newRow("colon") << 58 << false;
    QTest::newRow("A") << 65 << false;
    QTest::newRow("255") << 255 << false;
    QTest::newRow("256") << 256 << true;
    QTest::newRow("euro sign") << 0x20AC << true;
}

void TestRefresh::keptCharacters()
{
    QFETCH(int, code);
    QFETCH(bool, kept);
    QCOMPARE(KeepIntervalChar(code), kept);
}

void TestRefresh::intervalOfText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("ms");
    // The number is taken in seconds: "5" gives 5000 ms and "1.5" gives 1500.
    QTest::newRow("5") << "5" << 5000;
    QTest::newRow("60") << "60" << 60000;
    QTest::newRow("1.5") << "1.5" << 1500;
    // Reading stops at the first character that is not part of a number, so "1/2" reads as 1, and
    // "/5" as nothing, giving 0.
    QTest::newRow("1/2 stops at the slash") << "1/2" << 1000;
    QTest::newRow("lone point") << "." << 0;
    QTest::newRow("00") << "00" << 0;
    // Fractions of a millisecond are rounded: 0.4 ms gives 0 and 0.6 ms gives 1.
    QTest::newRow("0.0004 rounds to 0") << "0.0004" << 0;
    QTest::newRow("0.0006 rounds to 1") << "0.0006" << 1;
    // 70000 ms is above what 16 bits hold and comes back whole.
    QTest::newRow("70 beyond 16 bits") << "70" << 70000;
    QTest::newRow("not a number") << "/5" << 0;
}

void TestRefresh::intervalOfText()
{
    QFETCH(QString, text);
    QFETCH(int, ms);
    QCOMPARE(IntervalMilliseconds(text), ms);
}

void TestRefresh::timerOffAtLoadWhateverIsStored()
{
    DashFolder f;
    f.addStation(1, "Till 1", "Stations/Till1", 100, 3);
    // A stored 7 is ignored at load: the box shows 60, the timer stays stopped with interval 0,
    // and the setting keeps 7.
    vx::SaveSetting("VELTRIX", "COMMS", "dashboardTimer", "7");
    vx::MessageScript messages;
    DashState s;
    s.RegisteredStore = "DEMO";
    frmMain w(s);
    w.Form_Load();
    QCOMPARE(w.txtMin->text(), QString("60"));
    QVERIFY(!w.Timer1.isActive());
    QCOMPARE(w.Timer1.interval(), 0);
    QCOMPARE(vx::GetSetting("VELTRIX", "COMMS", "dashboardTimer"), QString("7"));
    QVERIFY(messages.shown.empty());
}

void TestRefresh::intervalBoxSetsTimerAndSetting_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("running");
    QTest::newRow("5") << "5" << "5" << 5000 << true;
    // Emptied text or a lone 0 is replaced by 1 in the box and the setting, giving a running 1000
    // ms timer; "." and "00" stay as typed and leave the timer stopped with interval 0.
    QTest::newRow("emptied shows 1") << "" << "1" << 1000 << true;
    QTest::newRow("0 shows 1") << "0" << "1" << 1000 << true;
    QTest::newRow("1.5") << "1.5" << "1.5" << 1500 << true;
    QTest::newRow("lone point never fires") << "." << "." << 0 << false;
    QTest::newRow("00 never fires") << "00" << "00" << 0 << false;
}

void TestRefresh::intervalBoxSetsTimerAndSetting()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, interval);
    QFETCH(bool, running);
    DashFolder f;
    DashState s;
    frmMain w(s);
    w.txtMin->setText(typed);
    QCOMPARE(w.txtMin->text(), shown);
    QCOMPARE(vx::GetSetting("VELTRIX", "COMMS", "dashboardTimer"), shown);
    QCOMPARE(w.Timer1.interval(), interval);
    QCOMPARE(w.Timer1.isActive(), running);
}

void TestRefresh::typingDropsLettersAndMarks()
{
    DashFolder f;
    DashState s;
    frmMain w(s);
    w.txtMin->selectAll();
    // Letters, minus and blank are dropped as typed, so only the 5 replaces the selected text.
    QTest::keyClicks(w.txtMin, "a-5 x");
    QCOMPARE(w.txtMin->text(), QString("5"));
    QTest::keyClicks(w.txtMin, "./2");
    QCOMPARE(w.txtMin->text(), QString("5./2"));
    QTest::keyClick(w.txtMin, Qt::Key_Backspace);
    QCOMPARE(w.txtMin->text(), QString("5./"));
    // "5./" reads as 5, so the interval is 5000 ms while the setting keeps the text as shown.
    QCOMPARE(w.Timer1.interval(), 5000);
    QCOMPARE(vx::GetSetting("VELTRIX", "COMMS", "dashboardTimer"), QString("5./"));

    int code = 'q';
    // txtMin_KeyPress takes the key code by reference and sets it to 0 to refuse the key; a kept
    // key comes back unchanged.
    w.txtMin_KeyPress(code);
    QCOMPARE(code, 0);
    code = '7';
    w.txtMin_KeyPress(code);
    QCOMPARE(code, int('7'));
}

void TestRefresh::pastedTextPassesTheSameFilter_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");   // the box's text afterwards, over "60" selected
    QTest::addColumn<int>("interval");
    QTest::newRow("digits") << "15" << "15" << 15000;
    QTest::newRow("point and slash") << "1.5" << "1.5" << 1500;
    QTest::newRow("minus refused whole") << "-5" << "60" << 0;
    QTest::newRow("letters refused whole") << "5 minutes" << "60" << 0;
}

// Text pasted into the interval box goes through its key filter character by character;
// text the filter would not let through key by key is refused whole.
void TestRefresh::pastedTextPassesTheSameFilter()
{
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    QFETCH(int, interval);
    DashFolder f;
    DashState s;
    frmMain w(s);
    w.txtMin->selectAll();
    QGuiApplication::clipboard()->setText(pasted);
    // pasteAsUser returns false when the paste is refused; the box then keeps the selected 60 and
    // the interval stays 0 as at construction.
    QCOMPARE(w.txtMin->pasteAsUser(), shown != "60");
    QCOMPARE(w.txtMin->text(), shown);
    QCOMPARE(w.Timer1.interval(), interval);
    QCOMPARE(w.Timer1.isActive(), interval > 0);
}

void TestRefresh::refreshButtonRereadsStationsAndEnablesTimer()
{
    DashFolder f;
    const QString till1 = f.addStation(1, "Till 1", "Stations/Till1", 100, 3);
    f.addStation(2, "Till 2", "Stations/Till2", 50.25, 2);
    vx::MessageScript messages;
    DashState s;
    s.RegisteredStore = "DEMO";
    frmMain w(s);
    w.Form_Load();
    QCOMPARE(w.GridFin->cellText(1, 1), QString("100.00"));
    // Row 3 holds the totals: 100 plus 50.25 gives 150.25.
    QCOMPARE(w.GridFin->cellText(3, 1), QString("150.25"));

    {
        vx::db::Connection c;
        c.openFile(till1);
        // Changes the first station's figures under the open window; the refresh must read them
        // again, so 212.50 plus 50.25 gives 262.75 and quantities 5 plus 2 give 7.
        c.execute("UPDATE tblSalesFinancial SET turnoveramount = ?, TurnoverQty = ?", {212.5, 5});
    }
    // Interval never set: the button refreshes once and leaves a timer that never fires.
    w.cmdRefresh->click();
    QCOMPARE(w.GridFin->cellText(1, 1), QString("212.50"));
    QCOMPARE(w.GridFin->cellText(3, 1), QString("262.75"));
    QCOMPARE(w.GridFin->cellText(3, 2), QString("7"));
    QVERIFY(!w.Timer1.isActive());
    // The shared Updating flag is cleared again once the refresh ends.
    QVERIFY(!s.Updating);

    // With an interval the button switches the timer on again after its refresh, also
    // when it was off before.
    w.txtMin->setText("30");
    // With the timer stopped first, the button has to start it again with the box's 30 seconds.
    w.Timer1.stop();
    w.cmdRefresh_Click();
    QVERIFY(w.Timer1.isActive());
    QCOMPARE(w.Timer1.interval(), 30000);
    QVERIFY(!w.refreshing());
    QVERIFY(messages.shown.empty());
}

void TestRefresh::timerTickRefreshesAndStartsAgain()
{
    DashFolder f;
    const QString till1 = f.addStation(1, "Till 1", "Stations/Till1", 100, 3);
    vx::MessageScript messages;
    DashState s;
    s.RegisteredStore = "DEMO";
    frmMain w(s);
    w.Form_Load();
    // A one-second interval; the wait allows five seconds for a tick to bring the new turnover.
    w.txtMin->setText("1");
    QVERIFY(w.Timer1.isActive());
    {
        vx::db::Connection c;
        c.openFile(till1);
        c.execute("UPDATE tblSalesFinancial SET turnoveramount = ?", {99.99});
    }
    // The timer's own tick, through the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(w.GridFin->cellText(1, 1), QString("99.99"), 5000);
    // The timer is still running after its own tick.
    QVERIFY(w.Timer1.isActive());
    QCOMPARE(w.Timer1.interval(), 1000);
    QVERIFY(messages.shown.empty());
}

// A FIFO stands for a file on a share that never answers: the station's database and a file
// of the master's open tables. Neither is opened (a FIFO with a reader or writer waiting would
// be taken by an open that does not block); the station has no sales file, the next station
// is read, and the master's plain files are listed.
void TestRefresh::fifosOfStationAndMasterAreNeverOpened()
{
    DashFolder f;
    f.folder.writeLines("DASHBOARD_CONFIG.INI", {"[GENERAL]", "STATION_TIMEOUT=3600"});
    // The location is given a folder and no database, and a FIFO is put where its sales database
    // would be.
    f.addLocation(1, "Bar", f.path("Stations/Bar"), "1");
    f.addStation(2, "Deck", "Stations/Deck", 50, 2);
    f.addOpenTable("Master", "12_Anna_12122026_1015_Window_4_1_12122026_1040_0_245.50");
    f.setMaster(f.path("Master"));
    QVERIFY(QDir().mkpath(f.path("Stations/Bar/Posdata")));
    const QByteArray database = QFile::encodeName(f.path("Stations/Bar/Posdata/SalesDashboard.mdb"));
    const QByteArray table = QFile::encodeName(f.path("Master/Resdat/6_Sipho_12122026_1100_Deck_2_0_12122026_1105_0_80.00"));
    // mkfifo returns 0 on success; both FIFOs must exist before the window loads.
    QCOMPARE(::mkfifo(database.constData(), 0600), 0);
    QCOMPARE(::mkfifo(table.constData(), 0600), 0);

    vx::MessageScript messages;
    DashState s;
    s.RegisteredStore = "DEMO";
    frmMain w(s);
    QElapsedTimer clock;
    clock.start();
    w.Form_Load();
    // Form_Load must end within a minute; an open that blocked on either FIFO would hang here.
    QVERIFY2(clock.elapsed() < 60000, "the refresh waited on a FIFO");
    // The station with the FIFO shows the no-sales-file message and the next station still shows
    // its 50.00.
    QCOMPARE(w.GridFin->cellText(1, 1), dash::MsgNoSalesFile);
    QCOMPARE(w.GridFin->cellText(2, 1), QString("50.00"));
    // Only the master's plain table is listed, and the FIFO table is neither listed nor copied.
    QCOMPARE(w.GridTab->rows(), 2);
    QCOMPARE(w.GridTab->cellText(1, 1), QString("12"));
    QVERIFY(!f.folder.exists("Resdat/6_Sipho_12122026_1100_Deck_2_0_12122026_1105_0_80.00"));
    // Nobody holds either FIFO open: an open that does not wait finds no other end.
    for (const QByteArray &fifo : {database, table}) {
        // A nonblocking write-only open of a FIFO fails with ENXIO when no process holds it open
        // for reading, which shows the refresh left neither FIFO open.
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        QVERIFY2(fd < 0 && errno == ENXIO, fifo.constData());
        if (fd >= 0)
            ::close(fd);
    }
    QVERIFY(messages.shown.empty());
}

QTEST_MAIN(TestRefresh)
#include "test_refresh.moc"
