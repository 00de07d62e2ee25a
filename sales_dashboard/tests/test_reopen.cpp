// Windows the dashboard opens many times in one run, closed and opened again at once (before
// the closed one is gone), as a user's click queued behind a busy step does: the report
// window of each report, exported every time, and the progress window of the refresh.
// Each step runs from a timer inside an event loop, as the program's own clicks do.
#include <QtTest>

#include "dashstate.h"
#include "frmmain.h"
#include "frmmain_fixture.h"
#include "frmreport.h"
#include "frmupdating.h"
#include "mdmain.h"

#include <functional>
#include <vx/button.h>
#include <vx/database.h>
#include <vx/grid.h>
#include <vx/messages.h>

using namespace dash;
using dashtest::DashFolder;

namespace {

// Runs f from a timer event of an event loop of its own, as a click of the user runs.
void step(const std::function<void()> &f)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        f();
        loop.quit();
    });
    loop.exec();
}

frmFin *openReport(DashState &s) { return qobject_cast<frmFin *>(s.Report.data()); }

// A program folder with one station that has figures, a journal of `journalLines` lines
// and two voids; the dashboard started on it (Main) and loaded.
struct Running {
    DashFolder f;
    vx::MessageScript messages;
    DashState s;
    frmMain *w = nullptr;

    explicit Running(int journalLines = 3)
    {
        f.addStation(1, "Till 1", "Stations/Till1", 120.5, 4);
        QStringList journal;
        for (int i = 0; i < journalLines; ++i)
            journal << QStringLiteral("12/12/2026 10:%1  Sale %2  Flat White  32.00").arg(i % 60, 2, 10, QLatin1Char('0')).arg(90000 + i);
        f.folder.writeLines("Stations/Till1/Posdata/SalesJournal.txt", journal);
        vx::db::Connection c;
        c.openFile(f.folder.createDatabase("Stations/Till1/Posdata/Sales.mdb", "Sales"));
        for (int id = 1; id <= 2; ++id)
            c.execute(QStringLiteral("INSERT INTO tblVoid (ID, sdate, stime, Description, qty, amount, cashier, "
                                     "authorisedby, saleno) VALUES (?, '2026-12-12', '09:42:10', 'Cappuccino', 1, 28, "
                                     "'Anna', 'Manager', ?)"),
                      {id, 88400 + id});
        c.close();
    }
    bool start()
    {
        Main(s);
        w = qobject_cast<frmMain *>(s.MainWindow.data());
        return w && QTest::qWaitFor([&] { return w->loaded(); }, 30000);
    }
    ~Running() { delete s.MainWindow.data(); }
};

} // namespace

class TestReopen : public QObject {
    Q_OBJECT
private slots:
    void reportsReopenedAtOnceAndExported();
    void reportClosedDuringItsExport();
    void progressWindowClosedDuringRefresh();
};

// Each of the three reports, three times: opened, exported, closed, opened again at once and
// exported again before the closed window is gone. Every export is written and opened.
void TestReopen::reportsReopenedAtOnceAndExported()
{
    Running r;
    QVERIFY(r.start());
    int opened = 0;
    auto exportReport = [&](frmFin *report) {
        report->openSpreadsheet = [&](const QString &) { return ++opened, true; };
        QVERIFY(report->cmdExcel_Click());
    };
    const struct {
        vx::Button *button;
        QString title;
    } reports[] = {{r.w->cmdFin, QStringLiteral("Financial Report for Till 1")},
                   {r.w->cmdViewJournal, QStringLiteral("Journal Report for Till 1")},
                   {r.w->cmdVoid, QStringLiteral("Void Report for Till 1")}};
    int exports = 0;
    for (int round = 1; round <= 3; ++round) {
        for (const auto &report : reports) {
            QPointer<frmFin> first;
            step([&] {
                r.w->GridFin->setActiveCell(1, 1);
                report.button->click();
                first = openReport(r.s);
                QVERIFY(first && first->isVisible());
                QCOMPARE(first->lblInfo->text(), report.title);
                exportReport(first);
            });
            QVERIFY(!QTest::currentTestFailed());
            QPointer<frmFin> second;
            step([&] {
                first->cmdClose->click();
                report.button->click();   // at once: the closed window is still there
                second = openReport(r.s);
                QVERIFY(second && second->isVisible());
                QVERIFY(second != first);
                QCOMPARE(second->lblInfo->text(), report.title);
                exportReport(second);
                QVERIFY(second);
            });
            QVERIFY(!QTest::currentTestFailed());
            step([&] { second->cmdClose->click(); });
            QVERIFY(!QTest::currentTestFailed());
            exports += 2;
            QTRY_VERIFY(!first && !second);
        }
    }
    QCOMPARE(opened, exports);
    QVERIFY(r.f.folder.exists("DashboardSales.xlsx"));
    QVERIFY2(r.messages.shown.empty(), qPrintable(r.messages.texts().join('|')));
}

