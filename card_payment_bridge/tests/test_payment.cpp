// A payment through the window against a loopback payment service.
#include <QtTest>

#include "frmmain.h"
#include "bridgetest.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <vx/button.h>
#include <vx/colour.h>
#include <vx/ini.h>
#include <vx/messages.h>
#include <vx/rawprinter.h>
#include <vx/screenshot.h>

using namespace bridge;
using namespace bridgetest;
using vx::test::HttpAnswer;

Q_DECLARE_METATYPE(vx::test::HttpAnswer)

namespace {

struct Fixture {
    vx::test::ProgramFolder folder;
    vx::MessageScript messages;
    CardService service;
    QString printerDir = folder.file(QStringLiteral("printed"));
    frmMain form{folder.path()};

    Fixture() { qputenv(vx::RawPrinter::PrinterDirVariable, printerDir.toLocal8Bit()); }
    ~Fixture() { qunsetenv(vx::RawPrinter::PrinterDirVariable); }
    QStringList printed() const { return QDir(printerDir).entryList(QDir::Files); }
};

} // namespace

class TestPayment : public QObject {
    Q_OBJECT
private slots:
    void approvedPrintsWritesAndEnds();
    void approvalWrittenBeforeTheSlip();
    void approvedButSlipNotPrinted();
    void approvedButNotRecorded();
    void notApproved_data();
    void notApproved();
    void invalidAmountSendsNothing_data();
    void invalidAmountSendsNothing();
    void unwritableStoreSendsNothing();
    void failedCheckLeavesDecline_data();
    void failedCheckLeavesDecline();
    void replacedRequestWritesNothing_data();
    void replacedRequestWritesNothing();
    void requestThatCannotBeKept_data();
    void requestThatCannotBeKept();
    void earlierAttempt_data();
    void earlierAttempt();
};

void TestPayment::approvedPrintsWritesAndEnds()
{
    Fixture f;
    setUp(f.folder, f.service.siteUrl());
    vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("DECLINE"));
    f.form.Form_Load();
    QVERIFY(f.messages.shown.empty());
    QCOMPARE(success(), QString("SUCCESS"));
    QVERIFY(f.form.Ended);
    QVERIFY(!f.form.isVisible());
    QCOMPARE(f.form.Label6->text(), QString("Succesful"));
    QCOMPARE(vx::backColour(&f.form), std::uint32_t(0xC0FFC0));
    vx::saveScreenshot(&f.form, QStringLiteral("paybridge"), QStringLiteral("frmMain_approved"));
    // The request the service received.
    QCOMPARE(f.service.requestLines(), QList<QByteArray>({"POST /payment HTTP/1.1"}));
    const QJsonObject body = QJsonDocument::fromJson(f.service.requests[0].body).object();
    QCOMPARE(body.value("siteId").toString(), QString("SITE-0042"));
    QCOMPARE(body.value("terminal").toInt(), 3);
    QCOMPARE(body.value("amount").toInt(), 1999);
    QCOMPARE(body.value("flags").toInt(), 0);
    QCOMPARE(body.value("cashierId").toInt(), 17);
    QCOMPARE(body.value("reference").toString(), QString("INV-1042"));
    QCOMPARE(body.value("extra").toString(), QString());
    // The slip went to the receipt printer.
    QCOMPARE(f.printed(), QStringList({"Receipt_Printer-1.prn"}));
    QCOMPARE(f.folder.readBytes(QStringLiteral("printed/Receipt_Printer-1.prn")),
             QByteArray("KORVA CARD\r\nAMOUNT  19.99\r\nAPPROVED\r\n"));
}

namespace {

// A card component whose slip printing first notes what the POS would find, in a place of
// the test's own (the window frees its component when the payment is done).
class WatchedClient : public HttpCardPaymentClient {
public:
    explicit WatchedClient(QString &successAtPrint) : m_successAtPrint(successAtPrint) {}
    bool PrintSlip(const QString &printerName) override
    {
        m_successAtPrint = success();
        return HttpCardPaymentClient::PrintSlip(printerName);
    }

private:
    QString &m_successAtPrint;
};

} // namespace

