// The buy and loan entry window: load, adding and removing items, the key filters, the
// customer search through the accounts program, and Save with its ticket numbering.
#include <QtTest>

#include "frmbuystock.h"
#include "frmprint.h"
#include "frmsaved.h"
#include "mdiform1.h"
#include "pawnstate.h"

#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMdiSubWindow>
#include <vx/clock.h>
#include <vx/colour.h>
#include <vx/database.h>
#include <vx/databaseholder.h>
#include <vx/messages.h>
#include <vx/programexit.h>
#include <vx/screenshot.h>
#include <vx/settings.h>
#include <vx/testfolder.h>

using namespace pawn;

namespace {

// The fixed moment every test runs at, set in init. The date boxes, the stored purchase and
// repurchase dates, and the posted line's date and time all derive from it, so date expectations
// hold on any day.
const QDateTime kNow(QDate(2024, 6, 5), QTime(14, 3, 9));

// One item as typed into the entry boxes. Re-purchase and make default to empty, which suits buy
// entries that have no re-purchase amount.
struct Item {
    Item(const QString &item, const QString &purchase, const QString &rePurchase = {}, const QString &make = {})
        : item(item), purchase(purchase), rePurchase(rePurchase), make(make)
    {
    }
    QString item, purchase, rePurchase, make;
};

// Writes only the four boxes an Item carries. Model, serial and comment are left as they are, so
// tests that need them set them separately.
void enter(frmBuyStock &f, const Item &i)
{
    f.txtItem->setText(i.item);
    f.txtMake->setText(i.make);
    f.txtPurchase->setText(i.purchase);
    f.txtRePurchase->setText(i.rePurchase);
}

// Fills the customer labels directly, as a pick in the accounts program would, so Save and Add can
// be tested without running that program. The default id 1234 matches the account that Shop
// inserts.
void pickCustomer(frmBuyStock &f, const QString &id = "1234", const QString &name = "Thandi O'Neill")
{
    f.lblCustID->setText(id);
    f.txtCustomer->setText(name);
    f.lblAddress->setText("12 Long St, Cape Town");
    f.lblPassport->setText("8001015009087");
    f.lblTel->setText("0821234567");
}

// Writes an executable script standing in for the accounts program.
void accountsProgram(const vx::test::ProgramFolder &folder, const QString &body)
{
    // The file must be named veltrix_Accounts in the program folder, because that is the name the
    // search-without-program test expects to see in its error text.
    const QString path = folder.file("veltrix_Accounts");
    folder.writeBytes("veltrix_Accounts", ("#!/bin/sh\n" + body + "\n").toUtf8());
    // The owner execute bit is added to the existing permissions; without it the form could not
    // start the script.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

void flushDeletes()
{
    // A plain sendPostedEvents dispatches every posted event except DeferredDelete. The second
    // call is what runs pending deleteLater requests, so QPointer checks after it show whether a
    // window really went away.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Ticket windows open as top-level widgets that outlive the entry window. Deleting them here keeps
// one test's ticket from being found by openTicket in the next.
void closeTickets()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<frmPrint *>(w))
            delete w;
}

// Returns the first top-level print window or null. Tests that expect no ticket rely on
// closeTickets having cleared earlier ones.
frmPrint *openTicket()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<frmPrint *>(w))
            return p;
    return nullptr;
}

// An entry window of a type in a program folder of its own; closing does not delete it.
// `open` false leaves the window to open() after the folder is prepared.
struct Entry {
    // Declared before state and form, so the form is destroyed first, then the state, then the
    // folder it ran in.
    vx::test::ProgramFolder folder;
    PawnState state;
    // Owned here because WA_DeleteOnClose is turned off in open(); a close leaves the object for
    // the unique_ptr to free.
    std::unique_ptr<frmBuyStock> form;

    // The default type is LOAN. Passing open false lets a test write files such as PawnFees.ini
    // into the folder before the form's constructor reads them.
    explicit Entry(const QString &type = QStringLiteral("LOAN"), bool open = true)
    {
        state.TransactionType = type;
        if (open)
            this->open();
    }
    frmBuyStock &open()
    {
        // The form is built from the state as it is at this moment, so TransactionType must
        // already be set.
        form = std::make_unique<frmBuyStock>(state);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        return *form;
    }
};

// A program folder with the pawn and accounts databases, customer 1234 with balance 100.
struct Shop {
    // Each Shop has its own folder, so databases and files never carry over between tests.
    vx::test::ProgramFolder folder;
    QString pawnFile, accountsFile, transFile;
    Shop()
    {
        // Three separate files: the pawn tickets and numbers, the customer accounts, and the
        // account transactions. The save tests check each one on its own.
        pawnFile = folder.createDatabase("Posdata/PAWNDATA.mdb", "PAWNDATA");
        accountsFile = folder.createDatabase("Posdata/Accounts.mdb", "Accounts");
        transFile = folder.createDatabase("Posdata/AccountTrans.mdb", "AccountTrans");
        vx::db::Connection a;
        a.openFile(accountsFile);
        // The only account. Its balance of 100 is the opening balance in the posted line, for
        // example 100 plus the 1060 re-purchase total gives 1160.
        a.execute("INSERT INTO tblAccountDetail (CUSTID, CUSTNAME, CurrentRunBalance) VALUES (?, ?, ?)",
                  {1234, "Thandi O'Neill", 100});
        // Copied from the source tree's templates into the program folder, where the form looks
        // for it.
        QFile::copy(QStringLiteral(VELTRIX_SOURCE_DIR "/pawn_register/templates/Vornel.cel"),
                    folder.file("Vornel.cel"));
    }
    // Each query opens a fresh connection to the file, so it reads what the form committed and
    // nothing still pending in the form's own connection.
    vx::db::Recordset pawn(const QString &sql)
    {
        vx::db::Connection c;
        c.openFile(pawnFile);
        return c.query(sql);
    }
    vx::db::Recordset trans(const QString &sql)
    {
        vx::db::Connection c;
        c.openFile(transFile);
        return c.query(sql);
    }
};

} // namespace

