// The correction window driven through its handlers, on a real sales database.
#include <QtTest>

#include "frmcorrection.h"
#include "tallyfolder.h"

#include <QProcess>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QListWidget>
#include <vx/button.h>
#include <vx/messages.h>
#include <vx/screenshot.h>
#include <vx/textbox.h>
#include <vx/textfile.h>

using namespace tally;
using namespace tallytest;

namespace {

// Fixture builds a station with Sales.mdb holding the three demo cashiers and Posconfig.ini, then
// loads the window on that folder as the program would. `messages` collects every message box the
// window shows, in `shown`. `form` is declared last, so it is destroyed before the message script
// and the folder it uses.
struct Fixture {
    vx::test::ProgramFolder folder;
    vx::MessageScript messages;
    std::unique_ptr<frmCorrection> form;

    explicit Fixture(bool tenderNames = true)
    {
        makeStation(folder, tenderNames);
        form = std::make_unique<frmCorrection>(folder.path());
        form->Form_Load();
    }
    // setText bypasses the key filter, so tests can put in text that typing would refuse.
    void type(const QString &cash, const QString &card, const QString &card2, const QString &charge)
    {
        form->txtCash->setText(cash);
        form->txtCard1->setText(card);
        form->txtCard2->setText(card2);
        form->txtCharge->setText(charge);
    }
    QStringList journal() const
    {
        const QByteArray bytes = folder.readBytes(QStringLiteral("Posdata/JournalDetail.txt"));
        // The journal is read as Latin-1 and split on CRLF. Each line keeps only what follows its
        // first `","`, minus the last character, so a line ending `","Sales adjusted for Thandi"`
        // gives `Sales adjusted for Thandi`.
        QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (QString &l : lines)
            l = l.mid(l.indexOf(QStringLiteral("\",\"")) + 3).chopped(1);
        return lines;
    }
    QString db() const { return folder.file(QStringLiteral("Posdata/Sales.mdb")); }
};

} // namespace

class TestFrmCorrection : public QObject {
    Q_OBJECT
private slots:
    void loadFillsListAndCaptions_data();
    void loadFillsListAndCaptions();
    void pickingCashierShowsFigures();
    void keyFilterAndSecondPoint();
    void calculateMismatchDisablesSave();
    void saveWithoutCalculateJournalsAndStores();
    void saveWithoutCashier();
    void failedSaveIsReportedNotCompleted_data();
    void failedSaveIsReportedNotCompleted();
    void unsavedChangeIsNotJournalled_data();
    void unsavedChangeIsNotJournalled();
    void journalThatCannotBeWrittenIsReported();
    void pastedAmounts_data();
    void pastedAmounts();
    void amountsBeyondTheRange_data();
    void amountsBeyondTheRange();
    void turnoverChangedByThePos_data();
    void turnoverChangedByThePos();
    void tendersMovedByThePos_data();
    void tendersMovedByThePos();
    void screenshot();
};

void TestFrmCorrection::loadFillsListAndCaptions_data()
{
    QTest::addColumn<bool>("tenderNames");
    QTest::addColumn<QStringList>("captions");
    // With a TENDERNAMES section the captions are the configured names; without it they are the
    // upper-case key names.
    QTest::newRow("configured") << true << QStringList({"Cash", "Credit Card", "Debit Card", "Account"});
    QTest::newRow("section missing") << false << QStringList({"CASH", "CARD", "CARD2", "CHARGE"});
}

void TestFrmCorrection::loadFillsListAndCaptions()
{
    QFETCH(bool, tenderNames);
    QFETCH(QStringList, captions);
    Fixture f(tenderNames);
    // Three cashiers, in name order, so Andre comes first.
    QCOMPARE(f.form->List1->count(), 3);
    QCOMPARE(f.form->List1->item(0)->text(), QString("Andre"));
    QCOMPARE(QStringList({f.form->lblCashCaption->text(), f.form->lblCard1Caption->text(),
                          f.form->lblCard2Caption->text(), f.form->lblChargeCaption->text()}),
             captions);
    // Save starts disabled, and loading shows no message.
    QVERIFY(!f.form->cmdSave->isEnabled());
    QVERIFY(f.messages.shown.empty());
}