// The approval is the POS's before the slip starts printing.
void TestPayment::approvalWrittenBeforeTheSlip()
{
    vx::test::ProgramFolder folder;
    vx::MessageScript messages;
    CardService service;
    setUp(folder, service.siteUrl());
    vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("previous"));
    QString successAtPrint = QStringLiteral("<not printed>");
    frmMain form(folder.path(), [&] { return std::make_unique<WatchedClient>(successAtPrint); });
    qputenv(vx::RawPrinter::PrinterDirVariable, folder.file(QStringLiteral("printed")).toLocal8Bit());
    form.Form_Load();
    qunsetenv(vx::RawPrinter::PrinterDirVariable);
    QCOMPARE(successAtPrint, QString("SUCCESS"));
    QVERIFY(messages.shown.empty());
    QVERIFY(form.Ended);
}

// A slip that cannot be printed is reported after the approval was written; the program
// still ends.
void TestPayment::approvedButSlipNotPrinted()
{
    Fixture f;
    f.folder.writeBytes(QStringLiteral("printed"), "a file where the print folder should be");
    setUp(f.folder, f.service.siteUrl());
    f.form.Form_Load();
    QCOMPARE(success(), QString("SUCCESS"));
    QCOMPARE(f.messages.texts(),
             QStringList({"The payment was approved, but the card slip could not be printed on Receipt Printer."}));
    QCOMPARE(f.messages.shown[0].icon, vx::MsgIcon::Exclamation);
    QVERIFY(f.form.Ended);
    QCOMPARE(f.service.requests.size(), 1);
}

// The store stops taking writes while the card is charged: the approval cannot be recorded,
// and the cashier is told so rather than left to charge again.
void TestPayment::approvedButNotRecorded()
{
    Fixture f;
    setUp(f.folder, f.service.siteUrl());
    QString store;
    f.service.onRequest = [&](const vx::test::HttpRequest &) { store = unwritableStore(f.folder); };
    f.form.Form_Load();
    QCOMPARE(f.service.requests.size(), 1);
    QCOMPARE(success(), QString("DECLINE"));
    QCOMPARE(f.messages.texts(), QStringList({QStringLiteral("The payment was approved, but the approval could not be "
                                                             "written to the settings store %1. Tell the POS that the "
                                                             "card was charged: do not charge it again.")
                                                  .arg(store)}));
    QCOMPARE(f.printed().size(), 1);
    QVERIFY(f.form.Ended);
}

// Declines, and a service that gives no outcome: "DECLINE", the reason, a click ends. The
// request reaches the service once, whatever the connection does; once it went out,
// anything but an outcome with status 200 leaves the outcome unknown.
void TestPayment::notApproved_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<HttpAnswer>("answer");
    QTest::addColumn<QString>("timeout");   // TIMEOUT of the card section
    QTest::addColumn<QString>("reason");
    const QString noOutcome = "Card service gave no outcome. " + kUnknown;
    QTest::newRow("declined") << true << outcome(R"({"approved":false,"responseText":"INSUFFICIENT FUNDS"})") << ""
                              << "INSUFFICIENT FUNDS";
    QTest::newRow("service error") << true << HttpAnswer::reply(500, "{}", "application/json") << ""
                                   << "The card service answered 500 Internal Server Error. " + kUnknown;
    QTest::newRow("gateway timeout") << true << HttpAnswer::reply(504, "", "text/html") << ""
                                     << "The card service answered 504 Gateway Timeout. " + kUnknown;
    QTest::newRow("redirect") << true << HttpAnswer::redirect(302, "http://127.0.0.1:1/elsewhere") << ""
                              << "The card service answered 302 Found. " + kUnknown;
    QTest::newRow("approval with another status")
        << true << HttpAnswer::reply(201, R"({"approved":true})", "application/json") << ""
        << "The card service answered 201 Created. " + kUnknown;
    QTest::newRow("not an outcome") << true << outcome("[1,2]") << "" << noOutcome;
    QTest::newRow("garbage") << true << outcome("<html>ok</html>") << "" << noOutcome;
    // Only the JSON value true approves.
    for (const char *value : {"1", "\"1\"", "\"true\"", "null"})
        QTest::newRow(qPrintable(QStringLiteral("approved ") + value))
            << true << outcome(QByteArray(R"({"approved":)") + value + R"(,"responseText":"APPROVED"})") << ""
            << noOutcome;
    QTest::newRow("service down") << false << HttpAnswer() << "" << "Card service not available: ";
    QTest::newRow("connection dropped at the pin pad")
        << true << HttpAnswer::close(300) << ""
        << "No answer from the card service (the connection was closed before the answer was complete). " + kUnknown;
    QTest::newRow("connection reset at the pin pad") << true << HttpAnswer::reset(300) << ""
                                                     << "No answer from the card service (";
    QTest::newRow("no answer within the wait") << true << HttpAnswer::stall() << "1"
                                               << "No answer from the card service (no answer within 1 s). " + kUnknown;
    QTest::newRow("endless answer") << true << HttpAnswer::endless() << ""
                                    << "No answer from the card service (the answer was larger than 1 MB). " + kUnknown;
}