// A long export of the journal report; the window is closed while it is written and the
// report opened again at once: the closed window's export stops (nothing opened), the new
// window exports, and the closed one goes once its handler has ended. Three times.
void TestReopen::reportClosedDuringItsExport()
{
    Running r(20000);
    QVERIFY(r.start());
    int opened = 0;
    for (int round = 1; round <= 3; ++round) {
        QPointer<frmFin> closed, reopened;
        step([&] {
            r.w->GridFin->setActiveCell(1, 1);
            r.w->cmdViewJournal->click();
            closed = openReport(r.s);
            QVERIFY(closed);
            closed->openSpreadsheet = [&](const QString &) { return ++opened, true; };
            QTimer::singleShot(0, closed, [&] {
                closed->cmdClose->click();
                r.w->cmdViewJournal->click();
                reopened = openReport(r.s);
            });
            QVERIFY(!closed->cmdExcel_Click());
            QVERIFY(closed);   // not deleted under its own handler
            QVERIFY(closed->isClosed());
        });
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(opened, round - 1);
        QVERIFY(reopened && reopened != closed && reopened->isVisible());
        step([&] {
            reopened->openSpreadsheet = [&](const QString &) { return ++opened, true; };
            QVERIFY(reopened->cmdExcel_Click());
            reopened->cmdClose->click();
        });
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(opened, round);
        QTRY_VERIFY(!closed && !reopened);
    }
    QVERIFY2(r.messages.shown.empty(), qPrintable(r.messages.texts().join('|')));
}

// The window system closes the progress window during a refresh, and the next refresh
// (and a report's load) comes at once: each shows a progress window of its own, and the
// figures are shown. Three times.
void TestReopen::progressWindowClosedDuringRefresh()
{
    Running r;
    QVERIFY(r.start());
    for (int round = 1; round <= 3; ++round) {
        QPointer<frmUpdating> closed;
        step([&] {
            QTimer::singleShot(0, r.w, [&] {
                closed = UpdatingWindow(r.s);
                if (closed)
                    closed->close();
            });
            r.w->cmdRefresh->click();
            QVERIFY(closed);   // it was shown during the refresh
            QVERIFY(!UpdatingWindow(r.s));
            r.w->cmdRefresh->click();
            r.w->GridFin->setActiveCell(1, 1);
            r.w->cmdFin->click();
        });
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(r.w->GridFin->cellText(1, 1), QStringLiteral("120.50"));
        QVERIFY(openReport(r.s));
        step([&] { openReport(r.s)->cmdClose->click(); });
        QTRY_VERIFY(!closed && !r.s.Report);
        QVERIFY(!UpdatingWindow(r.s));
    }
    QVERIFY2(r.messages.shown.empty(), qPrintable(r.messages.texts().join('|')));
}

QTEST_MAIN(TestReopen)
#include "test_reopen.moc"
