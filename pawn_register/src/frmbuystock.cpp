/*
 * Runs the buy or loan entry window. The constructor lays out every control in twips, installs a
 * key preview on input controls and then calls Form_Load, which picks BUY or LOAN mode from
 * state.TransactionType. Items enter through cmdAdd_Click or the "+" key, both ending in
 * AddDetails, which works out the row texts and totals before touching the grid. m_itemAmounts and
 * m_fee mirror the item rows (grid row n is amounts index n - 1) and feed the summary totals, and
 * cmdDelete_Click removes a row from both. Each handler holds a vx::WindowLife::Handler and stops
 * once closeEvent has marked m_life closed.
 */
#include "frmbuystock.h"

#include "pawnrules.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QMdiSubWindow>
#include <vx/textfile.h>
#include <vx/settings.h>
#include <vx/clock.h>
#include <vx/colour.h>
#include <vx/messages.h>
#include <vx/shellwait.h>
#include <vx/runtimeerror.h>
#include <vx/twips.h>

namespace pawn {

namespace {

// Back colour shared by the window and, by default, by every caption made with caption().
constexpr std::uint32_t kWindowBack = 0xF5F5F5;
constexpr std::uint32_t kSummaryBack = 0xE0E0E0;
constexpr std::uint32_t kBuyBanner = 0xC0FFFF;
constexpr std::uint32_t kLoanBanner = 0xFFFF80;

// A caption is a disabled button that cannot take focus, so it cannot be clicked and Tab passes
// over it; back lets captions on the summary panel match that panel.
vx::Button *caption(QWidget *parent, const char *name, const QString &text, QRect twipsRect,
                    std::uint32_t back = kWindowBack)
{
    auto *b = new vx::Button(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(twipsRect);
    b->setEnabled(false);
    b->setBackColor(back);
    b->setForeColor(vx::colours::Black);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// maxLength defaults to 32767; the item, serial and amount boxes pass tighter limits.
vx::TextBox *box(QWidget *parent, const char *name, QRect twipsRect, int maxLength = 32767)
{
    auto *e = new vx::TextBox(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(twipsRect);
    e->setMaxLength(maxLength);
    return e;
}

vx::Button *button(QWidget *parent, const char *name, const QString &text, QRect twipsRect)
{
    auto *b = new vx::Button(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(twipsRect);
    b->setBackColor(vx::colours::White);
    return b;
}

// Hidden label that only stores a picked customer's details for the window.
QLabel *holder(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->hide();
    return l;
}

// An amount beyond the currency's range: the runtime's message; nothing is changed.
void ShowRuntimeError(const vx::RuntimeError &e)
{
    vx::MessageService::msgBox(QStringLiteral("Run-time error '%1':\r\n\r\n%2").arg(e.number()).arg(e.description()),
                               vx::MsgButtons::Ok, vx::MsgIcon::Critical);
}

// Eleven columns: column 0 has no header and no item text, since AddDetails writes an item's texts
// from column 1 on.
const QStringList kGridHeaders = {
    QString(),
    QStringLiteral("ITEM DESCRIPTION"),
    QStringLiteral("MAKE"),
    QStringLiteral("MODEL"),
    QStringLiteral("SERIAL NUMBER"),
    QStringLiteral("RELEASE DATE"),
    QStringLiteral("PURCHASE COST"),
    QStringLiteral("RETAIL VALUE"),
    QStringLiteral("QUANTITY"),
    QStringLiteral("PRICE"),
    QStringLiteral("INTEREST"),
};

} // namespace

frmBuyStock::frmBuyStock(PawnState &s, QWidget *parent) : QWidget(parent), state(s)
{
    setObjectName(QStringLiteral("frmBuyStock"));
    // Closing deletes the window, which is why handlers check m_life before touching controls.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(vx::twips(15765), vx::twips(8400));
    vx::setBackColour(this, kWindowBack);
    // Controls must exist before the loop below looks for them, and before Form_Load reads them.
    buildControls();
    // Key preview: the window sees every key of its input controls first. Containers get no
    // filter, so a key that a control passes on to its parent is not seen twice.
    for (QWidget *w : findChildren<QWidget *>()) {
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<vx::Button *>(w) || qobject_cast<vx::Grid *>(w))
            w->installEventFilter(this);
    }
    // Both amount boxes and the loan-days box get their own key checks, which run in the box after
    // the window's preview in eventFilter.
    txtPurchase->setKeyFilter([this](int &KeyAscii) { txtPurchase_KeyPress(KeyAscii); });
    txtRePurchase->setKeyFilter([this](int &KeyAscii) { txtRePurchase_KeyPress(KeyAscii); });
    txtLoandays->setKeyFilter([this](int &KeyAscii) { txtLoandays_KeyPress(KeyAscii); });
    Form_Load();
}

void frmBuyStock::buildControls()
{
    const int w = vx::twips(15765);
    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(0, 0, w, vx::twips(900));
    vx::setBackColour(Picture1, vx::colours::White);
    lblType = caption(Picture1, "lblType", QString(), vx::twipsRect(120, 120, 4200, 660));
    lblType->setFont(QFont(QStringLiteral("Calibri"), 18));
    cmdSave = button(Picture1, "cmdSave", QStringLiteral("Save"), vx::twipsRect(11520, 120, 1900, 660));
    cmdClose = button(Picture1, "cmdClose", QStringLiteral("Close"), vx::twipsRect(13620, 120, 1900, 660));

    lblCustomerCaption = caption(this, "lblCustomerCaption", QStringLiteral("Customer"), vx::twipsRect(240, 1100, 1800, 400));
    txtCustomer = box(this, "txtCustomer", vx::twipsRect(2100, 1100, 5400, 400));
    txtCustomer->setReadOnly(true);
    MyButton3 = button(this, "MyButton3", QStringLiteral("Search"), vx::twipsRect(7620, 1100, 1300, 400));
    lblBuyNumber = caption(this, "lblBuyNumber", QString(), vx::twipsRect(9060, 1100, 2100, 400));
    lblBuyNumber->setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));

    lblDateCaption = caption(this, "lblDateCaption", QStringLiteral("Date"), vx::twipsRect(240, 1620, 1800, 400));
    txtDate = box(this, "txtDate", vx::twipsRect(2100, 1620, 2400, 400));
    txtDate->setReadOnly(true);

    lblItemCaption = caption(this, "lblItemCaption", QStringLiteral("Item Description"), vx::twipsRect(240, 2140, 1800, 400));
    txtItem = box(this, "txtItem", vx::twipsRect(2100, 2140, 9060, 400), 250);
    lblMakeCaption = caption(this, "lblMakeCaption", QStringLiteral("Make"), vx::twipsRect(240, 2660, 1800, 400));
    txtMake = box(this, "txtMake", vx::twipsRect(2100, 2660, 3600, 400));
    lblModelCaption = caption(this, "lblModelCaption", QStringLiteral("Model"), vx::twipsRect(5880, 2660, 1500, 400));
    txtModel = box(this, "txtModel", vx::twipsRect(7440, 2660, 3720, 400));
    lblSerialCaption = caption(this, "lblSerialCaption", QStringLiteral("Serial Number"), vx::twipsRect(240, 3180, 1800, 400));
    txtSerial = box(this, "txtSerial", vx::twipsRect(2100, 3180, 9060, 400), 100);
    lblPurchaseCaption = caption(this, "lblPurchaseCaption", QStringLiteral("Purchase Cost"), vx::twipsRect(240, 3700, 1800, 400));
    txtPurchase = box(this, "txtPurchase", vx::twipsRect(2100, 3700, 1800, 400), 20);
    lblLoandaysCaption = caption(this, "lblLoandaysCaption", QStringLiteral("Loan days"), vx::twipsRect(4080, 3700, 1500, 400));
    txtLoandays = box(this, "txtLoandays", vx::twipsRect(5640, 3700, 800, 400), 3);
    // Default loan term; Form_Load derives the first repurchase date from it.
    txtLoandays->setText(QStringLiteral("30"));
    lblRePurchaseCaption = caption(this, "lblRePurchaseCaption", QStringLiteral("Re-Purchase Cost"), vx::twipsRect(240, 4220, 1800, 400));
    txtRePurchase = box(this, "txtRePurchase", vx::twipsRect(2100, 4220, 1800, 400), 20);
    cmdAdd = button(this, "cmdAdd", QStringLiteral("Add New"), vx::twipsRect(8400, 4220, 1320, 400));
    cmdDelete = button(this, "cmdDelete", QStringLiteral("Remove"), vx::twipsRect(9840, 4220, 1320, 400));

    Grid1 = new vx::Grid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setGeometry(vx::twipsRect(240, 4760, 11190, 2280));

    lblCommentCaption = caption(this, "lblCommentCaption", QStringLiteral("Comment"), vx::twipsRect(240, 7200, 1800, 400));
    txtComment = box(this, "txtComment", vx::twipsRect(2100, 7200, 9060, 400), 250);

    Picture2 = new QWidget(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setGeometry(vx::twipsRect(11580, 1100, 3990, 5940));
    vx::setBackColour(Picture2, kSummaryBack);
    lblSummary = new QLabel(QStringLiteral("SUMMARY"), Picture2);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setGeometry(vx::twipsRect(200, 160, 3700, 420));
    lblSummary->setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));
    vx::setTextColour(lblSummary, 0x000080);
    // Each entry names a caption, a box and the member that receives the box.
    const struct { const char *label; const char *name; QString text; vx::TextBox **target; } summary[] = {
        {"lblTotalCostCaption", "txtTotalCost", QStringLiteral("Total Purchase Cost"), &txtTotalCost},
        {"lblFeesCaption", "txtFees", QStringLiteral("Fees / Cost / Storage"), &txtFees},
        {"lblTotalRePurchCaption", "txtTotalRePurchCost", QStringLiteral("Total re Purchase Cost"), &txtTotalRePurchCost},
        {"lblRepurchDateCaption", "txtRepurchDate", QStringLiteral("Repurchase Date"), &txtRepurchDate},
    };
    // Captions and boxes are spaced 1250 twips apart: for i = 2 the caption is at y = 3300 and the
    // box at y = 3700.
    for (int i = 0; i < 4; ++i) {
        caption(Picture2, summary[i].label, summary[i].text, vx::twipsRect(150, 800 + i * 1250, 3690, 380), kSummaryBack);
        vx::TextBox *e = box(Picture2, summary[i].name, vx::twipsRect(150, 1200 + i * 1250, 3690, 420));
        // Totals can't be edited; the palette keeps disabled text black so they stay readable.
        e->setEnabled(false);
        e->setAlignment(Qt::AlignRight);
        QPalette pal = e->palette();
        pal.setColor(QPalette::Disabled, QPalette::Text, vx::vbColor(vx::colours::Black));
        e->setPalette(pal);
        *summary[i].target = e;
    }

