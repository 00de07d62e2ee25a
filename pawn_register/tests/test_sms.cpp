// The SMS window: message encoding and the gateway request against a loopback HTTP server.
#include <QtTest>

#include "frmsms.h"

#include <QUrlQuery>
#include <vx/closedport.h>
#include <vx/colour.h>
#include <vx/httpservice.h>
#include <vx/messages.h>
#include <vx/screenshot.h>
#include <vx/settings.h>
#include <vx/testfolder.h>

using namespace pawn;
using vx::test::HttpAnswer;

namespace {

// Drives the SMS window through Qt Test. It checks the window's percent-encoder against
// hand-worked strings and reads the gateway address and credentials from settings. It then clicks
// Send against a loopback HTTP service whose recorded request lines and canned answers decide each
// outcome. Fixture builds a temporary program folder, a message recorder, the service and the
// window, in that member order, and then saves the service's base address and the two fixed test
// credentials as settings. Send tests fill the message and number boxes, click, and compare the
// exact request line, which result label is visible and which message boxes appeared.
const QString kUser = QStringLiteral("shop1");
const QString kPassword = QStringLiteral("s3cretPass1");

// A program folder whose settings point the window at the gateway.
struct Fixture {
    // Members are built in declaration order, so the folder, recorder and service all exist before
    // the window is constructed from the state.
    vx::test::ProgramFolder folder;
    vx::MessageScript messages;
    vx::test::HttpService gateway;
    PawnState state;
    frmSMS form{state};

    Fixture()
    {
        // Default answer for every request: status 200 with a body containing "created", which the
        // sends rows show is what counts as success.
        gateway.fallback = HttpAnswer::reply(200, "Message created");
        // These settings are saved after the window already exists, so every send test relies on
        // the window reading the gateway settings when Send is clicked, not when it is built.
        vx::SaveSetting(QStringLiteral("VELTRIX"), QStringLiteral("SMS"), QStringLiteral("GATEWAY"), gateway.base());
        vx::SaveSetting(QStringLiteral("VELTRIX"), QStringLiteral("SMS"), QStringLiteral("USERNAME"), kUser);
        vx::SaveSetting(QStringLiteral("VELTRIX"), QStringLiteral("SMS"), QStringLiteral("PASSWORD"), kPassword);
    }
    // Text1 is the message box and Text2 the cell number box.
    void fill(const QString &message, const QString &number)
    {
        form.Text1->setText(message);
        form.Text2->setText(number);
    }
    // Builds the exact request line expected. The parameter order is username, password, message,
    // originator, mobile, and message and number are given already encoded as they must appear on
    // the wire. For example, expectedLine("Hi") ends with
    // &message=Hi&originator=...&mobile=0821234567 HTTP/1.1.
    QByteArray expectedLine(const QByteArray &message, const QByteArray &number = "0821234567") const
    {
        return "GET /postmsg2.aspx?username=" + kUser.toLatin1() + "&password=" + kPassword.toLatin1()
            + "&message=" + message + "&originator=VELTRIX&mobile=" + number + " HTTP/1.1";
    }
    // Every recorded message-box text is checked, so the password may not be echoed to the user on
    // any path, failed sends included.
    void verifyNoSecretShown() const
    {
        for (const QString &t : messages.texts())
            QVERIFY(!t.contains(kPassword));
    }
};

} // namespace

// Registers HttpAnswer with the meta-type system so QFETCH can carry it as a data-table column in
// oversizedAnswerIsAFailedSend.
Q_DECLARE_METATYPE(vx::test::HttpAnswer)

class TestSms : public QObject {
    Q_OBJECT
private slots:
    void urlEncode_data();
    void urlEncode();
    void gatewayFromSettings_data();
    void gatewayFromSettings();
    void window();
    void messageLength();
    void typedMessageIsLimited();
    void sends_data();
    void sends();
    void numberIsEncoded_data();
    void numberIsEncoded();
    void credentialsAreEncoded_data();
    void credentialsAreEncoded();
    void oversizedAnswerIsAFailedSend_data();
    void oversizedAnswerIsAFailedSend();
    void emptyNumberSendsNothing();
    void gatewayDown();
    void secondSendHidesFirstResult();
    void screenshot();
};