void TestFrmCorrection::pickingCashierShowsFigures()
{
    Fixture f;
    f.form->show();
    // The list opens directly below the cashier box, one pixel under its bottom edge.
    f.form->cmdList_Click();
    QVERIFY(f.form->List1->isVisible());
    QCOMPARE(f.form->List1->geometry().top(), f.form->txtCashier->geometry().bottom() + 1);
    // Picking a name hides the list and shows that cashier's stored figures in "0.00" form.
    f.form->List1_Click(QStringLiteral("Andre"));
    QVERIFY(!f.form->List1->isVisible());
    QCOMPARE(f.form->txtCashier->text(), QString("Andre"));
    QCOMPARE(f.form->lblTurnover->text(), QString("1400.00"));
    QCOMPARE(f.form->lblCash->text(), QString("900.00"));
    QCOMPARE(f.form->lblCard1->text(), QString("300.00"));
    QCOMPARE(f.form->lblCard2->text(), QString("150.00"));
    QCOMPARE(f.form->lblCharge->text(), QString("50.00"));
    QCOMPARE(f.form->txtCash->text(), QString("0"));   // the boxes keep what they hold
}

void TestFrmCorrection::keyFilterAndSecondPoint()
{
    Fixture f;
    f.form->show();
    vx::TextBox *box = f.form->txtCash;
    box->clear();
    box->setFocus();
    QTest::keyClicks(box, "12a.5");
    // Each key goes through the filter one at a time.
    QCOMPARE(box->text(), QString("012.5"));   // empty box starts at "0"; the letter is refused
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), QString("012."));
    QVERIFY(f.messages.shown.empty());
    // A second point brings up the information box and empties the box.
    QTest::keyClick(box, '.');
    QCOMPARE(int(f.messages.shown.size()), 1);
    QCOMPARE(f.messages.shown[0].text, QString("Too many decimals points "));
    QCOMPARE(f.messages.shown[0].title, QString("Tallyfix"));
    QCOMPARE(f.messages.shown[0].icon, vx::MsgIcon::Information);
    QCOMPARE(box->text(), QString());

    // Tab still moves on to the next box.
    f.form->activateWindow();
    // Keyboard focus only moves once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    box->setFocus();
    QVERIFY(box->hasFocus());
    QTest::keyClick(box, Qt::Key_Tab);
    QVERIFY(!box->hasFocus());
}

void TestFrmCorrection::calculateMismatchDisablesSave()
{
    Fixture f;
    f.form->List1_Click(QStringLiteral("Thandi"));
    // 550 + 449.99 = 999.99 against Thandi's turnover of 1000, so the totals do not match.
    f.type("550", "449.99", "0", "0");
    f.form->cmdCalc_Click();
    QCOMPARE(f.form->txtTotal->text(), QString("999.99"));
    QCOMPARE(f.messages.texts(),
             QStringList({"The current turnover and the new total values do not match. Check your figures again."}));
    QCOMPARE(f.messages.shown[0].icon, vx::MsgIcon::Exclamation);
    QVERIFY(!f.form->cmdSave->isEnabled());
    // 550 + 450 = 1000 matches, so Calc enables Save.
    f.type("550", "450", "0", "0");
    f.form->cmdCalc_Click();
    QVERIFY(f.form->cmdSave->isEnabled());
    // Card2 is changed after Calc, making 1001. Save recomputes, disables itself and stores
    // nothing, leaving cash at 600.
    f.type("550", "450", "1", "0");
    f.form->cmdSave_Click();   // Save checks again and writes nothing
    QVERIFY(!f.form->cmdSave->isEnabled());
    QVERIFY(!f.folder.exists(QStringLiteral("Posdata/JournalDetail.txt")));
    QCOMPARE(rows(f.db(), "select totalcash from tblSalesCashier where cashiername = 'Thandi'")[0][0], QVariant(600.0));
}