class TestEntry : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and every data row, so every date comes from kNow.
    void init() { vx::Clock::setFixed(kNow); }
    void cleanup()
    {
        // Clears the fixed clock, the exit handler set by postingFailureEndsTheProgram, and any
        // leftover tickets or deferred deletes, so no test leaks into the next.
        vx::Clock::clearFixed();
        vx::ProgramExit::setHandler({});
        closeTickets();
        flushDeletes();
    }

    void loadByType_data();
    void loadByType();
    void feeFromConfiguration();
    void loanDaysOnAdd_data();
    void loanDaysOnAdd();
    void workedLoanExample();
    void buyTotalsStayTheFee();
    void addRefusals();
    void removeTakesTheRowOut_data();
    void removeTakesTheRowOut();
    void removeKeepsExactAmounts();
    void amountBeyondTheRange_data();
    void amountBeyondTheRange();
    void keyFilters();
    void pastedText_data();
    void pastedText();
    void plusKeyAddsTheItem();
    void searchTakesThePickedCustomer();
    void searchWithoutPickKeepsFields_data();
    void searchWithoutPickKeepsFields();
    void searchWithoutAccountsProgram();
    void windowGoneDuringSearch_data();
    void windowGoneDuringSearch();

    void saveRefusals_data();
    void saveRefusals();
    void saveStoresPostsAndShowsTicket();
    void saveContinuesTheStoredNumber();
    void saveWithUnreachableDatabase();
    void failedStageStoresNothing_data();
    void failedStageStoresNothing();
    void postingFailureEndsTheProgram();
    void busyAccountsKeepTheEntries();
    void screenshot();
};

void TestEntry::loadByType_data()
{
    // The two rows differ in banner, banner colour, whether the loan-only controls show, and the
    // width of the interest column. The buy row gives it width 0.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<uint>("colour");
    QTest::addColumn<bool>("loanControls");
    QTest::addColumn<int>("interestWidth");
    QTest::newRow("buy") << "BUY" << "BUY" << 0xC0FFFFu << false << 0;
    QTest::newRow("loan") << "LOAN" << "LOAN" << 0xFFFF80u << true << 140;
}

// Checks the window just after construction. The date box shows the clock's day, the repurchase
// date is 30 days on, loan days is 30 and the fee is 150 by default. The grid has one header row
// and eleven columns.
void TestEntry::loadByType()
{
    QFETCH(QString, type);
    QFETCH(QString, banner);
    QFETCH(uint, colour);
    QFETCH(bool, loanControls);
    QFETCH(int, interestWidth);
    Entry e(type);
    frmBuyStock &f = *e.form;
    QCOMPARE(f.lblType->caption(), banner);
    QCOMPARE(f.lblType->backColor(), colour);
    // These five widgets are shown only for a loan. The check uses isHidden rather than isVisible
    // because the window itself is never shown.
    for (QWidget *w : {static_cast<QWidget *>(f.txtLoandays), static_cast<QWidget *>(f.txtRePurchase),
                       static_cast<QWidget *>(f.lblLoandaysCaption), static_cast<QWidget *>(f.lblRePurchaseCaption),
                       f.Picture2})
        QCOMPARE(!w->isHidden(), loanControls);
    QCOMPARE(f.txtDate->text(), QStringLiteral("05 Jun 2024"));
    QCOMPARE(f.txtRepurchDate->text(), QStringLiteral("05 Jul 2024"));
    QCOMPARE(f.txtLoandays->text(), QStringLiteral("30"));
    QCOMPARE(f.txtFees->text(), QStringLiteral("150"));
    QCOMPARE(f.Grid1->rows(), 1);
    QCOMPARE(f.Grid1->cols(), 11);
    QCOMPARE(f.Grid1->cellText(0, 1), QStringLiteral("ITEM DESCRIPTION"));
    QCOMPARE(f.Grid1->cellText(0, 10), QStringLiteral("INTEREST"));
    // Only the description, the two amount columns and the interest column have widths. For a loan
    // the interest column is 140; for a buy it is 0.
    const QList<int> widths = {0, 250, 0, 0, 0, 0, 0, 0, 175, 175, interestWidth};
    for (int c = 0; c < 11; ++c)
        QCOMPARE(f.Grid1->columnWidthUnits(c), widths[c]);
    QVERIFY(f.txtCustomer->isReadOnly());
    // The fee box is disabled and the customer box read-only, so the fee can only come from
    // configuration and the customer only from a pick.
    QVERIFY(!f.txtFees->isEnabled());
}

void TestEntry::feeFromConfiguration()
{
    Entry e("LOAN", false);
    // A FEES value in the ini replaces the default 150 before the form reads it.
    e.folder.writeLines("Posdata/PawnFees.ini", {"[FEES]", "FEES=200"});
    frmBuyStock &f = e.open();
    QCOMPARE(f.txtFees->text(), QStringLiteral("200"));
    enter(f, {"Watch", "100", "120"});
    f.cmdAdd_Click();
    // The total re-purchase is the re-purchase amount plus the configured fee: 120 + 200 = 320.00.
    QCOMPARE(f.txtTotalRePurchCost->text(), QStringLiteral("320.00"));
}

void TestEntry::loanDaysOnAdd_data()
{
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("repurchase");
    // An empty box becomes 30 days. A value above 90 is lowered to 90. A value of 7 is kept. The
    // repurchase date is recomputed on Add as the clock's day plus the resulting days.
    QTest::newRow("empty") << "" << "30" << "05 Jul 2024";
    QTest::newRow("above 90") << "120" << "90" << "03 Sep 2024";
    QTest::newRow("within") << "7" << "7" << "12 Jun 2024";
}

void TestEntry::loanDaysOnAdd()
{
    QFETCH(QString, days);
    QFETCH(QString, after);
    QFETCH(QString, repurchase);
    Entry e;
    frmBuyStock &f = *e.form;
    f.txtLoandays->setText(days);
    enter(f, {"Ring", "500", "650"});
    f.cmdAdd_Click();
    QCOMPARE(f.itemCount(), 1);
    // The days are settled when the item is added, not as they are typed.
    QCOMPARE(f.txtLoandays->text(), after);
    QCOMPARE(f.txtRepurchDate->text(), repurchase);
}

void TestEntry::workedLoanExample()
{
    Entry e;
    frmBuyStock &f = *e.form;
    // The spaces around the description are trimmed before the text goes into the grid.
    enter(f, {" Gold ring ", "500", "650", "Acme"});
    f.txtModel->setText("R1");
    f.txtSerial->setText("SN1");
    f.cmdAdd_Click();
    // With one item, the total cost is 500.00 and the total re-purchase is 650 + 150 fee = 800.00.
    // The fee is counted once per ticket, not once per item.
    QCOMPARE(f.txtTotalCost->text(), QStringLiteral("500.00"));
    QCOMPARE(f.txtTotalRePurchCost->text(), QStringLiteral("800.00"));
    // Column 6 is never filled from the entry boxes. Column 8 holds 1, column 9 repeats the
    // re-purchase with two decimals, and column 10 is the interest, re-purchase less purchase: 650
    // - 500 = 150.00.
    const QStringList row1 = {"", "Gold ring", "Acme", "R1", "SN1", "", "500", "650", "1", "650.00", "150.00"};
    for (int c = 1; c <= 10; ++c)
        QCOMPARE(f.Grid1->cellText(1, c), row1[c]);
    // The boxes are emptied for the next item; loan days and dates stay.
    for (QLineEdit *e : {f.txtItem, f.txtMake, f.txtModel, f.txtSerial, f.txtPurchase, f.txtRePurchase})
        QVERIFY(e->text().isEmpty());
    QCOMPARE(f.txtLoandays->text(), QStringLiteral("30"));

    // A second item adds to both totals without a second fee: 500 + 200 = 700.00 and 800 + 260 =
    // 1060.00. Its interest is 260 - 200 = 60.00.
    enter(f, {"Chain", "200", "260"});
    f.cmdAdd_Click();
    QCOMPARE(f.txtTotalCost->text(), QStringLiteral("700.00"));
    QCOMPARE(f.txtTotalRePurchCost->text(), QStringLiteral("1060.00"));
    QCOMPARE(f.Grid1->cellText(2, 10), QStringLiteral("60.00"));
}