// Expected encoder output: text is first converted to the Windows-1252 code page, then every byte
// that is not an ASCII letter or digit becomes %XX in upper-case hex, and a blank becomes "+". So
// é is E9, the euro sign 80, and a character outside the page is replaced by "?" and sent as %3F.
void TestSms::urlEncode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("reminder") << QStringLiteral("Due 12/06, R800.00!") << QStringLiteral("Due+12%2F06%2C+R800%2E00%21");
    QTest::newRow("blanks and line breaks") << QStringLiteral("a b\r\nc") << QStringLiteral("a+b%0D%0Ac");
    QTest::newRow("letters and digits stay") << QStringLiteral("AZaz09") << QStringLiteral("AZaz09");
    QTest::newRow("marks URLs leave alone are encoded too") << QStringLiteral("-_.~") << QStringLiteral("%2D%5F%2E%7E");
    // Tab is byte 9, so single-digit codes are padded to two hex digits (%09, %01).
    QTest::newRow("low codes get two digits") << QStringLiteral("\t\x01") << QStringLiteral("%09%01");
    QTest::newRow("ANSI code page") << QStringLiteral("Caf\u00e9 \u20ac5") << QStringLiteral("Caf%E9+%805");
    QTest::newRow("outside the code page") << QStringLiteral("\u03a9") << QStringLiteral("%3F");
    // "%" and "+" must both be escaped, or the gateway would read them as an escape start and a
    // blank.
    QTest::newRow("percent and plus") << QStringLiteral("5% + 1") << QStringLiteral("5%25+%2B+1");
    // A null QString encodes to an empty result.
    QTest::newRow("empty") << QString() << QString();
}

void TestSms::urlEncode()
{
    // Each test makes its own ProgramFolder before the window, so the settings and files the
    // window touches land in a temporary folder.
    vx::test::ProgramFolder folder;
    PawnState state;
    frmSMS form(state);
    QFETCH(QString, text);
    QTEST(form.URLEncode(text), "encoded");
    QTEST(form.URLEncode(text), "encoded"); // the table is built once and kept
}

// With no SMS settings, the base falls back to a built-in address, the user name to a fixed
// default and the password to the DATABASE password. The second row writes mixed-case keys under a
// lower-case section and still expects them read, so section and key names match without regard to
// case.
void TestSms::gatewayFromSettings_data()
{
    QTest::addColumn<QStringList>("settings");   // key=value of VELTRIX / SMS
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("defaults: the database password")
        << QStringList() << QStringLiteral("https://sms.veltrix.example") << QStringLiteral("veltrix")
        << QStringLiteral("dbPass12345");
    QTest::newRow("settings")
        << QStringList{"gateway=http://127.0.0.1:8080", "USERNAME=shop1", "Password=gw"}
        << QStringLiteral("http://127.0.0.1:8080") << QStringLiteral("shop1") << QStringLiteral("gw");
}

void TestSms::gatewayFromSettings()
{
    QFETCH(QStringList, settings);
    vx::test::ProgramFolder folder;
    vx::SaveSetting(QStringLiteral("VELTRIX"), QStringLiteral("DATABASE"), QStringLiteral("PASSWORD"),
                    QStringLiteral("dbPass12345"));
    // section('=', 0, 0) is the key and section('=', 1) is everything after the first "=", so a
    // value containing "=" stays whole.
    for (const QString &s : settings)
        vx::SaveSetting(QStringLiteral("veltrix"), QStringLiteral("sms"), s.section('=', 0, 0), s.section('=', 1));
    // fromSettings is static and reads the settings at the moment of the call, so it sees the
    // values saved just above.
    const SmsGateway g = SmsGateway::fromSettings();
    QTEST(g.Base, "base");
    QTEST(g.UserName, "user");
    QTEST(g.Password, "password");
}