void TestFrmCorrection::saveWithoutCalculateJournalsAndStores()
{
    Fixture f;
    f.form->List1_Click(QStringLiteral("Thandi"));
    // Save runs its own check without a Calc first: 550 + 450 = 1000.
    f.type("550", "450", "0", "0");
    f.form->cmdSave_Click();
    // The completion text is "Complete." followed by 23 spaces.
    QCOMPARE(f.messages.texts(), QStringList({QStringLiteral("Complete.") + QString(23, ' ')}));
    QCOMPARE(f.journal(), QStringList({"Sales adjusted for Thandi", "Cash adjusted FROM 600.00 to 550",
                                       "Card adjusted FROM 400.00 to 450", "Card2 adjusted FROM 0.00 to 0",
                                       "Charge adjusted FROM 0.00 to 0"}));
    QCOMPARE(rows(f.db(), "select totalcash, totalcard from tblSalesCashier where cashiername = 'Thandi'")[0],
             QVariantList({550.0, 450.0}));
    // The day totals become the sums over all cashiers: cash 550 + 900 + 0 = 1450 and card 450 +
    // 300 + 0 = 750.
    QCOMPARE(rows(f.db(), "select TotalCash, TotalCard from tblSalesFinancial")[0], QVariantList({1450.0, 750.0}));
    // The entry is cleared; the current values stay until the cashier is picked again.
    QCOMPARE(f.form->txtCashier->text(), QString());
    for (QLineEdit *box : std::initializer_list<QLineEdit *>{f.form->txtTotal, f.form->txtCash, f.form->txtCard1, f.form->txtCard2, f.form->txtCharge})
        QCOMPARE(box->text(), QString("0"));
    QCOMPARE(f.form->lblCash->text(), QString("600.00"));
}

void TestFrmCorrection::saveWithoutCashier()
{
    Fixture f;
    f.form->show();
    // No cashier has been picked, so Save refuses before reading the database.
    f.type("0", "0", "0", "0");
    f.form->cmdSave_Click();
    QCOMPARE(f.messages.texts(), QStringList({"You must select a cashier first whose totals are to be adjusted."}));
    QCOMPARE(f.messages.shown[0].icon, vx::MsgIcon::Information);
    QVERIFY(!f.folder.exists(QStringLiteral("Posdata/JournalDetail.txt")));
}

// What is gone from the database when Save runs.
void TestFrmCorrection::failedSaveIsReportedNotCompleted_data()
{
    QTest::addColumn<QString>("removal");
    QTest::newRow("cashier row") << "delete from tblSalesCashier where cashiername = 'Thandi'";
    QTest::newRow("day totals row") << "delete from tblSalesFinancial";
}

void TestFrmCorrection::failedSaveIsReportedNotCompleted()
{
    QFETCH(QString, removal);
    Fixture f;
    // The cashier is picked first so the window holds shown figures; then the row is deleted
    // behind its back.
    f.form->List1_Click(QStringLiteral("Thandi"));
    {
        vx::db::Connection c;
        c.openFile(f.db());
        c.execute(removal);
    }
    f.type("550", "450", "0", "0");
    f.form->cmdSave_Click();
    QCOMPARE(int(f.messages.shown.size()), 1);
    QVERIFY(f.messages.shown[0].text.startsWith(QStringLiteral("Error ")));
    QCOMPARE(f.messages.shown[0].icon, vx::MsgIcon::Exclamation);
    // Found before anything is journaled; the entry is kept for another try.
    QVERIFY(!f.folder.exists(QStringLiteral("Posdata/JournalDetail.txt")));
    QCOMPARE(f.form->txtCashier->text(), QString("Thandi"));
    QCOMPARE(f.form->txtCash->text(), QString("550"));
    // Without Thandi's row, cash sums to 900 (Andre 900, O'Brien 0). With only the day row gone,
    // it stays at 600 + 900 = 1500.
    QCOMPARE(rows(f.db(), "select sum(totalcash) from tblSalesCashier")[0][0].toDouble(),
             removal.contains("Cashier") ? 900.0 : 1500.0);
    const auto fin = rows(f.db(), "select TotalCash from tblSalesFinancial");
    // A day row that still exists keeps the TotalCash of 1 it was filled with.
    if (!fin.isEmpty())
        QCOMPARE(fin[0][0], QVariant(1.0));
}