void TestEntry::buyTotalsStayTheFee()
{
    Entry e("BUY");
    frmBuyStock &f = *e.form;
    // A buy has no re-purchase amounts, so after each add the total re-purchase stays at the fee
    // alone, 150.00.
    for (const Item &i : {Item{"TV", "1500"}, Item{"Drill", "250.50"}, Item{"Bike", "800"}}) {
        enter(f, i);
        f.cmdAdd_Click();
        QCOMPARE(f.txtTotalRePurchCost->text(), QStringLiteral("150.00"));
    }
    QCOMPARE(f.itemCount(), 3);
    // The purchases add exactly: 1500 + 250.50 + 800 = 2550.50.
    QCOMPARE(f.txtTotalCost->text(), QStringLiteral("2550.50"));
    // A buy leaves the grid's re-purchase column empty.
    QCOMPARE(f.Grid1->cellText(1, 9), QString());
}

void TestEntry::addRefusals()
{
    Entry e;
    vx::MessageScript script;
    frmBuyStock &f = *e.form;

    // Add needs both a description and a purchase amount. When either is missing it does nothing
    // and shows no message.
    enter(f, {"", "500", "650"});
    f.cmdAdd_Click();
    enter(f, {"Ring", "", "650"});
    f.cmdAdd_Click();
    QCOMPARE(f.itemCount(), 0);
    QVERIFY(script.shown.empty());
    // A refused Add keeps the boxes as typed. Only a successful Add empties them.
    QCOMPARE(f.txtItem->text(), QStringLiteral("Ring"));   // nothing typed is lost

    for (int i = 0; i < 3; ++i) {
        enter(f, {QString("Item %1").arg(i + 1), "100", "110"});
        f.cmdAdd_Click();
    }
    // The fourth item is refused with one information message. The three stored items and their
    // 300.00 total stay, and the fourth item's text remains in the box.
    enter(f, {"Item 4", "100", "110"});
    f.cmdAdd_Click();
    QCOMPARE(f.itemCount(), 3);
    QCOMPARE(script.texts(),
             QStringList({"Start another transactions. A maximum of 3 items per transaction can be recorded."}));
    QCOMPARE(script.shown[0].icon, vx::MsgIcon::Information);
    QCOMPARE(f.txtItem->text(), QStringLiteral("Item 4"));
    QCOMPARE(f.txtTotalCost->text(), QStringLiteral("300.00"));
}

void TestEntry::removeTakesTheRowOut_data()
{
    QTest::addColumn<int>("row");           // the row removed
    QTest::addColumn<QString>("totalCost");
    QTest::addColumn<QString>("totalRePurchase");
    // Items 500/650 and 200/260 with the fee 150: 700.00 and 1060.00 before.
    QTest::newRow("second item") << 2 << "500.00" << "800.00";
    // Removing the first row still keeps the fee while one item remains: 200.00 and 260 + 150 =
    // 410.00.
    QTest::newRow("first item: the fee stays") << 1 << "200.00" << "410.00";
}

void TestEntry::removeTakesTheRowOut()
{
    QFETCH(int, row);
    Entry e;
    frmBuyStock &f = *e.form;
    enter(f, {"Ring", "500", "650"});
    f.cmdAdd_Click();
    enter(f, {"Chain", "200", "260"});
    f.cmdAdd_Click();
    // Delete acts on the grid's active row, so the row is chosen by setting the active cell.
    f.Grid1->setActiveCell(row, 1);
    f.cmdDelete_Click();
    QCOMPARE(f.itemCount(), 1);
    QTEST(f.txtTotalCost->text(), "totalCost");
    QTEST(f.txtTotalRePurchCost->text(), "totalRePurchase");
    // The header row is never removed.
    f.Grid1->setActiveCell(0, 1);
    f.cmdDelete_Click();
    QCOMPARE(f.itemCount(), 1);
    QCOMPARE(f.Grid1->cellText(0, 1), QStringLiteral("ITEM DESCRIPTION"));
    // The last item out: nothing is left, the fee neither; the next first item counts it afresh.
    f.Grid1->setActiveCell(1, 1);
    // With no items left, both totals go to 0.00, the fee included. The next item adds the fee
    // back: 130 + 150 = 280.00.
    f.cmdDelete_Click();
    QCOMPARE(f.txtTotalCost->text(), QStringLiteral("0.00"));
    QCOMPARE(f.txtTotalRePurchCost->text(), QStringLiteral("0.00"));
    enter(f, {"Watch", "100", "130"});
    f.cmdAdd_Click();
    QCOMPARE(f.txtTotalCost->text(), QStringLiteral("100.00"));
    QCOMPARE(f.txtTotalRePurchCost->text(), QStringLiteral("280.00"));
}

// Amounts beyond the currency's range are refused with the runtime's Overflow error; the
// entries stay as typed.
// The totals come from the rows' amounts as typed, not from the boxes' rounded texts.
void TestEntry::removeKeepsExactAmounts()
{
    Entry e;
    frmBuyStock &f = *e.form;
    // Amounts with a third decimal show whether removal subtracts the stored amounts or the
    // rounded box texts.
    enter(f, {"Ring", "1.005", "1.005"});
    f.cmdAdd_Click();
    const QString oneCost = f.txtTotalCost->text(), oneRePurchase = f.txtTotalRePurchCost->text();
    enter(f, {"Chain", "2.005", "2.005"});
    f.cmdAdd_Click();
    // Both unrounded amounts add to 3.01 as shown.
    QCOMPARE(f.txtTotalCost->text(), QStringLiteral("3.01"));
    f.Grid1->setActiveCell(2, 1);
    f.cmdDelete_Click();
    // Taking out the second item restores exactly the text shown after the first Add. Subtracting
    // from the rounded texts could leave them one cent off.
    QCOMPARE(f.txtTotalCost->text(), oneCost);
    QCOMPARE(f.txtTotalRePurchCost->text(), oneRePurchase);
    f.Grid1->setActiveCell(1, 1);
    f.cmdDelete_Click();
    QCOMPARE(f.itemCount(), 0);
    QCOMPARE(f.txtTotalCost->text(), QStringLiteral("0.00"));
    QCOMPARE(f.txtTotalRePurchCost->text(), QStringLiteral("0.00"));
}

