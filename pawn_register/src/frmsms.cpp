/*
 * Sends one text message through an HTTP gateway. SmsTextBox keeps CR LF breaks in its text and
 * counts each break as two characters against MaxLength, both for typing and for pasting. frmSMS
 * takes the number and the message, builds a request URL from the gateway settings with its own
 * form encoding, and judges success by a word in the reply. URLEncode fills the safe-character
 * table on first use and reuses it afterwards.
 */
#include "frmsms.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <limits>
#include <vx/colour.h>
#include <vx/dbconnect.h>
#include <vx/inet.h>
#include <vx/messages.h>
#include <vx/settings.h>
#include <vx/textfile.h>
#include <vx/twips.h>

namespace pawn {

// ---- SmsTextBox ----

SmsTextBox::SmsTextBox(QWidget *parent) : QPlainTextEdit(parent) {}

QString SmsTextBox::text() const
{
    // The editor stores breaks as LF, but callers see CR LF, so "abc" and "def" on two lines read
    // as 8 characters.
    QString t = toPlainText();
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

void SmsTextBox::setText(const QString &text)
{
    QString t = text;
    // CR LF is replaced before a lone CR, so a CR LF pair becomes one break, not two.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(t);
}

int SmsTextBox::room() const
{
    if (MaxLength <= 0)
        return std::numeric_limits<int>::max();
    // Typing replaces the selection, so the selected characters are given back: with MaxLength
    // 160, a text of 150 characters and 6 of them selected leaves 16.
    QString selected = textCursor().selectedText();
    // A selected paragraph break stands for CR LF.
    const int selectedLength = int(selected.size()) + int(selected.count(QChar::ParagraphSeparator));
    return MaxLength - (int(text().size()) - selectedLength);
}

void SmsTextBox::keyPressEvent(QKeyEvent *e)
{
    const bool isBreak = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Enter adds a CR LF, so it needs two characters of room; any other key needs as many as it
    // types.
    const int adds = isBreak ? 2 : int(e->text().size());
    // Keys without printable text, such as arrows and Backspace, always pass, so the text can
    // still be edited when it is full.
    const bool typing = isBreak || (!e->text().isEmpty() && e->text().at(0).isPrint());
    if (typing && adds > room())
        return;
    QPlainTextEdit::keyPressEvent(e);
}

void SmsTextBox::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText())
        return;
    QString t = source->text();
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Pasted text is cut to the room that is left, counting each break as two: with room 5, "ab",
    // a break and "cd" keeps "ab", the break and "c" (2 + 2 + 1).
    const int limit = room();
    QString kept;
    int length = 0;
    for (const QChar c : t) {
        const int size = c == QLatin1Char('\n') ? 2 : 1;
        if (length + size > limit)
            break;
        kept += c;
        length += size;
    }
    insertPlainText(kept);
}

// ---- SmsGateway ----

SmsGateway SmsGateway::fromSettings()
{
    const QString app = QStringLiteral("VELTRIX"), section = QStringLiteral("SMS");
    SmsGateway g;
    g.Base = vx::GetSetting(app, section, QStringLiteral("GATEWAY"), QStringLiteral("https://sms.veltrix.example"));
    g.UserName = vx::GetSetting(app, section, QStringLiteral("USERNAME"), QStringLiteral("veltrix"));
    g.Password = vx::GetSetting(app, section, QStringLiteral("PASSWORD"), vx::DatabasePassword());
    return g;
}

// ---- frmSMS ----