void TestFrmCorrection::unsavedChangeIsNotJournalled_data()
{
    QTest::addColumn<QByteArray>("holds");   // what another program holds past the wait; "" none
    QTest::addColumn<bool>("refuse");        // the database refuses the change
    QTest::newRow("a POS report reads") << QByteArray("BEGIN; SELECT count(*) FROM tblSalesCashier;") << false;
    QTest::newRow("a POS writes") << QByteArray("BEGIN IMMEDIATE;") << false;
    QTest::newRow("the change is refused") << QByteArray() << true;
}

// The journal tells of changes made: a Save that cannot store its change writes no line, and
// the one that stores it later writes five.
void TestFrmCorrection::unsavedChangeIsNotJournalled()
{
    QFETCH(QByteArray, holds);
    QFETCH(bool, refuse);
    Fixture f;
    f.form->List1_Click(QStringLiteral("Thandi"));
    f.type("550", "450", "0", "0");
    if (refuse) {
        vx::db::Connection c;
        c.openFile(f.db());
        // The trigger aborts any update of tblSalesFinancial. That update comes after the cashier
        // row's, and the cashier row is still found unchanged at 600 afterwards.
        c.execute("CREATE TRIGGER refuse BEFORE UPDATE ON tblSalesFinancial BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    {
        std::unique_ptr<ShellHolder> pos;
        if (!holds.isEmpty()) {
            // The other program holds its locks for 7 s, past Save's wait for the database.
            pos = std::make_unique<ShellHolder>(f.db(), holds, 7000);
            QVERIFY(pos->holding);
        }
        f.form->cmdSave_Click();
        QCOMPARE(int(f.messages.shown.size()), 1);
        QVERIFY2(f.messages.shown[0].text.startsWith(QStringLiteral("Error ")), qPrintable(f.messages.shown[0].text));
        QVERIFY(!f.folder.exists(QStringLiteral("Posdata/JournalDetail.txt")));
        // The other program still commits cleanly after Save has given up.
        if (pos)
            QVERIFY(pos->finish());
    }
    QCOMPARE(rows(f.db(), "select totalcash from tblSalesCashier where cashiername = 'Thandi'")[0][0].toDouble(), 600.0);
    if (refuse) {
        vx::db::Connection c;
        c.openFile(f.db());
        c.execute("DROP TRIGGER refuse");
    }
    f.messages.shown.clear();
    // The same entry is saved again once the obstruction is gone; this Save stores it and writes
    // the five journal lines.
    f.form->cmdSave_Click();
    QCOMPARE(f.messages.texts(), QStringList({QStringLiteral("Complete.") + QString(23, ' ')}));
    QCOMPARE(f.journal().size(), 5);
    QCOMPARE(rows(f.db(), "select totalcash from tblSalesCashier where cashiername = 'Thandi'")[0][0].toDouble(), 550.0);
}

// The change is stored; that its journal lines could not be written is said.
void TestFrmCorrection::journalThatCannotBeWrittenIsReported()
{
    Fixture f;
    // A directory in place of JournalDetail.txt makes the append fail.
    QVERIFY(QDir(f.folder.path()).mkpath(QStringLiteral("Posdata/JournalDetail.txt")));
    f.form->List1_Click(QStringLiteral("Thandi"));
    f.type("550", "450", "0", "0");
    f.form->cmdSave_Click();
    // The warning comes first and then the completion, and the change itself is stored.
    QCOMPARE(f.messages.texts(),
             QStringList({"The totals were saved, but the journal lines could not be written to JournalDetail.txt.",
                          QStringLiteral("Complete.") + QString(23, ' ')}));
    QCOMPARE(rows(f.db(), "select totalcash from tblSalesCashier where cashiername = 'Thandi'")[0][0].toDouble(), 550.0);
}

// Text pasted into an amount box passes the key filter character by character, or not at
// all: a pasted "-500" cannot turn a split that does not add up into one that does.
void TestFrmCorrection::pastedAmounts_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("card");   // what the card box holds afterwards
    // "-500" and "5 00" contain refused characters, so the whole paste is refused and the box
    // keeps "0". "12.50" passes entirely.
    for (const char *way : {"Ctrl+V", "context menu"}) {
        QTest::addRow("%s -500", way) << way << "-500" << "0";
        QTest::addRow("%s 5 00", way) << way << "5 00" << "0";
        QTest::addRow("%s 12.50", way) << way << "12.50" << "12.50";
    }
}