// Checks the fixed size, and that the window has no close, minimise or maximise buttons, which
// leaves cmdClose as the way out. Both result labels start hidden and the length counter starts at
// 0.
void TestSms::window()
{
    vx::test::ProgramFolder folder;
    PawnState state;
    frmSMS form(state);
    QCOMPARE(form.windowTitle(), QStringLiteral("Send SMS"));
    QCOMPARE(form.size(), QSize(529, 312));
    QVERIFY(!(form.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                                    | Qt::WindowMaximizeButtonHint)));
    QVERIFY(form.lblSuccess->isHidden());
    QVERIFY(form.lblFail->isHidden());
    QCOMPARE(form.lblLength->caption(), QStringLiteral("0"));
    QCOMPARE(form.cmdSend->caption(), QStringLiteral("Send the SMS"));
    QCOMPARE(form.lblFail->caption(), QStringLiteral("Message NOT Sent"));
}

// The length label follows every change of the text, programmatic ones included: "Pay by" is 6,
// the line break 2 and "Friday" 6, giving 14. Form_Load clears the message and resets the count.
void TestSms::messageLength()
{
    vx::test::ProgramFolder folder;
    PawnState state;
    frmSMS form(state);
    form.Text1->setText(QStringLiteral("Pay by\r\nFriday"));
    QCOMPARE(form.lblLength->caption(), QStringLiteral("14")); // CR LF counts two
    QCOMPARE(form.Text1->text(), QStringLiteral("Pay by\r\nFriday"));
    form.Form_Load();
    QCOMPARE(form.Text1->text(), QString());
    QCOMPARE(form.lblLength->caption(), QStringLiteral("0"));
}

// Typing stops at 160 characters: 150 x's plus 15 typed letters would make 165, but only the first
// 10 letters are accepted.
void TestSms::typedMessageIsLimited()
{
    vx::test::ProgramFolder folder;
    PawnState state;
    frmSMS form(state);
    form.Text1->setText(QString(150, QLatin1Char('x')));
    // The cursor goes to the end so the typed keys append after the x's instead of being inserted
    // before them.
    form.Text1->moveCursor(QTextCursor::End);
    QTest::keyClicks(form.Text1, QStringLiteral("abcdefghijklmno"));
    QCOMPARE(form.Text1->text().size(), 160);
    QCOMPARE(form.lblLength->caption(), QStringLiteral("160"));
    form.Text1->setText(QString(200, QLatin1Char('y'))); // set by the program: kept whole
    QCOMPARE(form.lblLength->caption(), QStringLiteral("200"));
}

// Columns: the message typed, the status line (its first three characters become the status code),
// the body, whether the success label should show, and the message parameter as it must arrive.
// Rows show the message is trimmed before encoding ("  Hello there  " goes as Hello+there, all
// blanks goes as an empty value). They also show success needs "created" in the body in any case,
// since a 200 answering "Queued" fails.
void TestSms::sends_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QByteArray>("wireMessage");

    // On the wire the escapes of "-", ".", "_" and "~" go as the equivalent characters (URL
    // normalisation); every other escape stays.
    QTest::newRow("reminder, created")
        << QStringLiteral("Due 12/06, R800.00!") << QByteArray("200 OK") << QByteArray("1 message created")
        << true << QByteArray("Due+12%2F06%2C+R800.00%21");
    QTest::newRow("Created in mixed case")
        << QStringLiteral("  Hello there  ") << QByteArray("200 OK") << QByteArray("Message CrEaTeD: id 77")
        << true << QByteArray("Hello+there");
    QTest::newRow("line breaks")
        << QStringLiteral("Repurchase 850.00\r\nDate 2024-07-05") << QByteArray("200 OK") << QByteArray("Created")
        << true << QByteArray("Repurchase+850.00%0D%0ADate+2024-07-05");
    QTest::newRow("only blanks: empty message value")
        << QStringLiteral("     ") << QByteArray("200 OK") << QByteArray("created") << true << QByteArray();
    QTest::newRow("error status") << QStringLiteral("Hi") << QByteArray("401 Unauthorized") << QByteArray("Error 401")
                                  << false << QByteArray("Hi");
    QTest::newRow("OK without the word") << QStringLiteral("Hi") << QByteArray("200 OK") << QByteArray("Queued")
                                         << false << QByteArray("Hi");
}

