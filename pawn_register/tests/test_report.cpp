// The due and late customer reports on a real pawn database, and the SMS reminder text.
#include <QtTest>

#include "frmreport.h"
#include "frmsms.h"
#include "pawnstate.h"

#include <QLineEdit>
#include <QListWidget>
#include <vx/button.h>
#include <vx/clock.h>
#include <vx/database.h>
#include <vx/datepicker.h>
#include <vx/grid.h>
#include <vx/messages.h>
#include <vx/screenshot.h>
#include <vx/databaseholder.h>
#include <vx/testfolder.h>
#include <vx/ticker.h>

using namespace pawn;

namespace {

// One summary row as the fixture inserts it. Completed is 0 for open rows and -1 for the one the
// late report must skip. Paid and paydate are QVariants so that an empty QVariant stores a
// database NULL.
struct Row {
    int id;
    const char *name;
    const char *repurchase;
    int completed;
    QVariant paid;
    QVariant paydate;
};

// Today is fixed at 2024-06-05. Row 1 is due today, rows 2 and 5 later in June, and rows 3 and 4
// in May. Four names contain "mit", and row 5 puts a percent sign in its name.
const Row Rows[] = {
    {1, "John Smith", "2024-06-05", 0, QVariant(), QVariant()},
    {2, "Mary Smithers", "2024-06-10", 0, 250.0, QStringLiteral("2024-06-01")},
    {3, "Peter Ndlovu", "2024-05-10", 0, QVariant(), QVariant()},
    {4, "Anna Smit", "2024-05-12", -1, 800.0, QStringLiteral("2024-05-11")},
    {5, "Ben 100% Deals", "2024-06-07", 0, QVariant(), QVariant()},
};

// folder is declared before db, so the connection is destroyed before the folder.
struct Fixture {
    vx::test::ProgramFolder folder;
    vx::db::Connection db;
    Fixture()
    {
        // Fixing the clock makes "today" 2024-06-05 for the pickers' defaults and for the late
        // report's cut-off.
        vx::Clock::setFixed(QDateTime(QDate(2024, 6, 5), QTime(9, 0)));
        db.openFile(folder.createDatabase(QStringLiteral("Posdata/PAWNDATA.mdb"),
                                          QStringLiteral("PAWNDATA")));
        // Every other column comes from the id. For id 1 that gives CustID "C1", BuyNumber 4999+1
        // = "5000" and cell "082000001". Those are the values the column and SMS tests expect.
        for (const Row &r : Rows) {
            db.execute(QStringLiteral(
                           "INSERT INTO tblSummary (id, CustID, BuyNumber, TransType, "
                           "TotalPurchaseCost, TotalRepurchCost, PurchaseDate, RepurchaseDate, "
                           "Fees, Comment, Custname, Cell, IDnumber, Address, Completed, "
                           "Paymentmade, Paydate) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                       {r.id, QStringLiteral("C%1").arg(r.id), QString::number(4999 + r.id),
                        QStringLiteral("LOAN"), 500.0, 800.0, QStringLiteral("2024-05-06"),
                        QString::fromLatin1(r.repurchase), 150.0, QStringLiteral("watch"),
                        QString::fromLatin1(r.name), QStringLiteral("08200000%1").arg(r.id),
                        QStringLiteral("ID%1").arg(r.id), QStringLiteral("1 Main Rd"),
                        r.completed, r.paid, r.paydate});
        }
    }
    // The fixed clock is cleared so it does not carry into the next test.
    ~Fixture() { vx::Clock::clearFixed(); }
};

// Row 0 is the header, so reading starts at row 1. Column 1 holds the summary id.
QList<int> listedIds(const vx::Grid &g)
{
    QList<int> ids;
    for (int r = 1; r < g.rows(); ++r)
        ids << g.cellText(r, 1).toInt();
    return ids;
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT
private slots:
    // With no report run yet, the grid keeps only its header row. Both pickers default to the
    // fixed today and display it as "05 Jun 2024".
    void loadPreparesTheWindow()
    {
        Fixture f;
        PawnState state;
        frmReport form(state);
        QCOMPARE(form.dtStart->value(), QDate(2024, 6, 5));
        QCOMPARE(form.dtEnd->value(), QDate(2024, 6, 5));
        QCOMPARE(form.dtStart->text(), QStringLiteral("05 Jun 2024"));
        QCOMPARE(form.lstReport->caption(), ReportDue);
        QCOMPARE(form.List1->count(), 2);
        QCOMPARE(form.List1->item(1)->text(), ReportLate);
        QCOMPARE(form.Grid1->rows(), 1);   // no report runs
        QCOMPARE(form.Grid1->cols(), ReportColumns);
        QCOMPARE(form.txtSearch->maxLength(), 20);
    }

    // The range is inclusive: "today" lists only row 1. A May start adds row 4 even though it is
    // completed, so the due report does not filter on Completed. The search is trimmed and
    // case-insensitive. A quote or an end date before the start just gives no rows, never an error
    // message.
    void dueReportSelectsByDateAndName_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<int>>("ids");
        const QDate today(2024, 6, 5);
        QTest::newRow("today") << today << today << "" << QList<int>{1};
        QTest::newRow("month") << QDate(2024, 6, 1) << QDate(2024, 6, 30) << "" << QList<int>{1, 2, 5};
        QTest::newRow("name, blanks ignored") << QDate(2024, 6, 1) << QDate(2024, 6, 30) << "  mit "
                                              << QList<int>{1, 2};
        QTest::newRow("name, any case") << QDate(2024, 5, 1) << QDate(2024, 6, 30) << "MIT"
                                        << QList<int>{1, 2, 4};
        QTest::newRow("percent is literal") << QDate(2024, 5, 1) << QDate(2024, 6, 30) << "100%"
                                            << QList<int>{5};
        QTest::newRow("quote is only text") << QDate(2024, 5, 1) << QDate(2024, 6, 30) << "O'Brien"
                                            << QList<int>{};
        QTest::newRow("end before start") << QDate(2024, 6, 30) << QDate(2024, 6, 1) << ""
                                          << QList<int>{};
    }
    void dueReportSelectsByDateAndName()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QString, search);
        QFETCH(QList<int>, ids);
        Fixture f;
        PawnState state;
        frmReport form(state);
        // The script is created before the click so any message box is captured instead of
        // blocking. The assertion prints its texts if one appeared.
        vx::MessageScript script;
        form.dtStart->setValue(start);
        form.dtEnd->setValue(end);
        form.txtSearch->setText(search);
        form.cmdShow_Click();
        QVERIFY2(script.shown.empty(), qPrintable(script.texts().join('|')));
        QCOMPARE(listedIds(*form.Grid1), ids);
        QCOMPARE(form.Grid1->cellText(0, 3), QStringLiteral("CUSTOMER NAME"));
        QVERIFY(form.Grid1->autoRedraw());
        // The report opens the pawn connection itself and must leave it closed afterwards.
        QVERIFY(!state.PawnConnection);   // closed after the report
    }

    // The pickers are set to 2030 and the search to "zzz", either of which would empty a due
    // report. The late report must still list rows, so it uses neither.
    void lateReportIgnoresPickersAndSearch()
    {
        Fixture f;
        PawnState state;
        frmReport form(state);
        form.dtStart->setValue(QDate(2030, 1, 1));
        form.dtEnd->setValue(QDate(2030, 1, 2));
        form.txtSearch->setText(QStringLiteral("zzz"));
        form.ShowList();
        QVERIFY(!form.List1->isHidden());
        // A single click hides the list and changes the caption but leaves the grid at its header
        // row.
        form.List1_Click(1);
        QVERIFY(form.List1->isHidden());
        QCOMPARE(form.lstReport->caption(), ReportLate);
        QCOMPARE(form.Grid1->rows(), 1);   // a click only chooses
        form.List1_DblClick(1);            // a double-click runs it
        // Due today or earlier and not completed: not the completed one, not the later ones.
        QCOMPARE(listedIds(*form.Grid1), (QList<int>{1, 3}));
    }

    // Money shows two decimals and the two stored dates show as "dd MMM yyyy". Paydate was
    // inserted as text and comes back unchanged. NULL payment fields give empty cells.
    void rowsShowEveryColumn_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("text");
        QTest::newRow("custid") << 1 << 2 << "C1";
        QTest::newRow("name") << 1 << 3 << "John Smith";
        QTest::newRow("cell") << 1 << 4 << "082000001";
        QTest::newRow("doc") << 1 << 5 << "5000";
        QTest::newRow("type") << 1 << 6 << "LOAN";
        QTest::newRow("purchase") << 1 << 7 << "500.00";
        QTest::newRow("repurchase") << 1 << 8 << "800.00";
        QTest::newRow("purchase date") << 1 << 9 << "06 May 2024";
        QTest::newRow("repurchase date") << 1 << 10 << "05 Jun 2024";
        QTest::newRow("fees") << 1 << 11 << "150.00";
        QTest::newRow("comment") << 1 << 12 << "watch";
        QTest::newRow("null payment") << 1 << 13 << "";
        QTest::newRow("null pay date") << 1 << 14 << "";
        QTest::newRow("payment") << 2 << 13 << "250.00";
        QTest::newRow("pay date") << 2 << 14 << "2024-06-01";
        QTest::newRow("header") << 0 << 14 << "PAY DATE";
    }
    void rowsShowEveryColumn()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, text);
        Fixture f;
        PawnState state;
        frmReport form(state);
        // The start stays at today, so June 5 to 30 lists rows 1, 2 and 5. Grid rows 1 and 2 hold
        // ids 1 and 2.
        form.dtEnd->setValue(QDate(2024, 6, 30));
        form.ShowReport();
        QCOMPARE(form.Grid1->cellText(row, col), text);
    }

    // FormatReport runs on a bare grid with no database. Columns 1 and 2 (id and customer id) get
    // zero width, the name gets 250, and every later column gets 100.
    void columnWidthsFollowTheLayout()
    {
        vx::Grid g;
        g.setCols(ReportColumns);
        FormatReport(g);
        QCOMPARE(g.columnWidthUnits(1), 0);
        QCOMPARE(g.columnWidthUnits(2), 0);
        QCOMPARE(g.columnWidthUnits(3), 250);
        for (int c = 4; c < ReportColumns; ++c)
            QCOMPARE(g.columnWidthUnits(c), 100);
        QCOMPARE(g.cellText(0, 1), QStringLiteral("id"));
        QCOMPARE(g.cellText(0, 5), QStringLiteral("DOC NUMBER"));
    }

    void nullTextStopsTheReportKeepingEarlierRows()
    {
        Fixture f;
        // Row 2 is the second of the three rows in June 5 to 30. A NULL comment makes reading that
        // row fail.
        f.db.execute(QStringLiteral("UPDATE tblSummary SET Comment = NULL WHERE id = 2"));
        PawnState state;
        frmReport form(state);
        vx::MessageScript script;
        form.dtEnd->setValue(QDate(2024, 6, 30));
        form.ShowReport();
        QCOMPARE(script.shown.size(), std::size_t(1));
        QVERIFY(script.shown[0].text.startsWith(QStringLiteral("Error ")));
        QCOMPARE(script.shown[0].title, vx::MessageService::appTitle());
        // The grid was already sized for three rows plus the header before filling. Row 1 is
        // filled, the failing row's name stays blank, and the headers, written only after all
        // rows, are missing.
        QCOMPARE(form.Grid1->rows(), 4);
        QCOMPARE(form.Grid1->cellText(1, 3), QStringLiteral("John Smith"));
        QCOMPARE(form.Grid1->cellText(2, 3), QString());
        QCOMPARE(form.Grid1->cellText(0, 3), QString());   // headers not written
        // Redrawing stays off after the failure, but the connection is still closed.
        QVERIFY(!form.Grid1->autoRedraw());
        QVERIFY(!state.PawnConnection);

        // A later report that completes switches redrawing on again.
        f.db.execute(QStringLiteral("UPDATE tblSummary SET Comment = '' WHERE id = 2"));
        form.ShowReport();
        QVERIFY(form.Grid1->autoRedraw());
        QCOMPARE(form.Grid1->rows(), 4);
    }

    // The POS holds the pawn database exclusively for a moment: the report waits for it while
    // the window goes on, then lists the rows; nothing is reported.
    void reportWaitsForALockHeldElsewhere()
    {
        Fixture f;
        PawnState state;
        frmReport form(state);
        vx::MessageScript script;
        // The holder opens the database file before the report starts, and holding() confirms it
        // took it.
        vx::test::DatabaseHolder pos(f.folder.file(QStringLiteral("Posdata/PAWNDATA.mdb")), 1500, {}, true);
        QVERIFY(pos.holding());
        const vx::test::Ticker ticker;
        form.ShowBalances();
        QVERIFY2(script.shown.empty(), qPrintable(script.texts().join('|')));
        QVERIFY(form.Grid1->rows() > 1);
        // At least five ticks must have passed during ShowBalances. That proves events kept being
        // processed while the report waited for the lock.
        QVERIFY2(ticker.ticks() >= 5, qPrintable(QString::number(ticker.ticks())));
        QVERIFY(!state.PawnConnection);
    }

    // The folder has no database in it, so opening fails. This gives one "Error" message, and the
    // grid keeps only its header.
    void missingDatabaseIsReported()
    {
        vx::test::ProgramFolder folder;
        PawnState state;
        frmReport form(state);
        vx::MessageScript script;
        form.ShowBalances();
        QCOMPARE(script.shown.size(), std::size_t(1));
        QVERIFY(script.shown[0].text.startsWith(QStringLiteral("Error ")));
        QCOMPARE(form.Grid1->rows(), 1);
    }

    // ShowBalances lists ids 1 and 3, so row 2 carries number "082000003". Each line of the
    // comment file gets a value appended and ends with CRLF. The first line gets " 800.00", the
    // repurchase cost, and the second gets " 05 Jun 2024", the repurchase date. Without the file
    // the dialog still opens, with an empty message.
    void smsReminderFromTheListedRow_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("number");
        QTest::newRow("comment file") << true << 1
                                      << "Your repurchase amount is R 800.00\r\nPlease collect by 05 Jun 2024\r\n"
                                      << "082000001";
        QTest::newRow("no file") << false << 2 << "" << "082000003";
        QTest::newRow("header row") << true << 0 << "" << "";
    }
    void smsReminderFromTheListedRow()
    {
        QFETCH(bool, withFile);
        QFETCH(int, row);
        QFETCH(QString, message);
        QFETCH(QString, number);
        Fixture f;
        if (withFile)
            f.folder.writeLines(QStringLiteral("sms_comment.TXT"),
                                {QStringLiteral("Your repurchase amount is R"),
                                 QStringLiteral("Please collect by")});
        PawnState state;
        frmReport form(state);
        form.ShowBalances();
        form.Grid1->clickCell(row, 3);
        vx::MessageScript script;
        QString shownMessage, shownNumber;
        int opened = 0;
        // The handler records the SMS dialog's two fields and returns Rejected so the modal dialog
        // never waits for a user.
        script.modalHandler = [&](QDialog *d) {
            auto *sms = qobject_cast<frmSMS *>(d);
            if (sms) {
                ++opened;
                shownMessage = sms->Text1->text();
                shownNumber = sms->Text2->text();
            }
            return int(QDialog::Rejected);
        };
        form.cmdSMS_Click();
        QCOMPARE(opened, row == 0 ? 0 : 1);   // the header row opens nothing
        QCOMPARE(shownMessage, message);
        QCOMPARE(shownNumber, number);
    }

    void screenshot()
    {
        Fixture f;
        PawnState state;
        frmReport form(state);
        // May 1 to June 30 covers all five rows, so the grid has five data rows plus the header.
        // Row 2 is selected before the screenshot is saved.
        form.resize(1280, 600);
        form.dtStart->setValue(QDate(2024, 5, 1));
        form.dtEnd->setValue(QDate(2024, 6, 30));
        form.show();
        form.ShowReport();
        form.Grid1->clickCell(2, 3);
        vx::saveScreenshot(&form, QStringLiteral("pledgebook"), QStringLiteral("frmReport"));
        QCOMPARE(form.Grid1->rows(), 6);
    }
};

QTEST_MAIN(TestReport)
#include "test_report.moc"