void TestFrmCorrection::pastedAmounts()
{
    QFETCH(QString, way);
    QFETCH(QString, text);
    QFETCH(QString, card);
    Fixture f;
    f.form->show();
    f.form->List1_Click(QStringLiteral("Thandi"));
    // Cash 1500 + card 0 = 1500 against a turnover of 1000. A pasted -500 would have made it 1000.
    f.type("1500", "0", "0", "0");
    vx::TextBox *box = f.form->txtCard1;
    box->setFocus();
    // Selecting all lets the paste replace the "0".
    box->selectAll();
    QGuiApplication::clipboard()->setText(text);
    if (way == QLatin1String("Ctrl+V")) {
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    } else {
        // The box's own context menu is used, and its action whose text starts with "&Paste" is
        // triggered.
        std::unique_ptr<QMenu> menu(box->createContextMenu());
        for (QAction *a : menu->actions())
            if (a->text().startsWith(QLatin1String("&Paste")))
                a->trigger();
    }
    QCOMPARE(box->text(), card);
    // Every row must still fail the match. With "12.50" the total is 1512.50, not 1000.
    f.form->cmdSave_Click();
    QCOMPARE(f.messages.texts(),
             QStringList({"The current turnover and the new total values do not match. Check your figures again."}));
    QVERIFY(!f.folder.exists(QStringLiteral("Posdata/JournalDetail.txt")));
    QCOMPARE(rows(f.db(), "select totalcash, totalcard from tblSalesCashier where cashiername = 'Thandi'")[0],
             QVariantList({600.0, 400.0}));
}

// Amounts beyond the currency's range are the Overflow error, reported as the window's
// other errors are; nothing wraps into a total that matches.
void TestFrmCorrection::amountsBeyondTheRange_data()
{
    QTest::addColumn<QString>("cash");
    QTest::addColumn<QString>("card");
    QTest::addColumn<double>("turnover");   // Thandi's stored turnover
    QTest::newRow("sum beyond") << "922337203685477" << "1" << 1000.0;
    QTest::newRow("amount beyond") << "99999999999999999999" << "0" << 1000.0;
    QTest::newRow("stored turnover beyond") << "1" << "0" << 1e17;
}

void TestFrmCorrection::amountsBeyondTheRange()
{
    QFETCH(QString, cash);
    QFETCH(QString, card);
    QFETCH(double, turnover);
    Fixture f;
    {
        vx::db::Connection c;
        c.openFile(f.db());
        c.execute(QStringLiteral("update tblSalesCashier set turnoveramount = ? where cashiername = 'Thandi'"),
                  {turnover});
    }
    f.form->List1_Click(QStringLiteral("Thandi"));
    // A turnover this large cannot be read as currency, so picking Thandi itself reports Overflow
    // and the cashier box stays empty.
    if (turnover > 1e15) {
        // The cashier cannot be shown.
        QCOMPARE(f.messages.texts(), QStringList({"Error Overflow"}));
        QCOMPARE(f.form->txtCashier->text(), QString());
        return;
    }
    f.type(cash, card, "0", "0");
    // Both Calc and Save report the same Overflow message; Save stays disabled and nothing is
    // journaled.
    f.form->cmdCalc_Click();
    QCOMPARE(f.messages.texts(), QStringList({"Error Overflow"}));
    QCOMPARE(f.messages.shown[0].title, QString("Tallyfix"));
    QVERIFY(!f.form->cmdSave->isEnabled());
    f.messages.clear();
    f.form->cmdSave_Click();
    QCOMPARE(f.messages.texts(), QStringList({"Error Overflow"}));
    QVERIFY(!f.folder.exists(QStringLiteral("Posdata/JournalDetail.txt")));
}

