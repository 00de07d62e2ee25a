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
    void failedCheckKeepsPreviousOutcome_data();
    void failedCheckKeepsPreviousOutcome();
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

// Declines, and a service that cannot give an outcome: "DECLINE", the reason, a click ends.
void TestPayment::notApproved_data()
{
    QTest::addColumn<bool>("serviceUp");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("reason");
    QTest::newRow("declined") << true << QByteArray("200 OK")
                              << QByteArray(R"({"approved":false,"responseText":"INSUFFICIENT FUNDS"})")
                              << "INSUFFICIENT FUNDS";
    QTest::newRow("service error") << true << QByteArray("500 Internal Server Error") << QByteArray("{}")
                                   << "Card service not available: ";
    QTest::newRow("not an outcome") << true << QByteArray("200 OK") << QByteArray("[1,2]")
                                    << "Card service gave no outcome";
    QTest::newRow("service down") << false << QByteArray() << QByteArray() << "Card service not available: ";
}

void TestPayment::notApproved()
{
    QFETCH(bool, serviceUp);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, reason);
    Fixture f;
    f.service.status = status;
    f.service.reply = reply;
    setUp(f.folder, serviceUp ? f.service.url() : deadUrl());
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
    f.form.cmdAccept->performClick();
    QVERIFY(f.form.Ended);
    QCOMPARE(success(), QString("DECLINE"));
}

void TestPayment::failedCheckKeepsPreviousOutcome_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("message");
    QTest::newRow("site url") << "SITEURL" << "Invalid Site URL";
    QTest::newRow("site id") << "SITEID" << "Invalid Site ID";
    QTest::newRow("printer") << "RECEIPT_NAME" << "No printer name setup";
}

void TestPayment::failedCheckKeepsPreviousOutcome()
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
    QCOMPARE(success(), QString("SUCCESS"));
    QVERIFY(f.form.WaitingForClick);
    f.form.cmdAccept_Click();
    QVERIFY(f.form.Ended);
    QCOMPARE(success(), QString("SUCCESS"));
}

QTEST_MAIN(TestPayment)
#include "test_payment.moc"
