// A payment through the window against a loopback payment service.
#include <QtTest>

#include "frmmain.h"
#include "paymentservice.h"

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

namespace {

struct Fixture {
    vx::test::ProgramFolder folder;
    vx::MessageScript messages;
    PaymentService service;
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
    void notApproved_data();
    void notApproved();
    void failedCheckLeavesDecline_data();
    void failedCheckLeavesDecline();
};

void TestPayment::approvedPrintsWritesAndEnds()
{
    Fixture f;
    setUp(f.folder, f.service.url());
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
    QCOMPARE(f.service.requestLines, QList<QByteArray>({"POST /payment HTTP/1.1"}));
    const QJsonObject body = QJsonDocument::fromJson(f.service.bodies[0]).object();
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

// Declines, and a service that gives no outcome: "DECLINE", the reason, a click ends. The
// request reaches the service once, whatever the connection does.
void TestPayment::notApproved_data()
{
    QTest::addColumn<int>("mode");   // PaymentService::Mode, or -1: nothing listens
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("timeout");   // TIMEOUT of the card section
    QTest::addColumn<QString>("reason");
    const int answer = PaymentService::Answer;
    const QString unknown = "The outcome is unknown: check the terminal before trying again.";
    QTest::newRow("declined") << answer << QByteArray("200 OK")
                              << QByteArray(R"({"approved":false,"responseText":"INSUFFICIENT FUNDS"})") << ""
                              << "INSUFFICIENT FUNDS";
    QTest::newRow("service error") << answer << QByteArray("500 Internal Server Error") << QByteArray("{}") << ""
                                   << "Card service not available: status 500 Internal Server Error";
    QTest::newRow("not an outcome") << answer << QByteArray("200 OK") << QByteArray("[1,2]") << ""
                                    << "Card service gave no outcome. " + unknown;
    QTest::newRow("garbage") << answer << QByteArray("200 OK") << QByteArray("<html>ok</html>") << ""
                             << "Card service gave no outcome. " + unknown;
    // Only the JSON value true approves.
    for (const char *value : {"1", "\"1\"", "\"true\"", "null"})
        QTest::newRow(qPrintable(QStringLiteral("approved ") + value))
            << answer << QByteArray("200 OK")
            << QByteArray(R"({"approved":)") + value + R"(,"responseText":"APPROVED"})" << ""
            << "Card service gave no outcome. " + unknown;
    QTest::newRow("service down") << -1 << QByteArray() << QByteArray() << "" << "Card service not available: ";
    QTest::newRow("connection dropped at the pin pad")
        << int(PaymentService::Drop) << QByteArray() << QByteArray() << ""
        << "No answer from the card service (the connection was closed before the answer was complete). " + unknown;
    QTest::newRow("connection reset at the pin pad")
        << int(PaymentService::Reset) << QByteArray() << QByteArray() << "" << "No answer from the card service (";
    QTest::newRow("no answer within the wait")
        << int(PaymentService::Hold) << QByteArray() << QByteArray() << "1"
        << "No answer from the card service (no answer within 1 s). " + unknown;
}

void TestPayment::notApproved()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, timeout);
    QFETCH(QString, reason);
    Fixture f;
    f.service.status = status;
    f.service.reply = reply;
    if (mode >= 0)
        f.service.mode = PaymentService::Mode(mode);
    const vx::test::ClosedPort closed;
    setUp(f.folder, mode >= 0 ? f.service.url() : deadUrl(closed));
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
    QTest::qWait(mode == PaymentService::Drop || mode == PaymentService::Reset ? 2 * f.service.dropAfterMs : 0);
    QCOMPARE(f.service.requestLines.size(), mode >= 0 ? 1 : 0);
    QCOMPARE(f.service.connections, mode >= 0 ? 1 : 0);
    f.form.cmdAccept->performClick();
    QVERIFY(f.form.Ended);
    QCOMPARE(success(), QString("DECLINE"));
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
    setUp(f.folder, f.service.url());
    const QString ini = f.folder.file(QStringLiteral("Posdata/Posconfig.ini"));
    QFile::remove(ini);
    QStringList lines = {QStringLiteral("[PRINTER_SETUP]"), QStringLiteral("RECEIPT_NAME=Receipt Printer"),
                         QStringLiteral("[KORVA_CARD_INTEGRATION]"), QStringLiteral("SITEID=SITE-0042"),
                         QStringLiteral("SITEURL=") + f.service.url()};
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
    QVERIFY(f.service.requestLines.isEmpty());
    QCOMPARE(f.service.connections, 0);
    QCOMPARE(success(), QString("DECLINE"));
    QVERIFY(f.form.WaitingForClick);
    f.form.cmdAccept_Click();
    QVERIFY(f.form.Ended);
    QCOMPARE(success(), QString("DECLINE"));
}

QTEST_MAIN(TestPayment)
#include "test_payment.moc"
