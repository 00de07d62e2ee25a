// The built tillview, started unattended in a program folder; preloaded libraries stall a
// station's share (every file call there blocks for good) and stand in for the user's clicks.
#include <QtTest>

#include "collect.h"
#include "dashstate.h"
#include "financialgrid.h"
#include "frmmain.h"
#include "frmmain_fixture.h"
#include "stationfiles.h"

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

#include <vx/grid.h>
#include <vx/robot.h>
#include <vx/stalledshare.h>

using dashtest::DashFolder;

namespace {

void setTimeout(DashFolder &f, int seconds)
{
    f.folder.writeLines("DASHBOARD_CONFIG.INI", {"[GENERAL]", "FONTSIZE=9", "STATION_TIMEOUT=" + QString::number(seconds)});
}

} // namespace

class TestE2e : public QObject {
    Q_OBJECT
private slots:
    void exitDuringStalledReadEndsProgramAtOnce();
    void stalledMasterStillShowsTheWindow();
    void exitDuringFirstRefreshOfDeadStations();
    void reportAskedDuringRefreshRunsAfterIt();
    void leftoversOfKilledRunsAreRemoved();
    void copiesOnOneFolderShowOnlyCommittedFigures();
};

// "Exit" pressed while a refresh waits on a station whose share stopped answering: the
// program ends at once, long before the read's time-out.
void TestE2e::exitDuringStalledReadEndsProgramAtOnce()
{
    DashFolder f;
    setTimeout(f, 3600);
    f.addStation(1, "Bar", "Stations/Bar", 100, 3);
    f.addStation(2, "Deck", "Stations/Deck", 50, 2);
    QElapsedTimer clock;
    clock.start();
    // The share stops answering once the window shows; Exit is pressed while the refresh
    // waits for it.
    const QString lost = f.folder.file("share-lost"), waited = f.folder.file("station-waited");
    vx::test::Stall stall(f.path("Stations/Bar"));
    stall.after = lost;
    stall.mark = waited;
    const QProcessEnvironment env = vx::test::withRobot(
        vx::test::withStalledShare(f.folder.environment(), stall),
        "shown frmMain\ntouch " + lost + "\npress frmMain/cmdRefresh\nwait " + waited + "\nclick frmMain/cmdClose\n");
    const vx::test::ProgramRun run = vx::test::runProgram(QStringLiteral("tillview"), env, {}, {}, 60000);
    QVERIFY(run.started);
    QVERIFY2(run.finished, "tillview was still running after Exit");
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(clock.elapsed() < 45000, "Exit waited for the stalled read");
    QVERIFY2(f.folder.exists("station-waited"), "the refresh did not read the stalled station");
    QVERIFY2(!run.standardError.contains("MSGBOX"), qPrintable(run.standardError));
    QVERIFY2(!run.standardError.contains("ROBOT STUCK"), qPrintable(run.standardError));
}

// The master's share stops answering from the start (it is also the first station's): the
// open tables and that station give up after the time-out, the next station is read, and the
// window shows.
void TestE2e::stalledMasterStillShowsTheWindow()
{
    DashFolder f;
    setTimeout(f, 1);
    f.addStation(1, "Bar", "Stations/Bar", 100, 3);
    f.addStation(2, "Deck", "Stations/Deck", 50, 2);
    f.addOpenTable("Stations/Bar", "12_Anna_12122026_1015_Window_4_1_12122026_1040_0_245.50");
    f.setMaster(f.path("Stations/Bar"));
    const QProcessEnvironment env = vx::test::withRobot(
        vx::test::withStalledShare(f.folder.environment(), vx::test::Stall(f.path("Stations/Bar"))),
        "shown frmMain\ntouch " + f.folder.file("window-shown") + "\ncell frmMain/GridFin 3 0\nclick frmMain/cmdClose\n");
    const vx::test::ProgramRun run = vx::test::runProgram(QStringLiteral("tillview"), env, {}, {}, 60000);
    QVERIFY(run.started);
    QVERIFY2(f.folder.exists("window-shown"), "no window appeared");
    QVERIFY2(run.finished, "tillview was still running after Exit");
    QCOMPARE(run.exitCode, 0);
    QVERIFY(!f.folder.exists("Resdat"));
    QVERIFY(f.folder.exists("Posdata/SalesDashboard2.mdb"));   // the next station was read
    QVERIFY(!f.folder.exists("Posdata/SalesDashboard1.mdb"));
}