void TestPayment::notApproved()
{
    QFETCH(bool, listening);
    QFETCH(HttpAnswer, answer);
    QFETCH(QString, timeout);
    QFETCH(QString, reason);
    Fixture f;
    f.service.fallback = answer;
    const vx::test::ClosedPort closed;
    setUp(f.folder, listening ? f.service.siteUrl() : deadUrl(closed));
    vx::WriteINI(f.folder.file(QStringLiteral("Posdata/Posconfig.ini")), QStringLiteral("KORVA_CARD_INTEGRATION"),
                 QStringLiteral("TIMEOUT"), timeout);
    vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("SUCCESS"));
    f.form.Form_Load();
    QVERIFY(f.messages.shown.empty());
    QCOMPARE(success(), QString("DECLINE"));
    QCOMPARE(f.form.Label6->text(), QString("Declined"));
    QVERIFY(f.form.lblInfo->isVisibleTo(&f.form));
    QVERIFY2(f.form.lblInfo->text().startsWith(reason), qPrintable(f.form.lblInfo->text()));
    QCOMPARE(vx::backColour(&f.form), std::uint32_t(0xC0C0FF));
    QVERIFY(f.printed().isEmpty());
    QVERIFY(f.form.WaitingForClick);
    QVERIFY(!f.form.Ended);
    QVERIFY(f.form.cmdAccept->isVisibleTo(&f.form));
    if (QString(QTest::currentDataTag()) == QLatin1String("declined"))
        vx::saveScreenshot(&f.form, QStringLiteral("paybridge"), QStringLiteral("frmMain_declined"));
    if (QString(QTest::currentDataTag()) == QLatin1String("connection dropped at the pin pad"))
        vx::saveScreenshot(&f.form, QStringLiteral("paybridge"), QStringLiteral("frmMain_unknown"));
    // Give a resending client the time to send again: still one request on one connection.
    QTest::qWait(answer.delayMs > 0 ? 2 * answer.delayMs : 0);
    QCOMPARE(f.service.requests.size(), listening ? 1 : 0);
    QCOMPARE(f.service.connections, listening ? 1 : 0);
    // The outcome written, the request stays kept without its mark.
    QCOMPARE(f.folder.readBytes(QStringLiteral(".paybridge.request")), QByteArray("3\n17\nINV-1042\n19.99"));
    f.form.cmdAccept->performClick();
    QVERIFY(f.form.Ended);
    QCOMPARE(success(), QString("DECLINE"));
}

// AMOUNT that is not wholly a number above 0: the message, nothing sent, never "SUCCESS".
void TestPayment::invalidAmountSendsNothing_data()
{
    QTest::addColumn<QString>("amount");
    QTest::newRow("thousands comma") << "1,234.50";
    QTest::newRow("letters") << "abc";
    QTest::newRow("empty") << "";
    QTest::newRow("negative") << "-5";
    QTest::newRow("zero") << "0";
}

void TestPayment::invalidAmountSendsNothing()
{
    QFETCH(QString, amount);
    Fixture f;
    setUp(f.folder, f.service.siteUrl(), amount);
    vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("SUCCESS"));
    f.form.Form_Load();
    QCOMPARE(f.messages.texts(), QStringList({"Invalid amount entered"}));
    QCOMPARE(f.messages.shown[0].title, QString("KORVA Incorrect Details"));
    QCOMPARE(f.service.connections, 0);
    QCOMPARE(success(), QString("DECLINE"));
    QVERIFY(f.form.WaitingForClick);
}

