#include "frmmain.h"

#include "payrequest.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <vx/failpoint.h>
#include <vx/formkit.h>
#include <vx/button.h>
#include <vx/colour.h>
#include <vx/messages.h>
#include <vx/settings.h>
#include <vx/twips.h>

namespace bridge {

namespace {
const QString kApp = QStringLiteral("VELTRIX");
const QString kSection = QStringLiteral("CARDPAYMENT");
} // namespace

frmMain::frmMain(const QString &folder, ClientFactory makeClient, QWidget *parent)
    : QWidget(parent), Folder(folder), MakeClient(std::move(makeClient))
{
    if (!MakeClient)
        MakeClient = [this] { return std::make_unique<HttpCardPaymentClient>(Details.WaitSeconds * 1000); };
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Credit Card Payment"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setAutoFillBackground(true);
    vx::setBackColour(this, vx::colours::White);
    setFixedSize(vx::twips(9210), vx::twips(4125));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Panel = new QWidget(this);
    Panel->setAutoFillBackground(true);
    vx::setBackColour(Panel, vx::colours::White);
    Panel->setGeometry(vx::twipsRect(240, 240, 8700, 2400));
    Label6 = new QLabel(Panel);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setFont(vx::pointFont(QStringLiteral("Arial"), 20.25));
    Label6->setAlignment(Qt::AlignCenter);
    Label6->setWordWrap(true);
    Label6->setGeometry(vx::twipsRect(0, 120, 8700, 1200));
    lblInfo = new QLabel(Panel);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setFont(QFont(QStringLiteral("Arial"), 12));
    lblInfo->setAlignment(Qt::AlignCenter);
    lblInfo->setWordWrap(true);
    lblInfo->setGeometry(vx::twipsRect(0, 1400, 8700, 900));
    lblInfo->hide();
    cmdAccept = new vx::Button(QStringLiteral("Click to Continue"), this);
    cmdAccept->setObjectName(QStringLiteral("cmdAccept"));
    cmdAccept->setFont(QFont(QStringLiteral("Arial"), 12));
    cmdAccept->setGeometry(vx::twipsRect(3105, 2880, 3000, 735));
    cmdAccept->hide();
    connect(cmdAccept, &vx::Button::Click, this, &frmMain::cmdAccept_Click);
}

void frmMain::Form_Load()
{
    // Until an approval says otherwise, the POS must not take the sale as paid: whatever an
    // earlier run left, and however this one ends. A store that cannot take it gets no
    // payment either.
    if (!vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("DECLINE"))) {
        vx::MessageService::msgBox(QStringLiteral("The payment outcome cannot be written to the settings store %1. "
                                                  "No payment was made.")
                                       .arg(vx::SettingsStore::defaultPath()),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
        WaitForClick();
        return;
    }
    if (KeepRequestRequired) {
        // The run before sent this very request and ended without writing its outcome: the
        // card may have been charged, so it is not sent again. Forgotten now that DECLINE is
        // written, so the next start pays.
        const std::optional<KeptPayment> earlier = KeptRequest();
        const bool unfinished = earlier && earlier->Sent && earlier->Request == CurrentRequest();
        const vx::files::Status forgotten = ForgetKeptRequest();
        if (unfinished) {
            ShowDecline(UnfinishedText());
            if (!forgotten)
                vx::MessageService::msgBox(QStringLiteral("The mark of the earlier attempt cannot be cleared in %1, "
                                                          "as %2: the next start for this payment is declined too.")
                                               .arg(KeptRequestPath(), forgotten.text()),
                                           vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
            WaitForClick();
            return;
        }
    }
    if (!GetDetails())
        return;
    // Marked sent before the request goes out: a run that ends before its outcome is written
    // leaves the mark, and the next start for this request does not charge again. A second
    // start tells a new sale from this one by the kept request too.
    if (const QString failure = KeepRequest(Request(), true); !failure.isEmpty() && KeepRequestRequired) {
        vx::MessageService::msgBox(QStringLiteral("The payment request cannot be kept in %1, as %2. No payment was "
                                                  "made.")
                                       .arg(KeptRequestPath(), failure),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
        WaitForClick();
        return;
    }
    vx::failpoint("paybridge.marked-sent");
    MakePayment();
}

QString frmMain::UnfinishedText()
{
    return QStringLiteral("The earlier attempt at this payment ended without an outcome, so it was not sent again. "
                          "The card may have been charged: check the terminal before charging it again.");
}

bool frmMain::GetDetails()
{
    const QString failure = bridge::GetDetails(Folder, Details, [this] {
        Label6->setText(QStringLiteral("Please look at the Pin pad for instructions"));
    });
    if (!failure.isEmpty()) {
        vx::MessageService::msgBox(failure, vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, DetailsTitle);
        // Nothing was attempted; the user still needs a way out of the window.
        WaitForClick();
        return false;
    }
    show();
    QApplication::processEvents();
    return true;
}

void frmMain::MakePayment()
{
    std::unique_ptr<CardPaymentClient> client = MakeClient();
    const bool approved = client->ProcessPayment(Details.SiteUrl, Details.SiteId, *WholeNumber(Details.Terminal),
                                                 Details.Cents, 0, *WholeNumber(Details.CashierId), Details.Reference,
                                                 QString());
    // Ended while the card service had the request: no outcome came back. DECLINE stands
    // and the mark stays.
    if (ClosedByUser) {
        Unload();
        return;
    }
    // A second start for another sale has told the POS that sale is not paid: this outcome is
    // no longer the POS's to read.
    bool replaced = CurrentRequest() != Request();
    // With the outcome written, the request is kept unmarked: a second start for it still
    // leaves the outcome alone, and the next start pays.
    const auto clearMark = [this] { KeepRequest(Request(), false); };
    if (approved) {
        // The outcome is the POS's before anything else can go wrong (the slip may hang).
        bool recorded =
            !replaced && vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("SUCCESS"));
        // Replaced while it was written: the "SUCCESS" would stand for the new sale.
        if (recorded && CurrentRequest() != Request()) {
            vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("DECLINE"));
            replaced = true;
            recorded = false;
        }
        if (recorded)
            clearMark();
        vx::setBackColour(this, 0xC0FFC0);
        Label6->setText(QStringLiteral("Succesful"));
        cmdAccept->hide();
        if (replaced)
            vx::MessageService::msgBox(
                QStringLiteral("The payment was approved, but the POS has asked for another payment since, so the "
                               "approval was not written to the settings store %1. Tell the POS that the card was "
                               "charged: do not charge it again.")
                    .arg(vx::SettingsStore::defaultPath()),
                vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
        else if (!recorded)
            vx::MessageService::msgBox(
                QStringLiteral("The payment was approved, but the approval could not be written to the settings "
                               "store %1. Tell the POS that the card was charged: do not charge it again.")
                    .arg(vx::SettingsStore::defaultPath()),
                vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
        QApplication::processEvents();
        // The window answers while the slip prints; closed meanwhile, the program ends and
        // the slip is left to the printer.
        if (!client->PrintSlip(Details.PrinterName) && !ClosedByUser)
            vx::MessageService::msgBox(QStringLiteral("The payment was approved, but the card slip could not be "
                                                      "printed on %1.")
                                           .arg(Details.PrinterName),
                                       vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
        Unload();
        return;
    }
    if (!replaced && vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("DECLINE")))
        clearMark();
    ShowDecline(client->ResponseText());
    WaitForClick();
}

void frmMain::ShowDecline(const QString &reason)
{
    Label6->setText(QStringLiteral("Declined"));
    vx::setBackColour(this, 0xC0C0FF);
    lblInfo->setText(reason);
    lblInfo->show();
}

PaymentRequest frmMain::Request() const
{
    return {Details.Terminal, Details.CashierId, Details.Reference, Details.AmountText};
}

void frmMain::WaitForClick()
{
    cmdAccept->show();
    WaitingForClick = true;
    // Run headless, nobody is there to click.
    if (vx::MessageService::unattended())
        Unload();
}

void frmMain::cmdAccept_Click()
{
    Unload();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    if (!Ended)
        ClosedByUser = true;
    QWidget::closeEvent(event);
    emit Unloaded();
}

void frmMain::Unload()
{
    WaitingForClick = false;
    Ended = true;
    close();
}

} // namespace bridge