// Eight stations whose share stops answering from the start, at a time-out of an hour: the
// window shows before the first refresh, and Exit during that refresh ends the program at
// once.
void TestE2e::exitDuringFirstRefreshOfDeadStations()
{
    DashFolder f;
    setTimeout(f, 3600);
    for (int id = 1; id <= 8; ++id)
        f.addStation(id, QString("Till %1").arg(id), QString("Stations/Till%1").arg(id), 10 * id, id);
    const QString waited = f.folder.file("station-waited");
    vx::test::Stall stall(f.path("Stations"));
    stall.mark = waited;
    const QProcessEnvironment env = vx::test::withRobot(vx::test::withStalledShare(f.folder.environment(), stall),
                                                        "shown frmMain\nwait " + waited + "\nclick frmMain/cmdClose\n");
    QElapsedTimer clock;
    clock.start();
    const vx::test::ProgramRun run = vx::test::runProgram(QStringLiteral("tillview"), env, {}, {}, 60000);
    QVERIFY(run.started);
    QVERIFY2(run.finished, "tillview was still running after Exit");
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(clock.elapsed() < 45000, "Exit waited for the stalled stations");
    QVERIFY2(!run.standardError.contains("ROBOT STUCK"), qPrintable(run.standardError));
}

// "Show Financial" pressed while a refresh waits on a stalled station: the report comes
// when the refresh ends, with the figures of the row then shown, and exports so.
void TestE2e::reportAskedDuringRefreshRunsAfterIt()
{
    DashFolder f;
    setTimeout(f, 3600);
    f.addStation(1, "Bar", "Stations/Bar", 100, 3);
    f.addStation(2, "Deck", "Stations/Deck", 50, 2);
    const QString lost = f.folder.file("share-lost"), waited = f.folder.file("station-waited");
    const QString back = f.folder.file("share-back");
    vx::test::Stall stall(f.path("Stations/Bar"));
    stall.after = lost;
    stall.mark = waited;
    stall.until = back;
    const QProcessEnvironment env = vx::test::withRobot(
        vx::test::withStalledShare(f.folder.environment(), stall),
        "shown frmMain\ncell frmMain/GridFin 3 0\ncell frmMain/GridFin 2 1\ntouch " + lost
            + "\npress frmMain/cmdRefresh\nwait " + waited + "\nclick frmMain/cmdFin\ntouch " + back
            + "\nshown frmFin\nclick frmFin/cmdExcel\nclose frmFin\nclick frmMain/cmdClose\n");
    const vx::test::ProgramRun run = vx::test::runProgram(QStringLiteral("tillview"), env, {}, {}, 60000);
    QVERIFY(run.started);
    QVERIFY2(run.finished, "tillview was still running after Exit");
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(!run.standardError.contains("ROBOT STUCK"), qPrintable(run.standardError));
    QVERIFY2(!run.standardError.contains("MSGBOX"), qPrintable(run.standardError));
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), f.path("DashboardSales.xlsx"), QStringLiteral("xl/worksheets/sheet1.xml")});
    QVERIFY(unzip.waitForFinished());
    const QByteArray sheet = unzip.readAllStandardOutput();
    QVERIFY2(sheet.contains("<v>50</v>"), sheet.constData());   // Deck's turnover
    QVERIFY(sheet.contains("<v>2</v>"));                         // and its sales
}

namespace {

QStringList entriesLike(const QString &folder, const QString &pattern)
{
    return QDir(folder).entryList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Stations are read side by side: a kill at one station's failpoint may catch another's read
// between making its work folder and the lock inside it. A start keeps such a folder for a
// minute (a running copy may be making it); this one is dated two minutes back, so the next
// start must remove it as well. False when it cannot be dated back.
bool ageUnlockedFolders(const QString &folder, const QString &pattern)
{
    const std::time_t past = std::time(nullptr) - 120;
    const struct timespec times[2] = {{past, 0}, {past, 0}};
    for (const QString &name : entriesLike(folder, pattern)) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo(path).isDir() && !QFileInfo::exists(path + QLatin1Char('/') + vx::files::LockedTempDir::lockFileName())
            && ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
            return false;
    }
    return true;
}

} // namespace

