// The main window's button bar and the opening of the pawn database.
#include <QtTest>

#include "frmbuystock.h"
#include "frmprint.h"
#include "frmreport.h"
#include "frmsaved.h"
#include "frmsms.h"
#include "ticketform.h"
#include "mdiform1.h"
#include "opendatabase.h"
#include "pawnstate.h"

#include <QFile>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <vx/database.h>
#include <vx/grid.h>
#include <vx/clock.h>
#include <vx/messages.h>
#include <vx/screenshot.h>
#include <vx/settings.h>
#include <vx/testfolder.h>
#include <vx/twips.h>

using namespace pawn;

namespace {

// Exercises the main menu: each test builds a ProgramFolder, a PawnState and an MDIForm1 bound to
// that state, clicks bar buttons with performClick, and inspects the sub-windows in mdiArea and
// the window pointers kept in PawnState. The helpers write an executable veltrix_Accounts shell
// script, run pending deletions by hand and find the single entry window. Closed windows linger
// until their DeferredDelete events are sent, and several tests reopen windows before that flush
// on purpose. Other tests cover where OpenPawnDatabase looks for the database file and how it
// fails.
void accountsProgram(const vx::test::ProgramFolder &folder, const QString &body)
{
    const QString path = folder.file("veltrix_Accounts");
    // The shebang and trailing newline are added here, so body holds only shell commands.
    folder.writeBytes("veltrix_Accounts", ("#!/bin/sh\n" + body + "\n").toUtf8());
    // The owner-execute bit is ORed into the existing permissions; without it the script could not
    // be run as a program.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

void flushDeletes()
{
    // Posted events go first so any deleteLater they trigger is queued; the second call names
    // DeferredDelete explicitly because those deletions are not delivered by the first call
    // outside an event loop.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

frmBuyStock *entryWindow(const MDIForm1 &m)
{
    const QList<QMdiSubWindow *> subs = m.mdiArea->subWindowList();
    // Yields nullptr unless exactly one sub-window is open and it holds a frmBuyStock, so a report
    // window or a second window makes callers see null.
    return subs.size() == 1 ? qobject_cast<frmBuyStock *>(subs[0]->widget()) : nullptr;
}

} // namespace

class TestMenu : public QObject {
    Q_OBJECT
private slots:
    // Each test runs against a fixed clock; cleanup clears it and flushes deletions so no window
    // from one test is deleted during the next.
    void init() { vx::Clock::setFixed(QDateTime(QDate(2024, 6, 5), QTime(10, 0))); }
    void cleanup() { vx::Clock::clearFixed(); flushDeletes(); }

    void buttonBar();
    void entryWindowKeepsItsType_data();
    void entryWindowKeepsItsType();
    void entryWindowCentred();
    void reportOpensOnce();
    void accountsFromMenuReadsNothing();
    void savedDocsBeforeAnyTicket();
    void exitUnloadsEverything();
    void pawnDatabaseFolder_data();
    void pawnDatabaseFolder();
    void pawnDatabaseMissing();
    void screenshot();
    void windowsReopenAtOnceAfterClose();
    void windowClosedWhileItsHandlerWaits_data();
    void windowClosedWhileItsHandlerWaits();
};

void TestMenu::buttonBar()
{
    vx::test::ProgramFolder folder;
    PawnState state;
    MDIForm1 m(state);
    QCOMPARE(m.windowTitle(), QStringLiteral("Main Menu"));
    QCOMPARE(state.MainWindow.data(), static_cast<QWidget *>(&m));
    // The bar height is given in twips and converted through vx::twips, not fixed in pixels.
    QCOMPARE(m.Picture1->height(), vx::twips(1140));
    // Listed in on-screen order, which differs from the MyButton numbering: MyButton4 (Accounts)
    // is leftmost, MyButton2 (Exit) rightmost. The caption " Saved Docs" is compared with its
    // leading space.
    const QList<vx::Button *> bar = {m.MyButton4, m.MyButton1, m.MyButton5, m.MyButton6, m.MyButton3, m.MyButton2};
    const QStringList captions = {"Accounts", "Buy Stock", "Loan", " Saved Docs", "Report", "Exit"};
    for (int i = 0; i < bar.size(); ++i) {
        QCOMPARE(bar[i]->caption(), captions[i]);
        QCOMPARE(bar[i]->parentWidget(), m.Picture1);
        QCOMPARE(bar[i]->font().family(), QStringLiteral("Arial"));
        if (i > 0)
            QVERIFY(bar[i]->x() > bar[i - 1]->x());
    }
}

void TestMenu::entryWindowKeepsItsType_data()
{
    QTest::addColumn<bool>("buyFirst");
    QTest::newRow("buy, then loan") << true;
    QTest::newRow("loan, then buy") << false;
}

// Buy and Loan share one frmBuyStock window. Clicking the other button while it is open leaves the
// first type's caption and half-typed text in place. Only after close and a flush does that button
// open a fresh, empty window of its own type.
void TestMenu::entryWindowKeepsItsType()
{
    QFETCH(bool, buyFirst);
    vx::test::ProgramFolder folder;
    PawnState state;
    MDIForm1 m(state);
    (buyFirst ? m.MyButton1 : m.MyButton5)->performClick();
    frmBuyStock *f = entryWindow(m);
    QVERIFY(f);
    const QString first = buyFirst ? "BUY" : "LOAN";
    QCOMPARE(f->lblType->caption(), first);
    f->txtItem->setText("Half-typed item");

    (buyFirst ? m.MyButton5 : m.MyButton1)->performClick();
    QCOMPARE(m.mdiArea->subWindowList().size(), 1);
    QCOMPARE(entryWindow(m), f);
    QCOMPARE(f->lblType->caption(), first);
    QCOMPARE(f->txtItem->text(), QStringLiteral("Half-typed item"));

    // Once closed, the next click opens a fresh window of the new type.
    QPointer<frmBuyStock> closed = f;
    f->cmdClose_Click();
    // Without this flush the closed window still exists, the QPointer stays set and the next click
    // could find it.
    flushDeletes();
    QVERIFY(!closed);
    QVERIFY(m.mdiArea->subWindowList().isEmpty());
    (buyFirst ? m.MyButton5 : m.MyButton1)->performClick();
    QVERIFY(entryWindow(m));
    QCOMPARE(entryWindow(m)->lblType->caption(), buyFirst ? QStringLiteral("LOAN") : QStringLiteral("BUY"));
    QVERIFY(entryWindow(m)->txtItem->text().isEmpty());
}

void TestMenu::entryWindowCentred()
{
    vx::test::ProgramFolder folder;
    PawnState state;
    MDIForm1 m(state);
    m.resize(1400, 900);
    m.show();
    m.MyButton5->performClick();
    QMdiSubWindow *sub = m.mdiArea->subWindowList().value(0);
    QVERIFY(sub);
    const QSize area = m.mdiArea->viewport()->size();
    // Centred within the viewport to within one pixel, which allows for integer halving of odd
    // size differences.
    QVERIFY(qAbs(sub->x() - (area.width() - sub->width()) / 2) <= 1);
    QVERIFY(qAbs(sub->y() - (area.height() - sub->height()) / 2) <= 1);
}

void TestMenu::reportOpensOnce()
{
    vx::test::ProgramFolder folder;
    folder.createDatabase("Posdata/PAWNDATA.mdb", "PAWNDATA");
    vx::MessageScript script;
    PawnState state;
    MDIForm1 m(state);
    m.MyButton3->performClick();
    QCOMPARE(m.mdiArea->subWindowList().size(), 1);
    QVERIFY(qobject_cast<frmReport *>(m.mdiArea->subWindowList()[0]->widget()));
    // A second Report click adds no sub-window; the count stays at one.
    m.MyButton3->performClick();
    QCOMPARE(m.mdiArea->subWindowList().size(), 1);
}

void TestMenu::accountsFromMenuReadsNothing()
{
    vx::test::ProgramFolder folder;
    vx::MessageScript script;
    // The script records that it ran and writes a CONTINUE flag and a customer into the settings
    // file.
    accountsProgram(folder, "touch \"$VELTRIX_APP_DIR/accounts_ran\"\n"
                            "cat > \"$VELTRIX_SETTINGS\" <<'EOF'\n"
                            "[VELTRIX\\ACCOUNTSALES]\n"
                            "CONTINUE=True\n"
                            "CUSTID=1234\n"
                            "CUSTNAME=Thandi O'Neill\n"
                            "EOF");
    PawnState state;
    MDIForm1 m(state);
    // Loan is opened first so an entry window exists for the accounts click to leave untouched.
    m.MyButton5->performClick();
    m.MyButton4->performClick();
    QVERIFY(folder.exists("accounts_ran"));
    QVERIFY2(script.shown.empty(), qPrintable(script.texts().join('|')));
    // The flag is still True after the menu click, so the menu path neither consumed nor reset it,
    // and the entry window stays empty.
    QCOMPARE(vx::GetSetting("VELTRIX", "ACCOUNTSALES", "CONTINUE"), QStringLiteral("True"));
    QVERIFY(entryWindow(m)->txtCustomer->text().isEmpty());
    // The entry window's own search takes the customer the accounts program left.
    entryWindow(m)->MyButton3_Click();
    QCOMPARE(entryWindow(m)->txtCustomer->text(), QStringLiteral("Thandi O'Neill"));
}

void TestMenu::savedDocsBeforeAnyTicket()
{
    vx::test::ProgramFolder folder;
    vx::MessageScript script;
    PawnState state;
    MDIForm1 m(state);
    // With no ticket ever printed, Saved Docs must show no message and must not create the
    // SavedDocuments folder.
    m.MyButton6->performClick();
    QVERIFY(script.shown.empty());
    QVERIFY(!folder.exists("SavedDocuments"));
}

void TestMenu::exitUnloadsEverything()
{
    vx::test::ProgramFolder folder;
    PawnState state;
    // Allocated on the heap so the test can delete it itself and then see state.MainWindow become
    // null.
    auto *m = new MDIForm1(state);
    m->show();
    QSignalSpy unloaded(m, &MDIForm1::unloaded);
    m->MyButton1->performClick();
    QPointer<QWidget> entry = state.BuyStockWindow;
    QVERIFY(entry);
    m->MyButton2->performClick();
    flushDeletes();
    // Exit emits unloaded exactly once, hides the main window, and destroys the open entry window
    // once deletions run.
    QCOMPARE(unloaded.count(), 1);
    QVERIFY(!m->isVisible());
    QVERIFY(!entry);
    delete m;
    QVERIFY(!state.MainWindow);
}

void TestMenu::pawnDatabaseFolder_data()
{
    QTest::addColumn<QStringList>("ini");
    QTest::addColumn<QString>("dbFolder");   // relative to the program folder
    QTest::newRow("no pawnfees.ini") << QStringList() << "Posdata";
    QTest::newRow("no DBSOURCE") << QStringList({"[SETUP]", "Location=Durban"}) << "Posdata";
    // The section and key are lowercase here, so this row also requires a case-insensitive lookup;
    // %1 becomes the folder path.
    QTest::newRow("DBSOURCE elsewhere") << QStringList({"[setup]", "dbsource=%1/shared"}) << "shared";
}

void TestMenu::pawnDatabaseFolder()
{
    QFETCH(QStringList, ini);
    QFETCH(QString, dbFolder);
    vx::test::ProgramFolder folder;
    if (!ini.isEmpty())
        folder.writeLines("Posdata/pawnfees.ini", ini.replaceInStrings("%1", folder.path()));
    const QString file = folder.createDatabase(dbFolder + "/PAWNDATA.mdb", "PAWNDATA");
    PawnState state;
    OpenPawnDatabase(state, "PAWNDATA");
    QVERIFY2(PawnDatabaseOpen(state), qPrintable(state.PawnOpenError));
    // Canonical paths are compared so that symlinked or differently spelled paths to the same file
    // still match.
    QCOMPARE(QFileInfo(state.PawnConnection->filePath()).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
    // Opening again replaces the connection.
    OpenPawnDatabase(state, "PAWNDATA");
    QVERIFY(PawnDatabaseOpen(state));
    vx::CloseConnection(state.PawnConnection);
}

void TestMenu::pawnDatabaseMissing()
{
    vx::test::ProgramFolder folder;
    vx::MessageScript script;
    folder.createDatabase("Posdata/PAWNDATA.mdb", "PAWNDATA");
    PawnState state;
    OpenPawnDatabase(state, "PAWNDATA");
    QVERIFY(PawnDatabaseOpen(state));
    // A failed open still drops the earlier connection: PawnDatabaseOpen turns false and
    // PawnOpenError gets text, with no message box and no empty database created.
    OpenPawnDatabase(state, "NOSUCH");   // the open one is closed first
    QVERIFY(!PawnDatabaseOpen(state));
    QVERIFY(!state.PawnOpenError.isEmpty());
    QVERIFY(script.shown.empty());
    QVERIFY(!folder.exists("Posdata/NOSUCH.mdb"));   // never made as an empty database
}

void TestMenu::screenshot()
{
    vx::test::ProgramFolder folder;
    PawnState state;
    MDIForm1 m(state);
    m.resize(1280, 800);
    m.show();
    m.MyButton5->performClick();
    frmBuyStock *f = entryWindow(m);
    f->lblCustID->setText("1234");
    f->txtCustomer->setText("Thandi O'Neill");
    f->txtItem->setText("Gold ring 9ct");
    f->txtMake->setText("Acme");
    f->txtPurchase->setText("500");
    f->txtRePurchase->setText("650");
    f->cmdAdd_Click();
    vx::saveScreenshot(&m, "pledgebook", "MDIForm1");
    // What the picture shows: the loan entry inside the main window, holding the item.
    QVERIFY(m.mdiArea->viewport()->rect().intersects(f->parentWidget()->geometry()));
    QCOMPARE(f->itemCount(), 1);
    QCOMPARE(f->Grid1->cellText(1, 1), QStringLiteral("Gold ring 9ct"));
}

// Entry and report windows opened, used and closed three times, each reopened at once after
// its close, before the closed one's deletion ran: a new window every time, never the closed
// one brought forward.
void TestMenu::windowsReopenAtOnceAfterClose()
{
    vx::test::ProgramFolder folder;
    folder.createDatabase("Posdata/PAWNDATA.mdb", "PAWNDATA");
    vx::MessageScript script;
    PawnState state;
    MDIForm1 m(state);
    m.show();
    QList<QPointer<QWidget>> closed;
    // Loan, Buy and Report each get three close-and-reopen rounds. Each reopen comes before the
    // deferred delete, so a closed window is still in subWindowList when the click arrives.
    for (vx::Button *menu : {m.MyButton5, m.MyButton1, m.MyButton3}) {
        menu->performClick();
        for (int round = 0; round < 3; ++round) {
            QList<QMdiSubWindow *> open = m.mdiArea->subWindowList();
            // Hidden sub-windows awaiting deletion are dropped from the list, leaving exactly the
            // one just opened.
            open.removeIf([](QMdiSubWindow *sub) { return !sub->isVisible(); });
            QCOMPARE(open.size(), 1);
            QWidget *window = open[0]->widget();
            QVERIFY(window->isVisible());
            // The window found must never be one already closed; bringing a closed window forward
            // fails here.
            QVERIFY(!closed.contains(window));
            if (auto *entry = qobject_cast<frmBuyStock *>(window)) {
                entry->txtItem->setText("Ring");
                entry->txtPurchase->setText("100");
                entry->cmdAdd_Click();
                QCOMPARE(entry->itemCount(), 1);
                entry->cmdClose_Click();
            } else {
                auto *report = qobject_cast<frmReport *>(window);
                QVERIFY(report);
                report->cmdShow_Click();
                report->cmdClose_Click();
            }
            closed.append(window);
            QVERIFY(!window->isVisible());
            menu->performClick();   // before the deferred delete
        }
        flushDeletes();
        for (const QPointer<QWidget> &w : closed)
            QVERIFY(!w);
        // Closes the window left by the last reopen before the next menu button is tried.
        m.mdiArea->closeAllSubWindows();
        flushDeletes();
    }
    QVERIFY2(script.shown.empty(), qPrintable(script.texts().join('|')));
}

void TestMenu::windowClosedWhileItsHandlerWaits_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("entry, Save's notice") << "entry";
    QTest::newRow("report, its SMS window") << "report";
    QTest::newRow("ticket, its print dialog") << "ticket";
}

// A window closed (and the same kind opened again) while one of its handlers waits in a
// modal window, with deferred deletes run meanwhile: it stays whole until the handler
// returns, and is deleted then.
void TestMenu::windowClosedWhileItsHandlerWaits()
{
    QFETCH(QString, window);
    vx::test::ProgramFolder folder;
    const QString pawn = folder.createDatabase("Posdata/PAWNDATA.mdb", "PAWNDATA");
    {
        vx::db::Connection a;
        a.openFile(folder.createDatabase("Posdata/Accounts.mdb", "Accounts"));
        a.execute("INSERT INTO tblAccountDetail (CUSTID, CUSTNAME, CurrentRunBalance) VALUES (1234, 'Thandi', 100)");
        folder.createDatabase("Posdata/AccountTrans.mdb", "AccountTrans");
        vx::db::Connection p;
        p.openFile(pawn);
        // Ticket 4999 already exists, so a successful save makes the count in tblSummary two.
        p.execute("INSERT INTO tblSummary (CustID, BuyNumber, TransType, Custname, Cell, RepurchaseDate, Fees, "
                  "TotalPurchaseCost, TotalRepurchCost, Comment, PurchaseDate) VALUES ('1234', '4999', 'LOAN', "
                  "'Thandi', '0821234567', '2024-06-05', 150, 500, 800, '', '2024-05-06')");
    }
    vx::MessageScript script;
    PawnState state;
    MDIForm1 m(state);
    m.show();

    QPointer<QWidget> closing;
    int modals = 0;
    std::function<void()> handler;
    bool wholeMeanwhile = false;
    // Runs in place of the modal shown by the handler. It closes the watched window, opens the
    // same kind again for entry and report, and flushes deletions. It then records whether the
    // closed window still exists but hidden, and rejects the dialog.
    script.modalHandler = [&](QDialog *d) {
        ++modals;
        closing->close();
        if (window == "entry")
            m.MyButton5->performClick();
        else if (window == "report")
            m.MyButton3->performClick();
        flushDeletes();
        wholeMeanwhile = closing && !closing->isVisible();
        Q_UNUSED(d);
        return int(QDialog::Rejected);
    };
    if (window == "entry") {
        m.MyButton5->performClick();
        auto *f = qobject_cast<frmBuyStock *>(state.BuyStockWindow.data());
        QVERIFY(f);
        // The watched widget is the QMdiSubWindow holding the form, since that is what gets closed
        // and deleted.
        closing = f->parentWidget();   // the sub-window holding it
        f->lblCustID->setText("1234");
        f->txtCustomer->setText("Thandi");
        f->txtItem->setText("Ring");
        f->txtPurchase->setText("500");
        f->txtRePurchase->setText("650");
        f->cmdAdd_Click();
        handler = [f] { f->cmdSave_Click(); };
    } else if (window == "report") {
        m.MyButton3->performClick();
        auto *r = qobject_cast<frmReport *>(state.ReportWindow.data());
        QVERIFY(r);
        closing = r->parentWidget();
        r->cmdShow_Click();
        QCOMPARE(r->Grid1->rows(), 2);
        r->Grid1->setActiveCell(1, 3);
        handler = [r] { r->cmdSMS_Click(); };
    } else {
        TicketData data;
        data.TicketNumber = "5000";
        frmPrint *p = ShowTicket(state, data);
        // The print window is watched directly because ShowTicket returns it as its own top-level
        // widget.
        closing = p;
        handler = [p] { p->MyButton1_Click(); };
    }
    handler();
    // Exactly one modal shows, and the closed window survived the flush inside it; once the
    // handler returns, this flush deletes it.
    QCOMPARE(modals, 1);
    QVERIFY(wholeMeanwhile);
    flushDeletes();
    QVERIFY(!closing);
    if (window == "entry") {
        // Saved, announced and shown once; the window opened meanwhile is a new one.
        vx::db::Connection p;
        p.openFile(pawn);
        QCOMPARE(p.query("SELECT COUNT(*) AS n FROM tblSummary").integer("n"), qint64(2));
        QVERIFY(entryWindow(m));
        QVERIFY(entryWindow(m)->isVisible());
        // Counts visible frmPrint top-level windows: the save must have shown exactly one ticket.
        const QList<QWidget *> tickets = [] {
            QList<QWidget *> found;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<frmPrint *>(w) && w->isVisible())
                    found << w;
            return found;
        }();
        QCOMPARE(tickets.size(), 1);
        tickets[0]->close();
    }
    if (window == "report")
        QVERIFY(state.ReportWindow && state.ReportWindow->isVisible());
    m.mdiArea->closeAllSubWindows();
    flushDeletes();
}

QTEST_MAIN(TestMenu)
#include "test_menu.moc"
