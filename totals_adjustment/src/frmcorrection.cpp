/*
 * Builds and drives the sales totals correction window. The user picks a cashier from a drop-down
 * list, and that cashier's stored totals are read into Current and into the grey current-value
 * labels. The four editable amount boxes take the new split, and each character and each change is
 * checked. Calculate sums the boxes into the read-only total and enables Save only when that total
 * matches the shown turnover. Save repeats the check, stores the change through
 * tally::AdjustTotals against the turnover read when the cashier was picked, journals it only
 * after it is stored, and then clears the form.
 */
#include "frmcorrection.h"

#include "mdopendatabase.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <vx/button.h>
#include <vx/colour.h>
#include <vx/database.h>
#include <vx/formkit.h>
#include <vx/ini.h>
#include <vx/journal.h>
#include <vx/messages.h>
#include <vx/numbers.h>
#include <vx/paths.h>
#include <vx/runtimeerror.h>
#include <vx/textbox.h>

namespace tally {

namespace {

const QString kTitle = QStringLiteral("Tallyfix");

// Builds the white-on-grey caption labels used for the cashier prompt and for every amount row.
// The label is parented, so the window owns and deletes it.
QLabel *GreyCaption(const QString &text, QWidget *parent, const QRect &r)
{
    auto *l = new QLabel(text, parent);
    l->setAutoFillBackground(true);
    vx::setBackColour(l, 0x808080);
    vx::setTextColour(l, vx::colours::White);
    l->setIndent(8);
    l->setGeometry(r);
    return l;
}

// The error path of every step: a database error, or an amount beyond the currency's range.
template <typename E>
void DatabaseError(const E &e)
{
    // Works for any error type with description(). Both vx::db::Error and vx::RuntimeError are
    // passed to it in this file.
    vx::MessageService::msgBox(QStringLiteral("Error ") + e.description(), vx::MsgButtons::Ok,
                               vx::MsgIcon::Exclamation, kTitle);
}

} // namespace

// Places every child at fixed pixel positions. Form_Load must be called afterwards to fill the
// cashier list and to replace the tender captions set here with the configured names.
frmCorrection::frmCorrection(const QString &folder, QWidget *parent) : QWidget(parent), Folder(folder)
{
    setWindowTitle(kTitle);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    vx::setBackColour(this, vx::colours::White);
    resize(820, 610);

    Picture1 = new QWidget(this);
    Picture1->setAutoFillBackground(true);
    vx::setBackColour(Picture1, 0x808080);
    // The band is 4000 pixels wide so it still spans the title area when the window is maximized.
    Picture1->setGeometry(0, 0, 4000, 50);
    lblTitle = new QLabel(QStringLiteral("Sales Totals Correction"), Picture1);
    vx::setTextColour(lblTitle, vx::colours::White);
    lblTitle->setFont(QFont(QStringLiteral("Arial"), 16, QFont::Bold));
    lblTitle->setGeometry(20, 8, 500, 34);

    QFont amountFont(QStringLiteral("Arial"), 12);
    lblSelect = GreyCaption(QStringLiteral("Select the Cashier"), this, QRect(20, 70, 260, 30));
    txtCashier = new QLineEdit(this);
    txtCashier->setReadOnly(true);
    txtCashier->setFont(amountFont);
    txtCashier->setGeometry(290, 70, 250, 30);
    txtCashier->installEventFilter(this);
    cmdList = new vx::Button(QStringLiteral("..."), this);
    cmdList->setGeometry(545, 70, 40, 30);
    // The cashier list works as a drop-down: it stays hidden until the ... button opens it under
    // txtCashier, and it hides again on a pick or when it loses focus.
    List1 = new QListWidget(this);
    List1->setFont(vx::pointFont(QStringLiteral("Arial"), 9.75));
    List1->hide();
    List1->installEventFilter(this);

    lblCurrentHeading = new QLabel(QStringLiteral("Current Values"), this);
    lblCurrentHeading->setGeometry(290, 120, 170, 24);
    lblNewHeading = new QLabel(QStringLiteral("New Values"), this);
    lblNewHeading->setGeometry(480, 120, 170, 24);

    // Lays out row i at top 150 + i * 40; for example, row 3 (Card 2) gets top 270. Each row has a
    // caption, a current-value label starting at 0.00 and a new-value box starting at 0.
    auto row = [&](int i, const QString &caption, QLabel *&captionLabel, QLabel *&current, auto *&box) {
        const int top = 150 + i * 40;
        captionLabel = GreyCaption(caption, this, QRect(20, top, 260, 32));
        current = new QLabel(QStringLiteral("0.00"), this);
        current->setAutoFillBackground(true);
        vx::setBackColour(current, 0xE0E0E0);
        current->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        current->setFont(amountFont);
        current->setGeometry(290, top, 170, 32);
        // The box type comes from the member pointer passed in, so txtTotal is created as a
        // QLineEdit and the four tender boxes as vx::TextBox.
        box = new std::remove_reference_t<decltype(*box)>(this);
        box->setText(QStringLiteral("0"));
        box->setAlignment(Qt::AlignRight);
        box->setFont(amountFont);
        box->setGeometry(480, top, 170, 32);
    };
    row(0, QStringLiteral("Turnover on this terminal"), lblTurnoverCaption, lblTurnover, txtTotal);
    row(1, QStringLiteral("Total Cash Amount"), lblCashCaption, lblCash, txtCash);
    row(2, QStringLiteral("Total Credit Card Amount"), lblCard1Caption, lblCard1, txtCard1);
    row(3, QStringLiteral("Total Card 2 Amount"), lblCard2Caption, lblCard2, txtCard2);
    row(4, QStringLiteral("Total Charge amount"), lblChargeCaption, lblCharge, txtCharge);
    // The turnover row's new-value box only shows the sum that SumTotal computes, so it is
    // read-only and greyed like the current-value labels.
    txtTotal->setReadOnly(true);
    QPalette grey = txtTotal->palette();
    grey.setColor(QPalette::Base, vx::vbColor(0xE0E0E0));
    txtTotal->setPalette(grey);

    cmdCalc = new vx::Button(QStringLiteral("Calculate"), this);
    cmdCalc->setGeometry(480, 360, 170, 40);
    cmdSave = new vx::Button(QStringLiteral("Save"), this);
    cmdSave->setGeometry(480, 410, 170, 40);
    // Save stays disabled until CheckTotals finds that the totals match.
    cmdSave->setEnabled(false);
    cmdClose = new vx::Button(QStringLiteral("Close"), this);
    cmdClose->setGeometry(670, 410, 130, 40);

    txtInstructions = new QPlainTextEdit(this);
    txtInstructions->setReadOnly(true);
    txtInstructions->setPlainText(
        QStringLiteral("Correcting Sales Totals\n\n1. First select the cashier whose total is to be adjusted\n"
                       "2. Enter the correct sales totals, excluding tips\n"
                       "3. The totals will need to match the total turnover before the figures can be saved"));
    txtInstructions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtInstructions->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtInstructions->setGeometry(20, 470, 780, 120);

    // Only the four tender boxes get select-on-focus, key filtering and the decimal check;
    // txtTotal is never typed into.
    for (vx::TextBox *box : {txtCash, txtCard1, txtCard2, txtCharge}) {
        box->installEventFilter(this);
        box->setKeyFilter([this, box](int &KeyAscii) { Amount_KeyPress(box, KeyAscii); });
        connect(box, &QLineEdit::textChanged, this, [this, box] { Amount_Change(box); });
    }
    connect(cmdList, &vx::Button::Click, this, &frmCorrection::cmdList_Click);
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { List1_Click(item->text()); });
    connect(cmdCalc, &vx::Button::Click, this, &frmCorrection::cmdCalc_Click);
    connect(cmdSave, &vx::Button::Click, this, &frmCorrection::cmdSave_Click);
    connect(cmdClose, &vx::Button::Click, this, &frmCorrection::cmdClose_Click);
}

