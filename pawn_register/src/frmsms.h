#pragma once
// The SMS window: sends one text message to a customer's cell number through the HTTP SMS
// gateway. The gateway's address, account and password are settings (VELTRIX / SMS /
// GATEWAY, USERNAME, PASSWORD); the password defaults to the shared database password and
// is never logged or shown.
#include "pawnstate.h"

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <array>
#include <vx/button.h>

namespace pawn {

// A multi-line text box with the Windows text box's CR LF line breaks and a limit on typed
// characters (text set by the program is not limited).
class SmsTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit SmsTextBox(QWidget *parent = nullptr);
    int MaxLength = 0;   // 0: no limit
    QString text() const;                 // line breaks as CR LF
    void setText(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    int room() const;   // characters that may still be typed
};

// The gateway's settings.
struct SmsGateway {
    QString Base;       // scheme and host, e.g. "https://sms.veltrix.example"
    QString UserName;
    QString Password;
    static SmsGateway fromSettings();
};

class frmSMS : public QDialog {
    Q_OBJECT
public:
    explicit frmSMS(PawnState &s, QWidget *parent = nullptr);

    PawnState &state;

    vx::Button *lblCellNumber = nullptr;   // "Customer's Cell Number"
    QLineEdit *Text2 = nullptr;            // the cell number
    vx::Button *lblMessage = nullptr;      // "Message"
    SmsTextBox *Text1 = nullptr;           // the message
    vx::Button *lblMessageLength = nullptr;// "Message Length"
    vx::Button *lblLength = nullptr;       // the message's length
    vx::Button *cmdSend = nullptr;
    vx::Button *cmdClose = nullptr;
    vx::Button *lblSuccess = nullptr;      // "Message Sent"
    vx::Button *lblFail = nullptr;         // "Message NOT Sent"

    void Form_Load();
    void Text1_Change();
    void cmdSend_Click();
    void cmdClose_Click();

    // Sends Text1 to Text2; true when the gateway's reply reports success.
    bool SendSms();
    // The gateway request for a message and a number (holds the password: never log it).
    QString GatewayRequest(const SmsGateway &gateway, const QString &message, const QString &number);
    // Blank as "+", letters and digits as they are, every other ANSI code as %XX.
    QString URLEncode(const QString &text);
    void SetSafeChars();

    static constexpr int TimeoutMs = 30000;
    // A gateway's answer above this size is a failed send.
    static constexpr qint64 MaxReplyBytes = 1024 * 1024;
    static constexpr const char *Originator = "VELTRIX";

private:
    std::array<bool, 256> m_safeChars{};
    bool m_safeCharsSet = false;
};

} // namespace pawn