// The POS adds 100 to the turnover of the cashier on screen, in a write transaction of a
// sqlite3 process that it holds for `hold` seconds: committed before Save, committed while
// Save waits for the write lock, or held past Save's wait.
void TestFrmCorrection::turnoverChangedByThePos_data()
{
    QTest::addColumn<int>("hold");
    QTest::addColumn<bool>("waitFirst");   // let the POS commit before Save
    QTest::addColumn<QString>("message");
    const QString changed = QStringLiteral("The turnover of Thandi has changed since it was shown. Nothing was saved: "
                                           "check the new figures and save again.");
    QTest::newRow("committed before Save") << 0 << true << changed;
    QTest::newRow("committed while Save waits") << 1 << false << changed;
    // A hold of 20 s outlasts Save's wait, so the database's own locked error is shown instead.
    QTest::newRow("held past the wait") << 20 << false << "Error database is locked";
}

void TestFrmCorrection::turnoverChangedByThePos()
{
    QFETCH(int, hold);
    QFETCH(bool, waitFirst);
    QFETCH(QString, message);
    Fixture f;
    f.form->List1_Click(QStringLiteral("Thandi"));
    f.type("550", "450", "0", "0");
    // Save is enabled against the shown turnover of 1000 before the POS changes it.
    f.form->cmdCalc_Click();
    QVERIFY(f.form->cmdSave->isEnabled());

    const QString held = f.folder.file(QStringLiteral("held"));
    QProcess pos;
    pos.start(QStringLiteral("sqlite3"), {f.db()});
    QVERIFY(pos.waitForStarted(30000));
    // The sqlite3 shell takes the write lock, adds 100, creates "held" and sleeps `hold` seconds
    // before it commits. Waiting for "held" ensures Save starts while the lock is taken.
    pos.write(QStringLiteral("BEGIN IMMEDIATE;\n"
                             "UPDATE tblSalesCashier SET turnoveramount = turnoveramount + 100 WHERE cashiername = 'Thandi';\n"
                             ".shell touch '%1'\n.shell sleep %2\nCOMMIT;\n.quit\n")
                  .arg(held)
                  .arg(hold)
                  .toUtf8());
    pos.closeWriteChannel();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(held), 30000);
    // In the first row the shell is left to exit, so the commit is already done when Save runs.
    if (waitFirst)
        QTRY_COMPARE_WITH_TIMEOUT(pos.state(), QProcess::NotRunning, 30000);
    f.form->cmdSave_Click();
    // Ends the shell if it still holds its lock, which is the case in the 20 s row.
    pos.kill();
    pos.waitForFinished(30000);

    QCOMPARE(f.messages.texts(), QStringList({message}));
    QCOMPARE(f.messages.shown[0].icon, vx::MsgIcon::Exclamation);
    // Nothing journaled or stored; the entry is kept.
    QVERIFY(!f.folder.exists(QStringLiteral("Posdata/JournalDetail.txt")));
    QCOMPARE(rows(f.db(), "select totalcash, totalcard from tblSalesCashier where cashiername = 'Thandi'")[0],
             QVariantList({600.0, 400.0}));
    QCOMPARE(rows(f.db(), "select TotalCash from tblSalesFinancial")[0][0], QVariant(1.0));
    QCOMPARE(f.form->txtCashier->text(), QString("Thandi"));
    QCOMPARE(f.form->txtCash->text(), QString("550"));
    // A changed turnover is shown again, and a correction that matches it saves.
    if (hold < 20) {
        QVERIFY(!f.form->cmdSave->isEnabled());
        // The window now shows 1100. A split of 650 + 450 = 1100 then saves, and day cash becomes
        // 650 + 900 + 0 = 1550.
        QCOMPARE(f.form->lblTurnover->text(), QString("1100.00"));
        QCOMPARE(f.form->lblCash->text(), QString("600.00"));
        f.messages.clear();
        f.type("650", "450", "0", "0");
        f.form->cmdSave_Click();
        QCOMPARE(f.messages.texts(), QStringList({QStringLiteral("Complete.") + QString(23, ' ')}));
        QCOMPARE(rows(f.db(), "select TotalCash from tblSalesFinancial")[0][0], QVariant(1550.0));
    }
}