void TestSms::sends()
{
    QFETCH(QString, message);
    QFETCH(bool, sent);
    QFETCH(QByteArray, wireMessage);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, reply);
    Fixture f;
    // status.left(3).toInt() turns "401 Unauthorized" into 401, so the canned reply carries that
    // status code.
    f.gateway.fallback = HttpAnswer::reply(status.left(3).toInt(), reply);
    f.fill(message, QStringLiteral("0821234567"));

    f.form.cmdSend->performClick();

    // Exactly one request was made, and it carries exactly this line.
    QCOMPARE(f.gateway.requestLines(), QList<QByteArray>{f.expectedLine(wireMessage)});
    QCOMPARE(!f.form.lblSuccess->isHidden(), sent);
    QCOMPARE(!f.form.lblFail->isHidden(), !sent);
    // A gateway result is reported only through the two labels, never through a message box.
    QVERIFY(f.messages.shown.empty());
    // Both buttons are enabled again once the send returns, whatever its result.
    QVERIFY(f.form.cmdSend->isEnabled());
    QVERIFY(f.form.cmdClose->isEnabled());
}

// "+27 82 555 0101" goes as %2B27+82+555+0101: the plus is escaped and each blank becomes "+".
// "&", "=" and "#" are escaped so they cannot end the parameter.
void TestSms::numberIsEncoded_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QByteArray>("wireNumber");
    QTest::newRow("plus and blanks") << QStringLiteral("+27 82 555 0101") << QByteArray("%2B27+82+555+0101");
    QTest::newRow("query characters") << QStringLiteral("082&x=1#") << QByteArray("082%26x%3D1%23");
    QTest::newRow("digits") << QStringLiteral("0821234567") << QByteArray("0821234567");
}

// The number arrives as typed: "+" is not read as a blank and "&" starts no parameter.
void TestSms::numberIsEncoded()
{
    QFETCH(QString, number);
    QFETCH(QByteArray, wireNumber);
    Fixture f;
    f.fill(QStringLiteral("Hi"), number);
    f.form.cmdSend->performClick();
    QCOMPARE(f.gateway.requestLines(), QList<QByteArray>{f.expectedLine("Hi", wireNumber)});
    // As the gateway reads a query: "+" is a blank, then the escapes.
    const QUrlQuery query(QUrl(QString::fromLatin1(f.gateway.requests.value(0).target)));
    // FullyEncoded keeps the raw escapes, so each "+" is still present to be turned into a blank
    // before percent-decoding. Decoding first would turn the escaped plus into a "+" and then
    // wrongly into a blank.
    QByteArray value = query.queryItemValue(QStringLiteral("mobile"), QUrl::FullyEncoded).toLatin1();
    QCOMPARE(QUrl::fromPercentEncoding(value.replace('+', ' ')), number);
}

// Rows put "&", "#", "+", "=", "%" and blanks into the credentials. They also include é and ü,
// whose Windows-1252 bytes equal their Latin-1 codes, so fromLatin1 below reads them back
// unchanged.
void TestSms::credentialsAreEncoded_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("query characters") << QStringLiteral("shop&co") << QStringLiteral("p#ss+1");
    QTest::newRow("blanks, equals, percent") << QStringLiteral("my shop") << QStringLiteral("a=b%20c");
    QTest::newRow("accented") << QStringLiteral("caf\u00e9") << QStringLiteral("\u00fcber?");
}