// Runs killed while a station's database, the master's open tables or an export had been
// copied or written leave their work folders; the next start removes them, except one that
// a running copy holds (locked), and the open tables' folder is made 0777 less the umask.
void TestE2e::leftoversOfKilledRunsAreRemoved()
{
    DashFolder f;
    f.addStation(1, "Bar", "Stations/Bar", 100, 3);
    f.addStation(2, "Deck", "Stations/Deck", 50, 2);
    f.addOpenTable("Stations/Bar", "12_Anna_12122026_1015_Window_4_1_12122026_1040_0_245.50");
    f.setMaster(f.path("Stations/Bar"));
    const QString posdata = f.path("Posdata"), app = f.path(".");
    const QProcessEnvironment env = f.folder.environment();
    // Each killed run leaves its work folder; the next start removes it.
    const QString exportSteps =
        "shown frmMain\ncell frmMain/GridFin 1 1\nclick frmMain/cmdFin\nshown frmFin\nclick frmFin/cmdExcel\n";
    const struct {
        const char *point;
        QString folder;
        const char *pattern;
    } kills[] = {{"tillview.station-copied", posdata, ".stationcopy.*"},
                 {"tillview.tables-copied", app, "Resdat.*"},
                 {"tillview.export-written", app, ".export.*"}};
    QString previousFolder, previousPattern;
    for (const auto &kill : kills) {
        const vx::test::ProgramRun run = vx::test::runProgram(
            QStringLiteral("tillview"), vx::test::withRobot(env, exportSteps), kill.point, {}, 60000);
        QVERIFY2(run.killedAtFailpoint, kill.point);
        QVERIFY2(!entriesLike(kill.folder, kill.pattern).isEmpty(), kill.pattern);
        for (const auto &other : kills)
            QVERIFY(ageUnlockedFolders(other.folder, QString::fromLatin1(other.pattern)));
        if (!previousPattern.isEmpty())
            QCOMPARE(entriesLike(previousFolder, previousPattern), QStringList());
        previousFolder = kill.folder;
        previousPattern = QString::fromLatin1(kill.pattern);
    }

    const vx::files::LockedTempDir held(posdata, dash::StationCopyPrefix);   // another copy's, in use
    QVERIFY(held.isValid());
    const vx::test::ProgramRun clean = vx::test::runProgram(
        QStringLiteral("tillview"), vx::test::withRobot(env, "shown frmMain\ncell frmMain/GridFin 3 0\nclick frmMain/cmdClose\n"),
        {}, {}, 60000);
    QVERIFY(clean.finished);
    QCOMPARE(clean.exitCode, 0);
    QCOMPARE(entriesLike(posdata, ".stationcopy.*"), QStringList{QFileInfo(held.path()).fileName()});
    QCOMPARE(entriesLike(app, "Resdat.*"), QStringList());
    QCOMPARE(entriesLike(app, ".export.*"), QStringList());
    QVERIFY(f.folder.exists("Posdata/SalesDashboard2.mdb"));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(f.path("Resdat")).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0777 & ~mask);
}