bool frmCorrection::eventFilter(QObject *watched, QEvent *event)
{
    // Maps focus events to the handlers and never consumes an event. Of the watched widgets, only
    // the tender boxes are vx::TextBox, so the last branch matches only them.
    if (watched == txtCashier && event->type() == QEvent::FocusIn)
        txtCashier_GotFocus();
    else if (watched == List1 && event->type() == QEvent::FocusOut)
        List1_LostFocus();
    else if (auto *box = qobject_cast<vx::TextBox *>(watched); box && event->type() == QEvent::FocusIn)
        Amount_GotFocus(box);
    return QWidget::eventFilter(watched, event);
}

void frmCorrection::Form_Load()
{
    // ConfigPath has to be set before LoadButtonnames reads the tender names from it.
    ConfigPath = vx::paths::join(Folder, QStringLiteral("Posdata\\POSCONFIG.INI"));
    LoadCashiers();
    LoadButtonnames();
}

void frmCorrection::LoadCashiers()
{
    // The list is cleared first so a reload never duplicates names. When the read throws, the list
    // stays empty and the error is shown.
    List1->clear();
    try {
        List1->addItems(tally::LoadCashiers(Folder));
    } catch (const vx::db::Error &e) {
        DatabaseError(e);
    }
}

void frmCorrection::LoadButtonnames()
{
    const QString section = QStringLiteral("TENDERNAMES");
    // A missing key falls back to its own name; for example, with no CARD2 entry under TENDERNAMES
    // the caption reads CARD2.
    lblCashCaption->setText(vx::ReadINI(ConfigPath, section, QStringLiteral("CASH"), QStringLiteral("CASH")));
    lblCard1Caption->setText(vx::ReadINI(ConfigPath, section, QStringLiteral("CARD"), QStringLiteral("CARD")));
    lblCard2Caption->setText(vx::ReadINI(ConfigPath, section, QStringLiteral("CARD2"), QStringLiteral("CARD2")));
    lblChargeCaption->setText(vx::ReadINI(ConfigPath, section, QStringLiteral("CHARGE"), QStringLiteral("CHARGE")));
}