// The gateway reads the user name, the password and the message as they were set.
void TestSms::credentialsAreEncoded()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    Fixture f;
    // Overwrites the Fixture's credentials; they still take effect because the window reads them
    // when Send is clicked.
    vx::SaveSetting(QStringLiteral("VELTRIX"), QStringLiteral("SMS"), QStringLiteral("USERNAME"), user);
    vx::SaveSetting(QStringLiteral("VELTRIX"), QStringLiteral("SMS"), QStringLiteral("PASSWORD"), password);
    f.fill(QStringLiteral("Your loan is due"), QStringLiteral("0821234567"));
    f.form.cmdSend->performClick();
    QCOMPARE(f.gateway.requests.size(), 1);
    QVERIFY(!f.form.lblSuccess->isHidden());
    // As the gateway reads a query: parameters split at "&", "+" a blank, escapes in Windows-1252.
    QMap<QString, QString> read;
    // Splits everything after the first "?" at each "&". An unescaped "&" inside a value would
    // create a stray key and fail the key comparison below.
    for (const QByteArray &pair : f.gateway.requests[0].target.mid(f.gateway.requests[0].target.indexOf('?') + 1).split('&')) {
        QByteArray value = pair.mid(pair.indexOf('=') + 1);
        // The key is the text before the first "=" and the value the text after it. "+" is turned
        // into a blank before percent-decoding, so an escaped %2B stays a plus.
        read[QString::fromLatin1(pair.left(pair.indexOf('=')))] =
            QString::fromLatin1(QByteArray::fromPercentEncoding(value.replace('+', ' ')));
    }
    // QMap keeps its keys sorted, so this list proves exactly these five parameters arrived and
    // nothing else.
    QCOMPARE(read.keys(), QStringList({"message", "mobile", "originator", "password", "username"}));
    QCOMPARE(read["username"], user);
    QCOMPARE(read["password"], password);
    QCOMPARE(read["message"], QStringLiteral("Your loan is due"));
    QCOMPARE(read["originator"], QStringLiteral("VELTRIX"));
    f.verifyNoSecretShown();
}

void TestSms::oversizedAnswerIsAFailedSend_data()
{
    QTest::addColumn<HttpAnswer>("answer");
    QTest::newRow("endless") << HttpAnswer::endless("text/plain");
    // The body is "Message created" followed by MaxReplyBytes blanks, so it exceeds the cap by 15
    // bytes even though it holds the success word.
    QTest::newRow("over the cap") << HttpAnswer::reply(200, "Message created" + QByteArray(frmSMS::MaxReplyBytes, ' '));
}

// An answer that never ends, or is larger than the cap, is a failed send; the program's
// memory does not follow it.
void TestSms::oversizedAnswerIsAFailedSend()
{
    QFETCH(HttpAnswer, answer);
    Fixture f;
    f.gateway.fallback = answer;
    f.fill(QStringLiteral("Hi"), QStringLiteral("0821234567"));
    f.form.cmdSend->performClick();
    QCOMPARE(f.gateway.requests.size(), 1);
    QVERIFY(f.form.lblSuccess->isHidden());
    QVERIFY(!f.form.lblFail->isHidden());
    QVERIFY(f.form.cmdSend->isEnabled());
    // The bound on endlessBytes checks that the window stopped reading the endless stream rather
    // than buffering it all.
    QVERIFY(f.gateway.endlessBytes < 64 * frmSMS::MaxReplyBytes);
}

// An empty number is caught before any request: one Information box titled SMS explains, no
// request reaches the gateway, and neither result label shows.
void TestSms::emptyNumberSendsNothing()
{
    Fixture f;
    f.fill(QStringLiteral("Due tomorrow"), QString());
    // Pretends an earlier send succeeded, so the test proves the click hides a stale success
    // label.
    f.form.lblSuccess->setVisible(true);

    f.form.cmdSend->performClick();

    QCOMPARE(f.messages.shown.size(), size_t(1));
    QCOMPARE(f.messages.shown[0].text, QStringLiteral("There is no cell number to send the SMS to."));
    QCOMPARE(f.messages.shown[0].title, QStringLiteral("SMS"));
    QCOMPARE(f.messages.shown[0].icon, vx::MsgIcon::Information);
    QVERIFY(f.gateway.requests.isEmpty());
    QVERIFY(f.form.lblSuccess->isHidden());
    QVERIFY(f.form.lblFail->isHidden());
}