void TestEntry::amountBeyondTheRange_data()
{
    QTest::addColumn<QString>("purchase");
    QTest::addColumn<QString>("rePurchase");
    // The first two rows have a single amount that is too large. In the third row each amount is
    // accepted on its own, but the row's name says the resulting total leaves the range.
    QTest::newRow("fifteen-digit re-purchase") << "500" << "999999999999999";
    QTest::newRow("twenty-digit purchase") << "99999999999999999999" << "650";
    QTest::newRow("total beyond the range") << "500" << "922337203685400";
}

void TestEntry::amountBeyondTheRange()
{
    QFETCH(QString, purchase);
    QFETCH(QString, rePurchase);
    Entry e;
    frmBuyStock &f = *e.form;
    vx::MessageScript script;
    enter(f, {"Ring", purchase, rePurchase});
    f.cmdAdd_Click();
    // The refusal is reported as the runtime's Overflow error text with CR-LF line breaks. It is
    // not the form's own messages.
    QCOMPARE(script.texts(), QStringList{"Run-time error '6':\r\n\r\nOverflow"});
    QCOMPARE(f.itemCount(), 0);
    QCOMPARE(f.txtPurchase->text(), purchase);
    QCOMPARE(f.txtRePurchase->text(), rePurchase);
    // The total box stays empty, which shows that a refused Add writes no totals, not even the
    // fee.
    QCOMPARE(f.txtTotalRePurchCost->text(), QString());
}

void TestEntry::keyFilters()
{
    Entry e;
    frmBuyStock &f = *e.form;
    // Amount boxes let only digits and the point through. The letter, the minus and the space are
    // dropped, so the box reads 12.50.
    QTest::keyClicks(f.txtPurchase, "1a2-.5 0");
    QCOMPARE(f.txtPurchase->text(), QStringLiteral("12.50"));
    QTest::keyClick(f.txtPurchase, Qt::Key_Backspace);
    QCOMPARE(f.txtPurchase->text(), QStringLiteral("12.5"));
    QTest::keyClicks(f.txtRePurchase, "x20.05e");
    QCOMPARE(f.txtRePurchase->text(), QStringLiteral("20.05"));
    f.txtLoandays->clear();
    // Loan days accept digits only, so the point is dropped as well and the box reads 45.
    QTest::keyClicks(f.txtLoandays, "4.5d");
    QCOMPARE(f.txtLoandays->text(), QStringLiteral("45"));
    // Characters beyond the code page's digits are refused too, whatever their code.
    const auto type = [](QWidget *box, const QString &text) {
        for (const QChar ch : text) {
            // The events carry the character with Key_unknown, so the filter must judge by the
            // text and not by the key code.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(box, &press);
        }
    };
    type(f.txtLoandays, QString::fromUtf8("\u20ac\u03a9"));
    QCOMPARE(f.txtLoandays->text(), QStringLiteral("45"));
    type(f.txtRePurchase, QString::fromUtf8("\u2013\u20ac1"));
    // Only the trailing 1 gets through; the dash and the currency sign are refused.
    QCOMPARE(f.txtRePurchase->text(), QStringLiteral("20.051"));
    // Tab still leaves an amount box.
    f.show();
    f.activateWindow();
    f.txtPurchase->setFocus();
    // Focus checks need a shown and active window. Without waiting, hasFocus could be false before
    // Tab is even pressed.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QVERIFY(f.txtPurchase->hasFocus());
    QTest::keyClick(f.txtPurchase, Qt::Key_Tab);
    QVERIFY(!f.txtPurchase->hasFocus());
    // The free-text boxes take letters, the minus and spaces unfiltered.
    QTest::keyClicks(f.txtItem, "Gold-ring 9ct");
    QCOMPARE(f.txtItem->text(), QStringLiteral("Gold-ring 9ct"));
}

// Pasted or dropped text goes through the same filters: what they would not let through key
// by key is refused whole, and "+" in it adds no item.
void TestEntry::pastedText_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");
    // An empty after-value means the whole paste is refused. The box was cleared first, so nothing
    // of the paste may remain.
    QTest::newRow("negative re-purchase") << "txtRePurchase" << "-900" << "";
    QTest::newRow("negative loan days") << "txtLoandays" << "-5" << "";
    QTest::newRow("loan days with a point") << "txtLoandays" << "4.5" << "";
    QTest::newRow("amount with a letter") << "txtPurchase" << "12x" << "";
    QTest::newRow("plus in an amount") << "txtPurchase" << "1+2" << "";
    QTest::newRow("amount") << "txtPurchase" << "12.50" << "12.50";
    QTest::newRow("loan days") << "txtLoandays" << "45" << "45";
    // Only the amount and day boxes are filtered; a description takes the text whole.
    QTest::newRow("item text takes anything") << "txtItem" << "Ring -5 + 1,2" << "Ring -5 + 1,2";
}

void TestEntry::pastedText()
{
    QFETCH(QString, box);
    QFETCH(QString, pasted);
    Entry e;
    frmBuyStock &f = *e.form;
    // Boxes are found by object name, so the data rows depend on each box's objectName matching
    // its member name.
    auto *target = f.findChild<vx::TextBox *>(box);
    QVERIFY(target);
    target->clear();
    QGuiApplication::clipboard()->setText(pasted);
    // The menu is owned here, and its Paste action is found by its text prefix. Both the menu's
    // Paste and Ctrl+V must give the same result.
    std::unique_ptr<QMenu> menu(target->createContextMenu());   // the context menu's Paste
    for (QAction *a : menu->actions())
        if (a->text().startsWith(QLatin1String("&Paste")))
            a->trigger();
    QTEST(target->text(), "after");
    target->clear();
    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    QTEST(target->text(), "after");
    // No item is added even when the pasted text contains a plus.
    QCOMPARE(f.itemCount(), 0);
}