// Two copies of the program on one program folder refresh over and over while a third (this
// test) collects too: a station killed mid-sale leaves a hot journal (its uncommitted
// 999999), another keeps its last sale in its write-ahead log (555). Every collection shows
// the committed figures, and every copy of the master's open tables lists its table,
// whatever the other copies place meanwhile.
void TestE2e::copiesOnOneFolderShowOnlyCommittedFigures()
{
    DashFolder f;
    const QString hot = f.addStation(1, "Hot", "Stations/Hot", 10, 1);
    QVERIFY(dashtest::killedWriter(hot, "PRAGMA cache_size=10; BEGIN; UPDATE tblSalesFinancial SET turnoveramount=999999;"
                                        "CREATE TABLE filler(x); INSERT INTO filler WITH RECURSIVE n(i) AS (SELECT 1 "
                                        "UNION ALL SELECT i+1 FROM n WHERE i<2000) SELECT randomblob(400) FROM n;"));
    QVERIFY(QFileInfo(hot + "-journal").size() > 0);
    const QString wal = f.addStation(2, "Wal", "Stations/Wal", 10, 1);
    {
        vx::db::Connection c;
        c.openFile(wal);
        c.query(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    QVERIFY(dashtest::killedWriter(wal, "PRAGMA wal_autocheckpoint=0; UPDATE tblSalesFinancial SET turnoveramount=555;"));
    QVERIFY(QFileInfo(wal + "-wal").size() > 0);
    const QString table = QStringLiteral("12_Anna_12122026_1015_Window_4_1_12122026_1040_0_245.50");
    f.addOpenTable("Stations/Wal", table);
    f.setMaster(f.path("Stations/Wal"));

    constexpr int Refreshes = 40;
    QString steps = QStringLiteral("shown frmMain\ncell frmMain/GridFin 3 0\n");
    for (int i = 0; i < Refreshes; ++i)
        steps += QStringLiteral("click frmMain/cmdRefresh\n");
    steps += QStringLiteral("click frmMain/cmdClose\n");
    const QProcessEnvironment env = vx::test::withRobot(f.folder.environment(), steps);
    QProcess copies[2];
    for (QProcess &copy : copies) {
        copy.setProcessEnvironment(env);
        copy.start(vx::test::executable(QStringLiteral("tillview")));
        QVERIFY(copy.waitForStarted());
    }

    dash::DashState state;
    vx::Grid locs, fin;
    locs.setCols(5);
    locs.setRows(3);
    const QString folders[] = {f.path("Stations/Hot"), f.path("Stations/Wal")};
    for (int row = 1; row <= 2; ++row) {
        locs.setCellText(row, 1, QString::number(row));
        locs.setCellText(row, 3, folders[row - 1]);
        locs.setCellText(row, 4, QStringLiteral("1"));
    }
    fin.setCols(dash::FinColumns);
    const QString ini = f.path("DASHBOARD_CONFIG.INI");
    auto running = [&] {
        return copies[0].state() != QProcess::NotRunning || copies[1].state() != QProcess::NotRunning;
    };
    int rounds = 0;
    for (QElapsedTimer clock; !clock.isValid() || (running() && clock.elapsed() < 240000); ++rounds) {
        if (!clock.isValid())
            clock.start();
        QVERIFY(dash::CollectFinTotals(state, locs, fin, 2, ini));
        QCOMPARE(fin.cellText(1, 1), QStringLiteral("10.00"));
        QCOMPARE(fin.cellText(2, 1), QStringLiteral("555.00"));
        QCOMPARE(fin.cellText(3, 1), QStringLiteral("565.00"));
        QString error;
        QStringList tables;
        QVERIFY2(dash::CopyTheResdatFromMaster(state, f.path("Stations/Wal"), {}, &error, &tables), qPrintable(error));
        QCOMPARE(tables, QStringList{table});
    }
    for (QProcess &copy : copies) {
        QVERIFY2(copy.state() == QProcess::NotRunning || copy.waitForFinished(60000),
                 "a copy did not end after its refreshes");
        const QString errors = QString::fromLocal8Bit(copy.readAllStandardError());
        QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy.exitCode(), 0);
        QCOMPARE(errors.count(QStringLiteral("ROBOT click frmMain/cmdRefresh")), Refreshes);
        QVERIFY2(!errors.contains("ROBOT STUCK") && !errors.contains("MSGBOX"), qPrintable(errors));
    }
    qInfo("%d collections beside the two copies", rounds);
    // What each left: the copies it read, under the names the stations have here.
    QCOMPARE(entriesLike(f.path("Posdata"), ".stationcopy.*"), QStringList());
    for (const QString &copy : {QStringLiteral("Posdata/SalesDashboard1.mdb"), QStringLiteral("Posdata/SalesDashboard2.mdb")}) {
        vx::db::Connection c;
        c.openFile(f.path(copy));
        const QString turnover = c.query(QStringLiteral("SELECT turnoveramount FROM tblSalesFinancial")).text(QStringLiteral("turnoveramount"));
        QVERIFY2(turnover == QStringLiteral("10") || turnover == QStringLiteral("555"), qPrintable(copy + ": " + turnover));
    }
}

QTEST_MAIN(TestE2e)
#include "test_e2e.moc"