void TestSms::gatewayDown()
{
    Fixture f;
    // ClosedPort provides a loopback port expected to refuse connections. Pointing the gateway
    // there after the Fixture's settings makes the send fail at the connection.
    const vx::test::ClosedPort closed;
    vx::SaveSetting(QStringLiteral("VELTRIX"), QStringLiteral("SMS"), QStringLiteral("GATEWAY"),
                    QStringLiteral("http://127.0.0.1:%1").arg(closed.port()));
    f.fill(QStringLiteral("Due tomorrow"), QStringLiteral("0821234567"));

    // SendSms is called directly and returns false on failure; the failure shows only on the red
    // label, and the password must not appear in any text.
    QVERIFY(!f.form.SendSms());

    QVERIFY(!f.form.lblFail->isHidden());
    QVERIFY(f.form.lblSuccess->isHidden());
    QVERIFY(f.messages.shown.empty());
    f.verifyNoSecretShown();
}

// The first send succeeds. For the second, onRequest runs while the request is being served and
// records whether both labels were already hidden, which proves the old result is cleared before
// the request goes out.
void TestSms::secondSendHidesFirstResult()
{
    Fixture f;
    f.fill(QStringLiteral("Due tomorrow"), QStringLiteral("0821234567"));
    f.form.cmdSend->performClick();
    QVERIFY(!f.form.lblSuccess->isHidden());

    bool hiddenDuringRequest = false;
    f.gateway.onRequest = [&](const vx::test::HttpRequest &) {
        hiddenDuringRequest = f.form.lblSuccess->isHidden() && f.form.lblFail->isHidden();
    };
    // The body lacks "created", so the second send must end on the fail label.
    f.gateway.fallback = HttpAnswer::reply(200, "Error: no credit");
    f.form.cmdSend->performClick();

    QVERIFY(hiddenDuringRequest);
    QCOMPARE(f.gateway.requests.size(), 2);
    QVERIFY(f.form.lblSuccess->isHidden());
    QVERIFY(!f.form.lblFail->isHidden());
}

void TestSms::screenshot()
{
    Fixture f;
    f.fill(QStringLiteral("Dear customer, your loan on ticket 5000 is due. Repurchase amount: R 850.00\r\n"
                          "Please repurchase your goods by: 2024-07-05"),
           QStringLiteral("0821234567"));
    f.form.cmdSend->performClick();
    QVERIFY(!f.form.lblSuccess->isHidden());
    vx::saveScreenshot(&f.form, QStringLiteral("pledgebook"), QStringLiteral("frmSMS"));
    // What the picture shows: the green "Message Sent" (not the red notice) below the
    // message and the number it went to.
    QVERIFY(f.form.lblFail->isHidden());
    QCOMPARE(f.form.lblSuccess->caption(), QStringLiteral("Message Sent"));
    const QImage shown = f.form.grab().toImage();
    // Samples the grabbed window 4 pixels inside the success label's top-left corner; the colour
    // must be the program's green, so the success label is what is drawn there.
    QCOMPARE(QColor(shown.pixel(f.form.lblSuccess->geometry().topLeft() + QPoint(4, 4))),
             vx::vbColor(vx::colours::Green));
    QVERIFY(f.form.Text1->toPlainText().startsWith(QStringLiteral("Dear customer, your loan on ticket 5000")));
    QCOMPARE(f.form.Text2->text(), QStringLiteral("0821234567"));
}

QTEST_MAIN(TestSms)
#include "test_sms.moc"