void TestEntry::plusKeyAddsTheItem()
{
    Entry e;
    vx::MessageScript script;
    frmBuyStock &f = *e.form;
    // In an amount box the "+" adds the item and is itself dropped.
    enter(f, {"Ring", "500", "650"});
    // The plus in a filtered box is consumed: it adds the item and leaves nothing in the box. The
    // boxes are then emptied by the Add.
    QTest::keyClick(f.txtRePurchase, '+');
    QCOMPARE(f.itemCount(), 1);
    QCOMPARE(f.Grid1->cellText(1, 1), QStringLiteral("Ring"));
    QCOMPARE(f.txtRePurchase->text(), QString());
    QCOMPARE(f.txtTotalRePurchCost->text(), QStringLiteral("800.00"));
    // In a text box it adds the item and is taken as a character.
    enter(f, {"Chain", "200", "260"});
    // In a free-text box the plus is both typed and acts as Add.
    QTest::keyClick(f.txtComment, '+');
    QCOMPARE(f.itemCount(), 2);
    QCOMPARE(f.txtComment->text(), QStringLiteral("+"));
    // It adds no item beyond the ticket's three.
    enter(f, {"Watch", "50", "60"});
    // The third item is added. The fourth plus is refused with the single maximum-items message,
    // the same as cmdAdd_Click shows.
    QTest::keyClick(f.txtMake, '+');
    enter(f, {"Pen", "5", "6"});
    QTest::keyClick(f.txtMake, '+');
    QCOMPARE(f.itemCount(), 3);
    QCOMPARE(script.shown.size(), size_t(1));
}

void TestEntry::searchTakesThePickedCustomer()
{
    Entry e;
    frmBuyStock &f = *e.form;
    vx::MessageScript script;
    // The script writes the pick into the file named by VELTRIX_SETTINGS. The test relies on the
    // form passing that variable to the program it starts.
    accountsProgram(e.folder, "cat > \"$VELTRIX_SETTINGS\" <<'EOF'\n"
                            "[VELTRIX\\ACCOUNTSALES]\n"
                            "CONTINUE=True\n"
                            "CUSTID=1234\n"
                            "CUSTNAME=Thandi O'Neill\n"
                            "CUSTDETAIL3=12 Long St, Cape Town\n"
                            "IDPassport=8001015009087\n"
                            "TEL=0821234567\n"
                            "EOF");
    // The click runs the program and reads the pick once it ends.
    f.MyButton3_Click();
    QVERIFY2(script.shown.empty(), qPrintable(script.texts().join('|')));
    QCOMPARE(f.lblCustID->text(), QStringLiteral("1234"));
    QCOMPARE(f.txtCustomer->text(), QStringLiteral("Thandi O'Neill"));
    QCOMPARE(f.lblAddress->text(), QStringLiteral("12 Long St, Cape Town"));
    QCOMPARE(f.lblPassport->text(), QStringLiteral("8001015009087"));
    QCOMPARE(f.lblTel->text(), QStringLiteral("0821234567"));
    // The form sets CONTINUE back to False after taking the pick, so a later search cannot take
    // the same pick again.
    QCOMPARE(vx::GetSetting("VELTRIX", "ACCOUNTSALES", "CONTINUE"), QStringLiteral("False"));
}

void TestEntry::searchWithoutPickKeepsFields_data()
{
    QTest::addColumn<QString>("leftOver");   // CONTINUE before the search
    // In both rows the script writes nothing. With True left over, a form that read CONTINUE
    // without resetting it first would take customer 77.
    QTest::newRow("no pick left") << "0";
    QTest::newRow("a pick left by the menu's run") << "True";
}

void TestEntry::searchWithoutPickKeepsFields()
{
    QFETCH(QString, leftOver);
    Entry e("BUY");
    frmBuyStock &f = *e.form;
    vx::MessageScript script;
    // The accounts program is closed without a pick: it leaves the old customer and
    // CONTINUE as it was (True after a pick in a run from the main menu).
    vx::SaveSetting("VELTRIX", "ACCOUNTSALES", "CONTINUE", leftOver);
    // These stale values must not reach the window. The window keeps the customer it already had.
    vx::SaveSetting("VELTRIX", "ACCOUNTSALES", "CUSTID", "77");
    vx::SaveSetting("VELTRIX", "ACCOUNTSALES", "CUSTNAME", "Someone Else");
    accountsProgram(e.folder, "exit 0");
    pickCustomer(f);
    f.MyButton3_Click();
    QCOMPARE(f.txtCustomer->text(), QStringLiteral("Thandi O'Neill"));
    QCOMPARE(f.lblCustID->text(), QStringLiteral("1234"));
    // CONTINUE ends False whichever value it held before the search.
    QCOMPARE(vx::GetSetting("VELTRIX", "ACCOUNTSALES", "CONTINUE"), QStringLiteral("False"));
    QVERIFY(script.shown.empty());
}

void TestEntry::searchWithoutAccountsProgram()
{
    Entry e;
    frmBuyStock &f = *e.form;
    vx::MessageScript script;
    vx::SaveSetting("VELTRIX", "ACCOUNTSALES", "CONTINUE", "True");
    vx::SaveSetting("VELTRIX", "ACCOUNTSALES", "CUSTNAME", "Stale Pick");
    // No accounts script is written, so the program cannot be started.
    f.MyButton3_Click();
    QCOMPARE(script.shown.size(), size_t(1));
    // The one message names the program that could not run.
    QVERIFY2(script.shown[0].text.contains("veltrix_Accounts"), qPrintable(script.shown[0].text));
    // The search is abandoned: a customer left by an earlier run is not taken.
    QCOMPARE(f.txtCustomer->text(), QString());
    // CONTINUE is reset even though the search failed, so the stale True does not survive into a
    // later search.
    QCOMPARE(vx::GetSetting("VELTRIX", "ACCOUNTSALES", "CONTINUE"), QStringLiteral("False"));
}

void TestEntry::windowGoneDuringSearch_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("entry window closed") << "close";
    QTest::newRow("entry window saved") << "save";
    QTest::newRow("main window closed") << "exit";
}

