// The main window's button bar and the opening of the pawn database.
#include <QtTest>

#include "frmbuystock.h"
#include "frmreport.h"
#include "mdiform1.h"
#include "opendatabase.h"
#include "pawnstate.h"

#include <QFile>
#include <QMdiSubWindow>
#include <vx/clock.h>
#include <vx/messages.h>
#include <vx/screenshot.h>
#include <vx/settings.h>
#include <vx/testfolder.h>
#include <vx/twips.h>

using namespace pawn;

namespace {

void accountsProgram(const vx::test::ProgramFolder &folder, const QString &body)
{
    const QString path = folder.file("veltrix_Accounts");
    folder.writeBytes("veltrix_Accounts", ("#!/bin/sh\n" + body + "\n").toUtf8());
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

frmBuyStock *entryWindow(const MDIForm1 &m)
{
    const QList<QMdiSubWindow *> subs = m.mdiArea->subWindowList();
    return subs.size() == 1 ? qobject_cast<frmBuyStock *>(subs[0]->widget()) : nullptr;
}

} // namespace

class TestMenu : public QObject {
    Q_OBJECT
private slots:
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
};

void TestMenu::buttonBar()
{
    vx::test::ProgramFolder folder;
    PawnState state;
    MDIForm1 m(state);
    QCOMPARE(m.windowTitle(), QStringLiteral("Main Menu"));
    QCOMPARE(state.MainWindow.data(), static_cast<QWidget *>(&m));
    QCOMPARE(m.Picture1->height(), vx::twips(1140));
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
    m.MyButton3->performClick();
    QCOMPARE(m.mdiArea->subWindowList().size(), 1);
}

void TestMenu::accountsFromMenuReadsNothing()
{
    vx::test::ProgramFolder folder;
    vx::MessageScript script;
    accountsProgram(folder, "touch \"$VELTRIX_APP_DIR/accounts_ran\"\n"
                            "cat > \"$VELTRIX_SETTINGS\" <<'EOF'\n"
                            "[VELTRIX\\ACCOUNTSALES]\n"
                            "CONTINUE=True\n"
                            "CUSTID=1234\n"
                            "CUSTNAME=Thandi O'Neill\n"
                            "EOF");
    PawnState state;
    MDIForm1 m(state);
    m.MyButton5->performClick();
    m.MyButton4->performClick();
    QVERIFY(folder.exists("accounts_ran"));
    QVERIFY2(script.shown.empty(), qPrintable(script.texts().join('|')));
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
    m.MyButton6->performClick();
    QVERIFY(script.shown.empty());
    QVERIFY(!folder.exists("SavedDocuments"));
}

void TestMenu::exitUnloadsEverything()
{
    vx::test::ProgramFolder folder;
    PawnState state;
    auto *m = new MDIForm1(state);
    m->show();
    QSignalSpy unloaded(m, &MDIForm1::unloaded);
    m->MyButton1->performClick();
    QPointer<QWidget> entry = state.BuyStockWindow;
    QVERIFY(entry);
    m->MyButton2->performClick();
    flushDeletes();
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

QTEST_MAIN(TestMenu)
#include "test_menu.moc"