void frmCorrection::cmdList_Click()
{
    // A second click closes the list. Otherwise the list opens 200 pixels high, directly below
    // txtCashier and at the same width, raised and focused so that losing focus closes it again.
    if (List1->isVisible()) {
        List1->hide();
        return;
    }
    const QRect box = txtCashier->geometry();
    List1->setGeometry(box.left(), box.top() + box.height(), box.width(), 200);
    List1->show();
    List1->raise();
    List1->setFocus();
}

void frmCorrection::List1_Click(const QString &name)
{
    // The name is shown before the read, so any failure clears it again. Because txtCashier is
    // then empty, Save refuses to run.
    txtCashier->setText(name);
    List1->hide();
    // An empty name stops here, leaving Current and the labels as they were.
    if (name.isEmpty())
        return;
    CashierTotals t;
    try {
        if (!ReadCashier(Folder, name, t)) {
            vx::MessageService::msgBox(QStringLiteral("No sales totals found for ") + name, vx::MsgButtons::Ok,
                                       vx::MsgIcon::Exclamation, kTitle);
            txtCashier->clear();
            return;
        }
    } catch (const vx::db::Error &e) {
        DatabaseError(e);
        txtCashier->clear();
        return;
    } catch (const vx::RuntimeError &e) {
        DatabaseError(e);
        txtCashier->clear();
        return;
    }
    // Only a successful read replaces Current. Its turnover is what AdjustTotals later passes on
    // to detect a change made in the meantime.
    Current = t;
    lblTurnover->setText(vx::FormatMoney(t.turnover));
    lblCash->setText(vx::FormatMoney(t.cash));
    lblCard1->setText(vx::FormatMoney(t.card));
    lblCard2->setText(vx::FormatMoney(t.card2));
    lblCharge->setText(vx::FormatMoney(t.charge));
}

void frmCorrection::List1_LostFocus()
{
    List1->hide();
}

void frmCorrection::txtCashier_GotFocus()
{
    List1->hide();
}

void frmCorrection::Amount_GotFocus(QLineEdit *box)
{
    // Selecting the whole text lets typing replace the contents, such as the starting 0.
    box->selectAll();
}

void frmCorrection::Amount_KeyPress(QLineEdit *box, int &KeyAscii)
{
    // A box that has been emptied gets 0 back before the character is judged, so it is not left
    // blank.
    if (box->text().isEmpty())
        box->setText(QStringLiteral("0"));
    if (!AmountKeyPasses(KeyAscii))
        KeyAscii = 0;
}

void frmCorrection::Amount_Change(QLineEdit *box)
{
    // On too many decimal points the whole box is cleared, not just the extra point.
    if (!HasTooManyDecimals(box->text()))
        return;
    vx::MessageService::msgBox(QStringLiteral("Too many decimals points "), vx::MsgButtons::Ok,
                               vx::MsgIcon::Information, kTitle);
    box->clear();
}