// The accounts program is still open when the entry window goes: when it ends, the search
// touches nothing of that window and takes no customer.
void TestEntry::windowGoneDuringSearch()
{
    QFETCH(QString, action);
    Shop shop;
    vx::MessageScript script;
    // The saved notice is accepted at once so the save case does not block.
    script.modalHandler = [](QDialog *) { return int(QDialog::Accepted); };
    // The one-second sleep holds the search open long enough for the timer at 300 ms to act on the
    // windows first.
    accountsProgram(shop.folder, "sleep 1\n"
                                 "cat > \"$VELTRIX_SETTINGS\" <<'EOF'\n"
                                 "[VELTRIX\\ACCOUNTSALES]\n"
                                 "CONTINUE=True\n"
                                 "CUSTID=77\n"
                                 "CUSTNAME=Late Pick\n"
                                 "EOF");
    PawnState state;
    MDIForm1 m(state);
    m.show();
    // The main window's button opens the entry window and records it in state.BuyStockWindow. A
    // QPointer tracks whether it has been deleted.
    m.MyButton5->performClick();
    QPointer<frmBuyStock> f = qobject_cast<frmBuyStock *>(state.BuyStockWindow.data());
    QVERIFY(f);
    pickCustomer(*f);
    enter(*f, {"Ring", "500", "650"});
    f->cmdAdd_Click();

    bool acted = false;
    // The timer can only fire if the search keeps processing events while it waits for the script;
    // acted checks that it did.
    QTimer::singleShot(300, &m, [&] {
        acted = true;
        if (action == "close")
            QTest::mouseClick(f->cmdClose, Qt::LeftButton);
        else if (action == "save")
            QTest::mouseClick(f->cmdSave, Qt::LeftButton);
        else
            QTest::mouseClick(m.MyButton2, Qt::LeftButton);
    });
    // Clicking the entry window's own button starts the search. After it returns, the window must
    // already be gone in every case.
    QTest::mouseClick(f->MyButton3, Qt::LeftButton);   // returns when the script has ended
    QVERIFY(acted);
    flushDeletes();
    QVERIFY(!f);
    // Closing, saving and exiting all leave no subwindow in the MDI area.
    QVERIFY(m.mdiArea->subWindowList().isEmpty());
    // The late pick reaches the settings, but CONTINUE is reset and the window is gone, so the
    // pick is taken by no window.
    QCOMPARE(vx::GetSetting("VELTRIX", "ACCOUNTSALES", "CUSTNAME"), QStringLiteral("Late Pick"));
    QCOMPARE(vx::GetSetting("VELTRIX", "ACCOUNTSALES", "CONTINUE"), QStringLiteral("False"));
    // A save during the wait is the customer that was on the window then.
    const qint64 saved = action == "save" ? 1 : 0;
    QCOMPARE(shop.pawn("SELECT COUNT(*) AS n FROM tblSummary WHERE CustID = '1234'").integer("n"), saved);
    QCOMPARE(shop.pawn("SELECT COUNT(*) AS n FROM tblSummary").integer("n"), saved);
    QCOMPARE(shop.trans("SELECT COUNT(*) AS n FROM tblTransaction WHERE CUSTID = 1234").integer("n"), saved);
    QCOMPARE(script.texts(), action == "save" ? QStringList{"Saved"} : QStringList());
}

void TestEntry::saveRefusals_data()
{
    QTest::addColumn<bool>("customer");
    QTest::addColumn<bool>("items");
    QTest::addColumn<QString>("message");
    // The account check comes before the item check: with no customer, its message is shown even
    // though an item exists.
    QTest::newRow("no customer") << false << true << "You must select an account. ";
    QTest::newRow("no items") << true << false << "There are no items linked to the account";
}

void TestEntry::saveRefusals()
{
    QFETCH(bool, customer);
    QFETCH(bool, items);
    QFETCH(QString, message);
    Shop shop;
    vx::MessageScript script;
    PawnState state;
    state.TransactionType = "LOAN";
    // The window is created with new because a successful Save deletes it. A QPointer then shows
    // whether it survived.
    QPointer<frmBuyStock> f = new frmBuyStock(state);
    if (customer)
        pickCustomer(*f);
    if (items) {
        enter(*f, {"Ring", "500", "650"});
        f->cmdAdd_Click();
    }
    f->cmdSave_Click();
    QCOMPARE(script.texts(), QStringList({message}));
    QCOMPARE(script.shown[0].icon, vx::MsgIcon::Information);
    flushDeletes();
    // A refused Save leaves the window alive with no ticket number, and stores nothing in any of
    // the three tables.
    QVERIFY(f);
    QCOMPARE(f->lblBuyNumber->caption(), QString());
    QCOMPARE(shop.pawn("SELECT COUNT(*) AS n FROM tblSummary").integer("n"), qint64(0));
    QCOMPARE(shop.pawn("SELECT COUNT(*) AS n FROM tblNumber").integer("n"), qint64(0));
    QCOMPARE(shop.trans("SELECT COUNT(*) AS n FROM tblTransaction").integer("n"), qint64(0));
    delete f;
}

void TestEntry::saveStoresPostsAndShowsTicket()
{
    Shop shop;
    vx::MessageScript script;
    QStringList modals;
    // Each modal dialog is recorded by its object name. The saved notice is also checked for its
    // timer and closed by one tick, so the test never waits for it.
    script.modalHandler = [&](QDialog *d) {
        modals << d->objectName();
        if (auto *notice = qobject_cast<frmSaved *>(d)) {
            modals << QString::number(notice->Timer.interval()) << (notice->Timer.isActive() ? "running" : "stopped");
            notice->Timer_Timer();   // the first tick closes it
            modals << (notice->result() == QDialog::Accepted ? "closed" : "open");
        }
        return d->result();
    };
    PawnState state;
    state.TransactionType = "LOAN";
    QPointer<frmBuyStock> f = new frmBuyStock(state);
    pickCustomer(*f);
    enter(*f, {"Gold ring", "500", "650", "Acme"});
    f->cmdAdd_Click();
    enter(*f, {"Chain", "200", "260"});
    f->cmdAdd_Click();
    // The comment contains a comma and quotes, to test both the stored text and the posted line.
    f->txtComment->setText("Collect before 5, don't 'lose' it");
    f->cmdSave_Click();

    QCOMPARE(script.texts(), QStringList({"Saved"}));   // the notice, nothing else
    // The notice is the only modal. Its timer is 750 and already running when it opens, and one
    // tick closes it.
    QCOMPARE(modals, QStringList({"frmSaved", "750", "running", "closed"}));

    vx::db::Recordset s = shop.pawn("SELECT * FROM tblSummary");
    QCOMPARE(s.recordCount(), 1);
    // With no stored number, the first ticket is 5000. The number table then holds the single row
    // 5001 for the next save.
    QCOMPARE(s.text("BuyNumber"), QStringLiteral("5000"));
    QCOMPARE(s.text("CustID"), QStringLiteral("1234"));
    QCOMPARE(s.text("TransType"), QStringLiteral("LOAN"));
    // The stored totals match the window's: 500 + 200 = 700 and 650 + 260 + 150 = 1060.
    QCOMPARE(s.number("TotalPurchaseCost"), 700.0);
    QCOMPARE(s.number("TotalRepurchCost"), 1060.0);
    QCOMPARE(s.text("PurchaseDate"), QStringLiteral("2024-06-05"));
    QCOMPARE(s.text("RepurchaseDate"), QStringLiteral("2024-07-05"));
    QCOMPARE(s.number("Fees"), 150.0);
    QCOMPARE(s.text("Comment"), QStringLiteral("Collect before 5, don't 'lose' it"));
    QCOMPARE(s.text("Custname"), QStringLiteral("Thandi O'Neill"));
    QCOMPARE(s.text("Cell"), QStringLiteral("0821234567"));
    QCOMPARE(s.text("IDnumber"), QStringLiteral("8001015009087"));
    QCOMPARE(s.text("Address"), QStringLiteral("12 Long St, Cape Town"));
    QCOMPARE(shop.pawn("SELECT BuyNumber FROM tblNumber").integer("BuyNumber"), qint64(5001));
    QCOMPARE(shop.pawn("SELECT COUNT(*) AS n FROM tblNumber").integer("n"), qint64(1));

    vx::db::Recordset t = shop.trans("SELECT * FROM tblTransaction");
    QCOMPARE(t.recordCount(), 1);
    QCOMPARE(t.text("SaleNumber"), QStringLiteral("5000"));
    // The transaction posts the total re-purchase of 1060 under the ticket number, with the
    // transaction type as its reference.
    QCOMPARE(t.number("SaleValue"), 1060.0);
    QCOMPARE(t.text("REFERENCE"), QStringLiteral("LOAN"));
    QCOMPARE(t.text("Comment"), QStringLiteral("Collect before 5, don't 'lose' it"));
    // The comment's comma would split the POS's fields: a blank in the line.
    QCOMPARE(shop.folder.readBytes("Posdata/AccountSales.txt"),
             QByteArray("4,2024-06-05,14:03:09,1234,1060,5000,LOAN,Collect before 5  don't 'lose' it,100,1160\r\n"));

    frmPrint *ticket = openTicket();
    QVERIFY(ticket);
    QVERIFY(ticket->isVisible());
    // The ticket grid holds the number and the name on one row, the item descriptions on
    // consecutive rows, and the total re-purchase as text with two decimals.
    QCOMPARE(ticket->Grid1->cellText(5, 8), QStringLiteral("5000"));
    QCOMPARE(ticket->Grid1->cellText(5, 3), QStringLiteral("Thandi O'Neill"));
    QCOMPARE(ticket->Grid1->cellText(18, 1), QStringLiteral("Gold ring"));
    QCOMPARE(ticket->Grid1->cellText(19, 1), QStringLiteral("Chain"));
    QCOMPARE(ticket->Grid1->cellText(30, 7), QStringLiteral("1060.00"));

    flushDeletes();
    // After a successful Save the window deletes itself.
    QVERIFY(!f);   // the entry window is unloaded
}