// The POS moves 50.50 from cash to card of the cashier on screen (turnover unchanged), committed
// before Save or while Save waits for the write lock: the journal says what the change replaced.
void TestFrmCorrection::tendersMovedByThePos_data()
{
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<bool>("waitFirst");
    QTest::newRow("committed before Save") << 0 << true;
    QTest::newRow("committed while Save waits") << 1000 << false;
}

void TestFrmCorrection::tendersMovedByThePos()
{
    QFETCH(int, holdMs);
    QFETCH(bool, waitFirst);
    Fixture f;
    f.form->List1_Click(QStringLiteral("Thandi"));
    QCOMPARE(f.form->lblCash->text(), QString("600.00"));
    f.type("500", "500", "0", "0");
    {
        // The move takes 50.5 from cash to card, giving 549.5 and 450.5. The turnover stays at
        // 1000, so Save's check still passes.
        ShellHolder pos(f.db(),
                        "BEGIN IMMEDIATE; UPDATE tblSalesCashier SET totalcash = totalcash - 50.5, "
                        "totalcard = totalcard + 50.5 WHERE cashiername = 'Thandi';",
                        holdMs);
        QVERIFY(pos.holding);
        // In the first row the move is committed before Save. In the second, Save waits for the
        // shell's lock and then reads the moved figures.
        if (waitFirst)
            QVERIFY(pos.finish());
        f.form->cmdSave_Click();
        QVERIFY(pos.finish());
    }
    QCOMPARE(f.messages.texts(), QStringList({QStringLiteral("Complete.") + QString(23, ' ')}));
    // The FROM values are those read inside Save's transaction (549.50 and 450.50), not the 600.00
    // and 400.00 that were shown.
    QCOMPARE(f.journal(), QStringList({"Sales adjusted for Thandi", "Cash adjusted FROM 549.50 to 500",
                                       "Card adjusted FROM 450.50 to 500", "Card2 adjusted FROM 0.00 to 0",
                                       "Charge adjusted FROM 0.00 to 0"}));
    QCOMPARE(rows(f.db(), "select totalcash, totalcard from tblSalesCashier where cashiername = 'Thandi'")[0],
             QVariantList({500.0, 500.0}));
}

void TestFrmCorrection::screenshot()
{
    Fixture f;
    f.form->resize(820, 610);
    f.form->show();
    f.form->List1_Click(QStringLiteral("Andre"));
    // 850 + 350 + 150 + 50 = 1400, Andre's turnover, so Calc enables Save before the two
    // screenshots.
    f.type("850", "350", "150", "50");
    f.form->cmdCalc_Click();
    vx::saveScreenshot(f.form.get(), QStringLiteral("tallyfix"), QStringLiteral("frmCorrection"));
    f.form->cmdList_Click();
    vx::saveScreenshot(f.form.get(), QStringLiteral("tallyfix"), QStringLiteral("frmCorrection_list"));
    QVERIFY(f.form->cmdSave->isEnabled());
}

QTEST_MAIN(TestFrmCorrection)
#include "test_frmcorrection.moc"