    lblCustID = holder(this, "lblCustID");
    lblAddress = holder(this, "lblAddress");
    lblPassport = holder(this, "lblPassport");
    lblTel = holder(this, "lblTel");
    // Kept hidden but still read: AddDetails passes txtReleaseDate's text into the row texts.
    txtReleaseDate = box(this, "txtReleaseDate", vx::twipsRect(0, 0, 1200, 400));
    txtReleaseDate->hide();
    txtRetail = box(this, "txtRetail", vx::twipsRect(0, 0, 1200, 400));
    txtRetail->hide();

    // Tab runs through the entry boxes in screen order, item to re-purchase cost.
    setTabOrder(txtItem, txtMake);
    setTabOrder(txtMake, txtModel);
    setTabOrder(txtModel, txtSerial);
    setTabOrder(txtSerial, txtPurchase);
    setTabOrder(txtPurchase, txtLoandays);
    setTabOrder(txtLoandays, txtRePurchase);

    connect(MyButton3, &vx::Button::Click, this, &frmBuyStock::MyButton3_Click);
    connect(cmdAdd, &vx::Button::Click, this, &frmBuyStock::cmdAdd_Click);
    connect(cmdDelete, &vx::Button::Click, this, &frmBuyStock::cmdDelete_Click);
    connect(cmdClose, &vx::Button::Click, this, &frmBuyStock::cmdClose_Click);
    connect(cmdSave, &vx::Button::Click, this, &frmBuyStock::cmdSave_Click);
}

void frmBuyStock::Form_Load()
{
    // Only the exact text "BUY" selects buy mode; any other value shows the loan layout.
    const bool buy = state.TransactionType == QLatin1String("BUY");
    lblType->setCaption(buy ? QStringLiteral("BUY") : QStringLiteral("LOAN"));
    lblType->setBackColor(buy ? kBuyBanner : kLoanBanner);
    setWindowTitle(buy ? QStringLiteral("Buy Stock") : QStringLiteral("Loan"));
    // Loan days, re-purchase cost and the summary panel exist only for loans.
    for (QWidget *w : {static_cast<QWidget *>(lblLoandaysCaption), static_cast<QWidget *>(lblRePurchaseCaption),
                       static_cast<QWidget *>(txtLoandays), static_cast<QWidget *>(txtRePurchase), Picture2})
        w->setVisible(!buy);

    cmdSave->setFocusColor(vx::backColour(Picture1));
    cmdClose->setFocusColor(vx::backColour(Picture1));

    const QDate today = vx::Clock::today();
    txtDate->setText(EntryDateText(today));
    // With the default "30" loan days, the repurchase date is worked out from today and that text.
    txtRepurchDate->setText(EntryDateText(RepurchaseDateFor(today, txtLoandays->text())));
    txtFees->setText(ConfiguredFee(state.AppDir));

    Grid1->setCols(int(kGridHeaders.size()));
    Grid1->setRows(1);
    Grid1->setDefaultRowHeight(25);
    for (int c = 0; c < kGridHeaders.size(); ++c)
        Grid1->setCellText(0, c, kGridHeaders[c]);
    // One width per header; a width of 0 hides the column, and the interest column shows only for
    // loans.
    const int widths[] = {0, 250, 0, 0, 0, 0, 0, 0, 175, 175, buy ? 0 : 140};
    for (int c = 0; c < kGridHeaders.size(); ++c)
        Grid1->setColumnWidthUnits(c, widths[c]);
}

void frmBuyStock::MyButton3_Click()
{
    // The wait serves window events: this window may be closed, saved or deleted before the
    // accounts program ends. Only the guard is looked at afterwards.
    const vx::WindowLife::Handler running(m_life);
    if (m_life.isClosed())
        return;
    // A customer left by an earlier run (from the main menu) is never taken: only one that
    // the accounts program picks now sets CONTINUE again.
    ClearPickedCustomer();
    const bool ran = vx::ShellAndWait(AccountsProgramCommand(state.AppDir), vx::process::WindowStyle::NormalFocus);
    if (!ran || m_life.isClosed()) {
        // Nor the one picked for a window that is gone.
        ClearPickedCustomer();
        return;
    }
    // Nothing is changed when the accounts program ends without a pick.
    const PickedCustomer c = TakePickedCustomer();
    if (!c.picked)
        return;
    // Only the name is visible; ID, address, passport and telephone go into the hidden holders.
    lblCustID->setText(c.CustID);
    txtCustomer->setText(c.CustName);
    lblAddress->setText(c.Address);
    lblPassport->setText(c.IDPassport);
    lblTel->setText(c.Tel);
}

bool frmBuyStock::VerifyBox()
{
    // An empty item or purchase cost quietly adds nothing, with no message.
    if (txtItem->text().isEmpty() || txtPurchase->text().isEmpty())
        return false;
    // The grid's row count includes the header row, so MaxItemsPerTicket items make it full.
    if (Grid1->rows() >= MaxItemsPerTicket + 1) {
        vx::MessageService::msgBox(
            QStringLiteral("Start another transactions. A maximum of 3 items per transaction can be recorded."),
            vx::MsgButtons::Ok, vx::MsgIcon::Information);
        return false;
    }
    // The loan days are normalised here so that cmdAdd_Click works out the repurchase date from
    // the checked value.
    txtLoandays->setText(CheckedLoanDays(txtLoandays->text()));
    return true;
}

void frmBuyStock::cmdAdd_Click()
{
    const vx::WindowLife::Handler running(m_life);
    if (m_life.isClosed())
        return;
    if (!VerifyBox())
        return;
    // Recomputed from the loan days as checked by VerifyBox, so the summary matches the item being
    // added.
    txtRepurchDate->setText(EntryDateText(RepurchaseDateFor(vx::Clock::today(), txtLoandays->text())));
    AddDetails();
}

void frmBuyStock::AddDetails()
{
    const vx::WindowLife::Handler running(m_life);
    if (m_life.isClosed())
        return;
    // The row and the totals are worked out first: an amount beyond the currency's range
    // adds nothing and keeps what was typed.
    QStringList texts;
    Totals t;
    // Copies are changed and only stored back after every calculation has succeeded.
    QList<ItemAmounts> amounts = m_itemAmounts;
    vx::Currency fee = m_fee;
    try {
        texts = ItemRowTexts({txtItem->text(), txtMake->text(), txtModel->text(), txtSerial->text(),
                              txtReleaseDate->text(), txtPurchase->text(), txtRePurchase->text()});
        // With only the header row the ticket starts over: old amounts are dropped and the fee is
        // read again, so the first item fixes the fee for the ticket.
        if (Grid1->rows() <= 1) {
            amounts.clear();
            fee = vx::Currency::fromText(txtFees->text());
        }
        amounts.append(ItemAmountsOf(txtPurchase->text(), txtRePurchase->text()));
        t = TotalsOf(amounts, fee);
    } catch (const vx::RuntimeError &e) {
        ShowRuntimeError(e);
        return;
    }
    // Redraw stays off while the row is added and filled, so the grid is drawn once.
    Grid1->setAutoRedraw(false);
    // The old row count is the index of the new last row, e.g. 2 rows (header and one item) puts
    // the new item at row 2.
    const int row = Grid1->rows();
    Grid1->setRows(row + 1);
    for (int c = 0; c < texts.size(); ++c)
        Grid1->setCellText(row, c + 1, texts[c]);
    m_itemAmounts = amounts;
    m_fee = fee;
    txtTotalCost->setText(t.TotalCost);
    txtTotalRePurchCost->setText(t.TotalRePurchCost);

    // Only the item's own boxes are cleared; customer, loan days and comment carry over to the
    // next item.
    for (vx::TextBox *e : {txtItem, txtMake, txtModel, txtSerial, txtPurchase, txtRePurchase})
        e->clear();
    txtItem->setFocus();
    Grid1->setAutoRedraw(true);
}

void frmBuyStock::Form_KeyPress(int &KeyAscii)
{
    const vx::WindowLife::Handler running(m_life);
    if (m_life.isClosed())
        return;
    // KeyAscii is never changed here, so eventFilter lets the "+" through to the focused control.
    if (KeyAscii != '+')
        return;
    // The ticket has room for three items: "+" adds no fourth one.
    if (itemCount() >= MaxItemsPerTicket) {
        vx::MessageService::msgBox(
            QStringLiteral("Start another transactions. A maximum of 3 items per transaction can be recorded."),
            vx::MsgButtons::Ok, vx::MsgIcon::Information);
        return;
    }
    AddDetails();
}

void frmBuyStock::txtPurchase_KeyPress(int &KeyAscii)
{
    // Both amount boxes use AmountKeyAllowed, so they accept the same keys.
    if (!AmountKeyAllowed(KeyAscii))
        KeyAscii = 0;
}

void frmBuyStock::txtRePurchase_KeyPress(int &KeyAscii)
{
    if (!AmountKeyAllowed(KeyAscii))
        KeyAscii = 0;
}

void frmBuyStock::txtLoandays_KeyPress(int &KeyAscii)
{
    // The loan-days box has its own key rule and a three-character limit.
    if (!DayKeyAllowed(KeyAscii))
        KeyAscii = 0;
}

bool frmBuyStock::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are previewed; every other event goes to the base handler.
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const QString text = ke->text();
        // Tab moves the focus and Delete edits; neither is a typed character.
        const bool typed = !text.isEmpty() && ke->key() != Qt::Key_Tab && ke->key() != Qt::Key_Backtab
            && ke->key() != Qt::Key_Delete;
        if (typed) {
            // The key as its ANSI code: a character outside Windows-1252 reads as "?". The
            // focused box's own filter runs after this preview, in the box.
            int key = static_cast<unsigned char>(vx::text::encode1252(text.left(1)).at(0));
            Form_KeyPress(key);
            // The key is swallowed only when the preview set it to 0; otherwise the control
            // receives it.
            return key == 0;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmBuyStock::cmdDelete_Click()
{
    const vx::WindowLife::Handler running(m_life);
    if (m_life.isClosed())
        return;
    // Row 0 is the header, so rows below 1 or past the end delete nothing.
    const int row = Grid1->activeRow();
    if (row < 1 || row >= Grid1->rows())
        return;   // the header row stays
    // The row's purchase cost and re-purchase leave the totals with it.
    QList<ItemAmounts> amounts = m_itemAmounts;
    // Grid row n holds amounts index n - 1; the size check covers a row with no stored amounts.
    if (row - 1 < amounts.size())
        amounts.removeAt(row - 1);
    Totals t;
    try {
        // Totals are worked out before the row goes, so a failure leaves grid and totals as they
        // were.
        t = TotalsOf(amounts, m_fee);
    } catch (const vx::RuntimeError &e) {
        ShowRuntimeError(e);
        return;
    }
    m_itemAmounts = amounts;
    Grid1->setAutoRedraw(false);
    Grid1->removeRow(row);
    // The cursor stays at the same index, or moves to the new last row: deleting row 3 of 4 leaves
    // 3 rows and selects row 2.
    Grid1->setActiveCell(std::min(row, Grid1->rows() - 1), Grid1->activeCol());
    txtTotalCost->setText(t.TotalCost);
    txtTotalRePurchCost->setText(t.TotalRePurchCost);
    Grid1->setAutoRedraw(true);
}

void frmBuyStock::cmdClose_Click()
{
    // Closing goes through Unload so the MDI frame, when there is one, closes too.
    Unload();
}

void frmBuyStock::closeEvent(QCloseEvent *event)
{
    // The base handler runs first; a refused close clears nothing.
    QWidget::closeEvent(event);
    if (!event->isAccepted())
        return;
    // The shared pointer is cleared only if it still names this window, so a newer window stays
    // registered.
    if (state.BuyStockWindow == this)
        state.BuyStockWindow = nullptr;
    // Tells every running handler, including one waiting on the accounts program, that the window
    // is gone.
    m_life.closed();
}

void frmBuyStock::Unload()
{
    // Inside an MDI area the subwindow is closed, which in turn closes this widget.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

} // namespace pawn