NewAmounts frmCorrection::Amounts() const
{
    // Returns the raw text of the four tender boxes in the order cash, card, card 2, charge; the
    // tally functions parse it.
    return {txtCash->text(), txtCard1->text(), txtCard2->text(), txtCharge->text()};
}

void frmCorrection::SumTotal()
{
    txtTotal->setText(tally::SumTotal(Amounts()));
}

bool frmCorrection::CheckTotals()
{
    // The sum is recomputed before the comparison, so a stale total is never compared. The
    // comparison is made against lblTurnover's formatted text, which is the turnover as last
    // shown. An amount rejected with vx::RuntimeError, or a mismatch, disables Save and returns
    // false.
    bool match = false;
    try {
        SumTotal();
        match = TotalsMatch(txtTotal->text(), lblTurnover->text());
    } catch (const vx::RuntimeError &e) {
        DatabaseError(e);
        cmdSave->setEnabled(false);
        return false;
    }
    if (!match) {
        vx::MessageService::msgBox(
            QStringLiteral("The current turnover and the new total values do not match. Check your figures again."),
            vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, kTitle);
        cmdSave->setEnabled(false);
        return false;
    }
    cmdSave->setEnabled(true);
    cmdSave->setAppearance(255);
    return true;
}

void frmCorrection::cmdCalc_Click()
{
    CheckTotals();
}

bool frmCorrection::WriteToJournal(const CashierTotals &replaced)
{
    // Builds the lines from the cashier, the row that was replaced and the new amounts, and
    // returns JournalCorrection's result.
    return JournalCorrection(JournalLines(txtCashier->text(), replaced, Amounts()));
}

bool frmCorrection::AdjustTotals()
{
    // The cashier is taken from the box and the turnover from Current, which both come from the
    // same List1_Click.
    const QString cashier = txtCashier->text();
    SaveResult result;
    CashierTotals replaced;
    try {
        result = tally::AdjustTotals(Folder, cashier, Current.turnover, Amounts(), &replaced);
    } catch (const vx::db::Error &e) {
        DatabaseError(e);
        return false;
    } catch (const vx::RuntimeError &e) {
        DatabaseError(e);
        return false;
    }
    if (result == SaveResult::Saved) {
        // After the commit: the journal tells only of a change that was made.
        if (!WriteToJournal(replaced))
            vx::MessageService::msgBox(QStringLiteral("The totals were saved, but the journal lines could not be "
                                                      "written to JournalDetail.txt."),
                                       vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, kTitle);
        // A failure to write the journal is reported, but it still counts as saved because the
        // totals are already stored.
        return true;
    }
    // Any result other than Saved is treated as a changed turnover: Save is disabled until
    // Calculate matches again.
    cmdSave->setEnabled(false);
    vx::MessageService::msgBox(QStringLiteral("The turnover of %1 has changed since it was shown. Nothing was saved: "
                                              "check the new figures and save again.")
                                   .arg(cashier),
                               vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, kTitle);
    // Re-reading replaces Current and the labels, so the next Save compares against the new
    // turnover.
    List1_Click(cashier);
    return false;
}

void frmCorrection::ClearAll()
{
    // Resets the new-value boxes to 0 and clears the cashier name. The current-value labels and
    // Current are left as they were.
    for (QLineEdit *box : std::initializer_list<QLineEdit *>{txtTotal, txtCash, txtCard1, txtCard2, txtCharge})
        box->setText(QStringLiteral("0"));
    txtCashier->clear();
}

void frmCorrection::cmdSave_Click()
{
    // The steps run in order: a cashier must be chosen, the totals must match again because the
    // boxes may have changed since Calculate, and only then is the database written. The form is
    // cleared only after a successful save.
    if (txtCashier->text().isEmpty()) {
        vx::MessageService::msgBox(QStringLiteral("You must select a cashier first whose totals are to be adjusted."),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Information, kTitle);
        txtCashier->setFocus();
        return;
    }
    if (!CheckTotals())
        return;
    if (!AdjustTotals())
        return;
    ClearAll();
    vx::MessageService::msgBox(QStringLiteral("Complete.") + QString(23, QLatin1Char(' ')), vx::MsgButtons::Ok,
                               vx::MsgIcon::Information, kTitle);
}

void frmCorrection::cmdClose_Click()
{
    // This is the program's only main window, so under Qt's default quit-on-last-window-closed
    // behaviour closing it lets app.exec() return.
    close();
}

} // namespace tally