// A store that cannot take "DECLINE" at the start: the user is told, and nothing is sent.
void TestPayment::unwritableStoreSendsNothing()
{
    Fixture f;
    setUp(f.folder, f.service.siteUrl());
    vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("SUCCESS"));
    const QString store = unwritableStore(f.folder);
    f.form.Form_Load();
    QCOMPARE(f.messages.texts(), QStringList({QStringLiteral("The payment outcome cannot be written to the settings "
                                                             "store %1. No payment was made.")
                                                  .arg(store)}));
    QCOMPARE(f.service.connections, 0);
    QVERIFY(f.form.WaitingForClick);
    f.form.cmdAccept->performClick();
    QVERIFY(f.form.Ended);
    QCOMPARE(success(), QString("SUCCESS"));   // as it was: the store took nothing
}

// A failed check sends nothing, and an earlier "SUCCESS" does not survive it.
void TestPayment::failedCheckLeavesDecline_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("message");
    QTest::newRow("site url") << "SITEURL" << "Invalid Site URL";
    QTest::newRow("site id") << "SITEID" << "Invalid Site ID";
    QTest::newRow("printer") << "RECEIPT_NAME" << "No printer name setup";
    QTest::newRow("wait not a number") << "TIMEOUT=soon"
                                       << "Invalid TIMEOUT: give the wait for the card service in whole seconds "
                                          "(1 to 86400)";
}

void TestPayment::failedCheckLeavesDecline()
{
    QFETCH(QString, key);
    QFETCH(QString, message);
    Fixture f;
    setUp(f.folder, f.service.siteUrl());
    const QString ini = f.folder.file(QStringLiteral("Posdata/Posconfig.ini"));
    QFile::remove(ini);
    QStringList lines = {QStringLiteral("[PRINTER_SETUP]"), QStringLiteral("RECEIPT_NAME=Receipt Printer"),
                         QStringLiteral("[KORVA_CARD_INTEGRATION]"), QStringLiteral("SITEID=SITE-0042"),
                         QStringLiteral("SITEURL=") + f.service.siteUrl()};
    if (key.contains(QLatin1Char('=')))
        lines.append(key);   // a bad value added
    else
        lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(key); }),
                    lines.end());
    f.folder.writeLines(QStringLiteral("Posdata/Posconfig.ini"), lines);
    vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("SUCCESS"));
    f.form.Form_Load();
    QCOMPARE(int(f.messages.shown.size()), 1);
    QCOMPARE(f.messages.shown[0].text, message);
    QCOMPARE(f.messages.shown[0].title, QString("KORVA Incorrect Details"));
    QCOMPARE(f.messages.shown[0].icon, vx::MsgIcon::Exclamation);
    QVERIFY(f.service.requests.isEmpty());
    QCOMPARE(f.service.connections, 0);
    QCOMPARE(success(), QString("DECLINE"));
    QVERIFY(f.form.WaitingForClick);
    f.form.cmdAccept_Click();
    QVERIFY(f.form.Ended);
    QCOMPARE(success(), QString("DECLINE"));
}

// The POS asks for another payment while this one is at the pin pad (a second start has told
// it that one is not paid): this run's outcome is written nowhere; an approval is reported.
void TestPayment::replacedRequestWritesNothing_data()
{
    QTest::addColumn<bool>("approved");
    QTest::newRow("approved") << true;
    QTest::newRow("declined") << false;
}

void TestPayment::replacedRequestWritesNothing()
{
    QFETCH(bool, approved);
    Fixture f;
    setUp(f.folder, f.service.siteUrl());
    if (!approved)
        f.service.fallback = outcome(R"({"approved":false,"responseText":"CARD EXPIRED"})");
    f.service.onRequest = [&](const vx::test::HttpRequest &) {
        // Kept and marked sent before it went out.
        QCOMPARE(f.folder.readBytes(QStringLiteral(".paybridge.request")), QByteArray("3\n17\nINV-1042\n19.99\nsent"));
        vx::SaveSetting(kApp, kSection, QStringLiteral("AMOUNT"), QStringLiteral("5.00"));
        vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("the other sale's"));
    };
    f.form.Form_Load();
    QCOMPARE(f.service.requests.size(), 1);
    QCOMPARE(success(), QString("the other sale's"));
    // No outcome of its own was written: the mark stays.
    QCOMPARE(f.folder.readBytes(QStringLiteral(".paybridge.request")), QByteArray("3\n17\nINV-1042\n19.99\nsent"));
    if (approved) {
        QCOMPARE(f.messages.texts().size(), 1);
        QVERIFY2(f.messages.texts()[0].startsWith("The payment was approved, but the POS has asked for another "
                                                  "payment since"),
                 qPrintable(f.messages.texts()[0]));
        QVERIFY(f.messages.texts()[0].endsWith("Tell the POS that the card was charged: do not charge it again."));
        QCOMPARE(f.printed().size(), 1);
    } else {
        QVERIFY(f.messages.shown.empty());
        QCOMPARE(f.form.Label6->text(), QString("Declined"));
    }
}