void TestEntry::saveContinuesTheStoredNumber()
{
    Shop shop;
    {
        vx::db::Connection c;
        c.openFile(shop.pawnFile);
        // A stored number overrides the starting value of 5000.
        c.execute("INSERT INTO tblNumber (BuyNumber) VALUES (?)", {7311});
    }
    vx::MessageScript script;
    script.modalHandler = [](QDialog *) { return int(QDialog::Accepted); };
    // Two stations, one after the other, each with its own state.
    for (const QString &type : {QStringLiteral("BUY"), QStringLiteral("LOAN")}) {
        PawnState state;
        state.TransactionType = type;
        QPointer<frmBuyStock> f = new frmBuyStock(state);
        pickCustomer(*f);
        enter(*f, {"Drill", "250", type == "LOAN" ? "300" : ""});
        f->cmdAdd_Click();
        f->cmdSave_Click();
        flushDeletes();
        QVERIFY(!f);
        // Each save's ticket is closed before the next save.
        closeTickets();
    }
    QCOMPARE(script.texts(), QStringList({"Saved", "Saved"}));
    vx::db::Recordset s = shop.pawn("SELECT BuyNumber, TransType, TotalRepurchCost FROM tblSummary ORDER BY id");
    QCOMPARE(s.recordCount(), 2);
    QCOMPARE(s.text("BuyNumber"), QStringLiteral("7311"));
    // The buy stores only the fee, 150. The loan stores 300 + 150 = 450.
    QCOMPARE(s.number("TotalRepurchCost"), 150.0);   // a buy: the fee
    s.moveNext();
    QCOMPARE(s.text("BuyNumber"), QStringLiteral("7312"));
    QCOMPARE(s.number("TotalRepurchCost"), 450.0);
    // Each save takes the stored number and leaves the number one higher: 7311, then 7312, then
    // 7313 stored.
    QCOMPARE(shop.pawn("SELECT BuyNumber FROM tblNumber").integer("BuyNumber"), qint64(7313));
}

void TestEntry::saveWithUnreachableDatabase()
{
    // No pawn database exists in this folder.
    vx::test::ProgramFolder folder;   // no PAWNDATA.mdb
    vx::MessageScript script;
    PawnState state;
    state.TransactionType = "LOAN";
    QPointer<frmBuyStock> f = new frmBuyStock(state);
    pickCustomer(*f);
    enter(*f, {"Ring", "500", "650"});
    f->cmdAdd_Click();
    f->cmdSave_Click();
    // The number is fetched first, so the failure is reported from GetNum under ERR2 with an
    // exclamation icon. The text continues with further error detail after the fixed prefix.
    QCOMPARE(script.shown.size(), size_t(1));
    QCOMPARE(script.shown[0].title, QStringLiteral("ERR2"));
    QCOMPARE(script.shown[0].icon, vx::MsgIcon::Exclamation);
    QVERIFY2(script.shown[0].text.startsWith("Error opening the database table. . Module GetNum. Error "),
             qPrintable(script.shown[0].text));
    QVERIFY(script.shown[0].text.size() > QString("Error opening the database table. . Module GetNum. Error ").size());
    flushDeletes();
    QVERIFY(f);
    QCOMPARE(f->itemCount(), 1);   // the entries stay for another try
    // The failed open does not create the database file.
    QVERIFY(!folder.exists("Posdata/PAWNDATA.mdb"));
    delete f;
}

void TestEntry::failedStageStoresNothing_data()
{
    QTest::addColumn<QString>("sabotage");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // Each trigger aborts one insert with its own error text, which must appear at the end of the
    // message.
    QTest::newRow("summary row") << "CREATE TRIGGER t BEFORE INSERT ON tblSummary BEGIN SELECT RAISE(ABORT, 'disk full'); END"
                                 << "ERR3" << "Error updating the database.    Module SaveData.  Error ";
    // The number row is written after the summary row, so this row shows the summary insert being
    // undone as well.
    QTest::newRow("next number") << "CREATE TRIGGER t BEFORE INSERT ON tblNumber BEGIN SELECT RAISE(ABORT, 'disk full'); END"
                                 << "ERR2" << "Error opening the database table.    Module IncrementNum. Error ";
}