namespace {

constexpr std::uint32_t kBack = 0xF5F5F5;

// A disabled button with no focus serves as a coloured caption that cannot be clicked.
vx::Button *caption(QWidget *parent, const char *name, const QString &text, QRect rect,
                    std::uint32_t back = kBack, std::uint32_t fore = vx::colours::Black)
{
    auto *b = new vx::Button(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(rect);
    b->setEnabled(false);
    b->setBackColor(back);
    b->setForeColor(fore);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

vx::Button *button(QWidget *parent, const char *name, const QString &text, QRect rect)
{
    auto *b = new vx::Button(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(rect);
    b->setFont(QFont(QStringLiteral("Arial"), 10, QFont::Bold));
    return b;
}

} // namespace

frmSMS::frmSMS(PawnState &s, QWidget *parent) : QDialog(parent), state(s)
{
    setObjectName(QStringLiteral("frmSMS"));
    setWindowTitle(QStringLiteral("Send SMS"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(vx::twips(7935), vx::twips(4680));
    vx::setBackColour(this, kBack);

    lblCellNumber = caption(this, "lblCellNumber", QStringLiteral("Customer's Cell Number"),
                            vx::twipsRect(240, 240, 2775, 405));
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setAlignment(Qt::AlignCenter);
    Text2->setGeometry(vx::twipsRect(3120, 240, 2775, 405));

    lblMessage = caption(this, "lblMessage", QStringLiteral("Message"), vx::twipsRect(240, 840, 2775, 405));
    Text1 = new SmsTextBox(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->MaxLength = 160;
    Text1->setFont(QFont(QStringLiteral("Arial"), 9));
    Text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setGeometry(vx::twipsRect(240, 1320, 7455, 1575));

    lblMessageLength = caption(this, "lblMessageLength", QStringLiteral("Message Length"),
                               vx::twipsRect(240, 3000, 1815, 405));
    lblLength = caption(this, "lblLength", QStringLiteral("0"), vx::twipsRect(2160, 3000, 855, 405),
                        vx::colours::White);
    lblSuccess = caption(this, "lblSuccess", QStringLiteral("Message Sent"), vx::twipsRect(3120, 3000, 4575, 405),
                         vx::colours::Green);
    lblFail = caption(this, "lblFail", QStringLiteral("Message NOT Sent"), vx::twipsRect(3120, 3000, 4575, 405),
                      vx::colours::Red, vx::colours::White);
    lblSuccess->setVisible(false);
    lblFail->setVisible(false);

    cmdSend = button(this, "cmdSend", QStringLiteral("Send the SMS"), vx::twipsRect(240, 3600, 3600, 615));
    cmdClose = button(this, "cmdClose", QStringLiteral("Close"), vx::twipsRect(4095, 3600, 3600, 615));

    connect(Text1, &QPlainTextEdit::textChanged, this, &frmSMS::Text1_Change);
    connect(cmdSend, &vx::Button::Click, this, &frmSMS::cmdSend_Click);
    connect(cmdClose, &vx::Button::Click, this, &frmSMS::cmdClose_Click);

    // Centred within the available area of the primary screen, which leaves out task bars.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Form_Load();
}

void frmSMS::Form_Load()
{
    Text1->setText(QString());
}

void frmSMS::Text1_Change()
{
    // The shown length counts each line break as two characters, matching the limit in SmsTextBox.
    lblLength->setCaption(QString::number(Text1->text().size()));
}

void frmSMS::cmdSend_Click()
{
    // Both result captions are hidden first, so an earlier result does not stay visible when this
    // send is refused or fails.
    lblSuccess->setVisible(false);
    lblFail->setVisible(false);
    // Only an empty number is refused; its format is left to the gateway.
    if (Text2->text().isEmpty()) {
        vx::MessageService::msgBox(QStringLiteral("There is no cell number to send the SMS to."), vx::MsgButtons::Ok,
                                   vx::MsgIcon::Information, QStringLiteral("SMS"));
        return;
    }
    SendSms();
}

void frmSMS::cmdClose_Click()
{
    close();
}

bool frmSMS::SendSms()
{
    const QString number = Text2->text();
    QString message = Text1->text();
    // Only spaces are trimmed from both ends; tabs and line breaks at the ends are sent.
    qsizetype first = 0, last = message.size();
    while (first < last && message.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && message.at(last - 1) == QLatin1Char(' '))
        --last;
    message = message.mid(first, last - first);

    // The window keeps serving events while it waits: no second send meanwhile.
    cmdSend->setEnabled(false);
    cmdClose->setEnabled(false);
    // The settings are read again on every send, so changed gateway settings take effect without
    // reopening the window.
    const vx::InetReply reply = vx::OpenURL(GatewayRequest(SmsGateway::fromSettings(), message, number), TimeoutMs,
                                                MaxReplyBytes);
    cmdSend->setEnabled(true);
    cmdClose->setEnabled(true);

    // Success is any reply containing "create" in any letter case; any other reply, including an
    // empty one, is a failure.
    const bool sent = reply.text.toLower().contains(QStringLiteral("create"));
    (sent ? lblSuccess : lblFail)->setVisible(true);
    return sent;
}

QString frmSMS::GatewayRequest(const SmsGateway &gateway, const QString &message, const QString &number)
{
    // Trailing slashes are removed so the page name follows the host with exactly one slash. Every
    // value goes through URLEncode, so an "&" in the message becomes %26 and cannot split the
    // query.
    QString base = gateway.Base;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/postmsg2.aspx?") + QStringLiteral("username=") + URLEncode(gateway.UserName)
        + QStringLiteral("&password=") + URLEncode(gateway.Password) + QStringLiteral("&message=")
        + URLEncode(message) + QStringLiteral("&originator=") + URLEncode(QLatin1String(Originator))
        + QStringLiteral("&mobile=") + URLEncode(number);
}

void frmSMS::SetSafeChars()
{
    // The table is built once per window and reused by each later URLEncode call.
    if (m_safeCharsSet)
        return;
    for (int code = 0; code < 256; ++code)
        m_safeChars[code] = (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
    m_safeCharsSet = true;
}

QString frmSMS::URLEncode(const QString &text)
{
    SetSafeChars();
    QString encoded;
    // The text is converted to Windows-1252 bytes first, so each byte, not each character, is
    // encoded: "é" becomes %E9.
    for (const char byte : vx::text::encode1252(text)) {
        const auto code = static_cast<unsigned char>(byte);
        // A space becomes "+", as in form encoding; a literal "+" is not in the safe table and
        // goes as %2B.
        if (code == ' ')
            encoded += QLatin1Char('+');
        else if (m_safeChars[code])
            encoded += QLatin1Char(char(code));
        else
            encoded += QStringLiteral("%%1").arg(code, 2, 16, QLatin1Char('0')).toUpper();
    }
    return encoded;
}

} // namespace pawn