// A request that cannot be kept beside the held lock: nothing is paid, as a second start
// could not tell this sale from another. Without the lock no second start is told apart
// anyway, and the payment goes ahead.
void TestPayment::requestThatCannotBeKept_data()
{
    QTest::addColumn<bool>("lockHeld");
    QTest::newRow("lock held") << true;
    QTest::newRow("no lock") << false;
}

void TestPayment::requestThatCannotBeKept()
{
    QFETCH(bool, lockHeld);
    Fixture f;
    setUp(f.folder, f.service.siteUrl());
    f.folder.writeLines(QStringLiteral(".paybridge.request/in the way"), {QStringLiteral("x")});
    f.form.KeepRequestRequired = lockHeld;
    f.form.Form_Load();
    if (lockHeld) {
        QCOMPARE(f.messages.texts().size(), 1);
        QVERIFY2(f.messages.texts()[0].startsWith("The payment request cannot be kept in "),
                 qPrintable(f.messages.texts()[0]));
        QVERIFY(f.messages.texts()[0].endsWith(". No payment was made."));
        QCOMPARE(f.service.connections, 0);
        QCOMPARE(success(), QString("DECLINE"));
    } else {
        QVERIFY(f.messages.shown.empty());
        QCOMPARE(f.service.requests.size(), 1);
        QCOMPARE(success(), QString("SUCCESS"));
    }
}

// What the run before kept beside the lock. This sale, marked sent with no outcome written
// since, is not sent again: DECLINE with the reason, and the mark is gone, so the next start
// pays. Another sale, or this one once its outcome was written, pays as ever.
void TestPayment::earlierAttempt_data()
{
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<bool>("pays");
    QTest::newRow("this sale, sent without an outcome") << QByteArray("3\n17\nINV-1042\n19.99\nsent") << false;
    QTest::newRow("another sale, sent without an outcome") << QByteArray("3\n17\nINV-1041\n19.99\nsent") << true;
    QTest::newRow("this sale, its outcome written") << QByteArray("3\n17\nINV-1042\n19.99") << true;
}

void TestPayment::earlierAttempt()
{
    QFETCH(QByteArray, kept);
    QFETCH(bool, pays);
    Fixture f;
    setUp(f.folder, f.service.siteUrl());
    vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("SUCCESS"));
    f.folder.writeBytes(QStringLiteral(".paybridge.request"), kept);
    f.form.KeepRequestRequired = true;
    f.form.Form_Load();
    if (!pays) {
        QCOMPARE(f.service.connections, 0);
        QCOMPARE(success(), QString("DECLINE"));
        QVERIFY(f.messages.shown.empty());
        QCOMPARE(f.form.Label6->text(), QString("Declined"));
        QVERIFY(f.form.lblInfo->isVisibleTo(&f.form));
        QCOMPARE(f.form.lblInfo->text(),
                 QString("The earlier attempt at this payment ended without an outcome, so it was not sent again. "
                         "The card may have been charged: check the terminal before charging it again."));
        QCOMPARE(vx::backColour(&f.form), std::uint32_t(0xC0C0FF));
        QVERIFY(!f.folder.exists(QStringLiteral(".paybridge.request")));
        QVERIFY(f.form.WaitingForClick);
        f.form.cmdAccept->performClick();
        QVERIFY(f.form.Ended);
        // The next start pays.
        frmMain next(f.folder.path());
        next.KeepRequestRequired = true;
        next.Form_Load();
        QVERIFY(next.Ended);
    }
    QVERIFY(f.messages.shown.empty());
    QCOMPARE(f.service.requests.size(), 1);
    QCOMPARE(success(), QString("SUCCESS"));
    // The outcome written, the request stays kept without its mark.
    QCOMPARE(f.folder.readBytes(QStringLiteral(".paybridge.request")), QByteArray("3\n17\nINV-1042\n19.99"));
}

QTEST_MAIN(TestPayment)
#include "test_payment.moc"