void TestEntry::failedStageStoresNothing()
{
    QFETCH(QString, sabotage);
    QFETCH(QString, title);
    QFETCH(QString, text);
    Shop shop;
    {
        vx::db::Connection c;
        c.openFile(shop.pawnFile);
        c.execute(sabotage);
    }
    vx::MessageScript script;
    PawnState state;
    state.TransactionType = "LOAN";
    QPointer<frmBuyStock> f = new frmBuyStock(state);
    pickCustomer(*f);
    enter(*f, {"Ring", "500", "650"});
    f->cmdAdd_Click();
    f->cmdSave_Click();
    QCOMPARE(script.shown.size(), size_t(1));
    QCOMPARE(script.shown[0].title, title);
    // The message ends with the database's own error text, here disk full.
    QCOMPARE(script.shown[0].text, text + "disk full");
    // Number and summary row go together: neither is stored, nothing is posted.
    QCOMPARE(shop.pawn("SELECT COUNT(*) AS n FROM tblSummary").integer("n"), qint64(0));
    QCOMPARE(shop.pawn("SELECT COUNT(*) AS n FROM tblNumber").integer("n"), qint64(0));
    QCOMPARE(shop.trans("SELECT COUNT(*) AS n FROM tblTransaction").integer("n"), qint64(0));
    // After the failure the connection held in the state is released.
    QVERIFY(!state.PawnConnection);
    flushDeletes();
    QVERIFY(f);
    delete f;
}

void TestEntry::postingFailureEndsTheProgram()
{
    Shop shop;
    vx::MessageScript script;
    QStringList modals;
    // Modals are recorded to prove the saved notice never opens.
    script.modalHandler = [&](QDialog *d) { modals << d->objectName(); return int(QDialog::Accepted); };
    int exitCode = -1;
    // The handler records the exit code instead of ending the test process. cleanup clears it
    // again.
    vx::ProgramExit::setHandler([&](int code) { exitCode = code; });
    PawnState state;
    state.TransactionType = "LOAN";
    QPointer<frmBuyStock> f = new frmBuyStock(state);
    // Customer 999 has no account, so posting fails after the ticket is otherwise ready.
    pickCustomer(*f, "999", "Nobody Known");
    enter(*f, {"Ring", "500", "650"});
    f->cmdAdd_Click();
    // Save ends in vx::ProgramEnded rather than returning, with the fatal exit code and one
    // message.
    QVERIFY_THROWS_EXCEPTION(vx::ProgramEnded, f->cmdSave_Click());
    QCOMPARE(exitCode, int(vx::ExitFatal));
    QCOMPARE(script.texts(), QStringList{"Error opening the database."});
    QVERIFY(modals.isEmpty());
    QVERIFY(!openTicket());
    // No ticket is left behind, and its number is not used up.
    QCOMPARE(shop.pawn("SELECT COUNT(*) AS n FROM tblSummary").integer("n"), qint64(0));
    QCOMPARE(shop.pawn("SELECT COUNT(*) AS n FROM tblNumber").integer("n"), qint64(0));
    QVERIFY(!state.PawnConnection);
    delete f;
}

// The POS holds the accounts longer than Save waits: nothing is saved, the window keeps its
// entries, and Save goes through once the POS is done.
void TestEntry::busyAccountsKeepTheEntries()
{
    Shop shop;
    vx::MessageScript script;
    script.modalHandler = [](QDialog *) { return int(QDialog::Accepted); };
    // The holder keeps the accounts file locked for 7000. holding() confirms the lock is in place
    // before Save runs.
    vx::test::DatabaseHolder pos(shop.accountsFile, 7000);
    QVERIFY(pos.holding());
    PawnState state;
    state.TransactionType = "LOAN";
    QPointer<frmBuyStock> f = new frmBuyStock(state);
    pickCustomer(*f);
    enter(*f, {"Ring", "500", "650"});
    f->cmdAdd_Click();
    f->txtComment->setText("Back on Friday");

    f->cmdSave_Click();

    // The refusal says nothing was saved and invites another try.
    QCOMPARE(script.texts(), QStringList{"The accounts are in use by another program. Nothing was saved: press Save to try again."});
    flushDeletes();
    QVERIFY(f);
    QCOMPARE(f->itemCount(), 1);
    QCOMPARE(f->txtCustomer->text(), QStringLiteral("Thandi O'Neill"));
    QCOMPARE(f->txtComment->text(), QStringLiteral("Back on Friday"));
    // No ticket number is assigned and no ticket is shown. The customer, the item and the comment
    // all remain for the retry.
    QCOMPARE(f->lblBuyNumber->caption(), QString());
    QCOMPARE(shop.pawn("SELECT COUNT(*) AS n FROM tblSummary").integer("n"), qint64(0));
    QVERIFY(!openTicket());

    // finish releases the lock. The second Save then goes through with the first number, 5000,
    // because the failed attempt used up none.
    QVERIFY(pos.finish());
    script.clear();
    f->cmdSave_Click();
    QCOMPARE(script.texts(), QStringList{"Saved"});
    QCOMPARE(shop.pawn("SELECT BuyNumber FROM tblSummary").text("BuyNumber"), QStringLiteral("5000"));
    QCOMPARE(shop.trans("SELECT COUNT(*) AS n FROM tblTransaction").integer("n"), qint64(1));
    flushDeletes();
    // A successful retry deletes the window as a first-try save does.
    QVERIFY(!f);
}

void TestEntry::screenshot()
{
    Entry e;
    frmBuyStock &f = *e.form;
    pickCustomer(f);
    for (const Item &i : {Item{"Gold ring 9ct", "500", "650", "Acme"}, Item{"Chain, silver", "200", "260"}}) {
        enter(f, i);
        f.cmdAdd_Click();
    }
    f.txtComment->setText("Customer collects on Friday");
    // The third item is typed but not added, so the shot shows boxes still being filled.
    enter(f, {"Wrist watch", "350", "420", "Citizen"});
    // The number is set only for the picture; no save runs here.
    f.lblBuyNumber->setCaption("5000");
    vx::saveScreenshot(&f, "pledgebook", "frmBuyStock");
    QCOMPARE(f.itemCount(), 2);   // the third item is still being entered

    // Changing the type after the first window was built does not affect it. The second window
    // reads BUY from the state at its own construction.
    e.state.TransactionType = "BUY";
    frmBuyStock b(e.state);
    // The second window lives on the stack, so delete-on-close is turned off to keep a close from
    // deleting it.
    b.setAttribute(Qt::WA_DeleteOnClose, false);
    pickCustomer(b);
    enter(b, {"Cordless drill", "250"});
    b.cmdAdd_Click();
    vx::saveScreenshot(&b, "pledgebook", "frmBuyStock_buy");
    QCOMPARE(b.itemCount(), 1);
    QCOMPARE(b.lblType->caption(), QStringLiteral("BUY"));
}

QTEST_MAIN(TestEntry)
#include "test_entry.moc"
