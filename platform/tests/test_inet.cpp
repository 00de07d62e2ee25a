// The HTTP GET stand-in against a loopback server.
#include <QTest>
#include <vx/closedport.h>
#include <vx/httpservice.h>
#include <vx/inet.h>

using vx::test::HttpAnswer;
using vx::test::HttpService;

class TestInet : public QObject {
    Q_OBJECT
private slots:
    void repliesAndStatuses_data();
    void repliesAndStatuses();
    void addressIsSentAsWritten();
    void failures_data();
    void failures();
};

void TestInet::repliesAndStatuses_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("ok") << QByteArray("200 OK") << QByteArray("text/plain") << QByteArray("Created 1 message")
                        << true << 200 << QStringLiteral("Created 1 message");
    // The Content-Type names no charset, so the single byte 0xE9 must be decoded as the
    // windows-1252 character é rather than as broken UTF-8.
    QTest::newRow("windows-1252 body") << QByteArray("200 OK") << QByteArray("text/plain")
                                       << QByteArray("Caf\xe9") << true << 200 << QStringLiteral("Caf\u00e9");
    QTest::newRow("utf-8 body") << QByteArray("200 OK") << QByteArray("text/plain; charset=utf-8")
                                << QByteArray("Caf\xc3\xa9") << true << 200 << QStringLiteral("Caf\u00e9");
    QTest::newRow("empty body") << QByteArray("200 OK") << QByteArray("text/plain") << QByteArray()
                                << true << 200 << QString();
    // A non-2xx status makes ok false but still hands back the status code and the body text.
    QTest::newRow("error status keeps its body")
        << QByteArray("401 Unauthorized") << QByteArray("text/plain") << QByteArray("Error 401") << false << 401
        << QStringLiteral("Error 401");
}

void TestInet::repliesAndStatuses()
{
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    HttpService server;
    // Only the first three characters of the status line become the code, so "401 Unauthorized"
    // gives 401 and the reason text is left to the server helper.
    server.fallback = HttpAnswer::reply(status.left(3).toInt(), body, contentType);

    // The query carries a value that must never show up in error text.
    const vx::InetReply reply = vx::OpenURL(server.base() + QStringLiteral("/x?secret=abc"), 10000);
    QTEST(reply.ok, "ok");
    QTEST(reply.status, "code");
    QTEST(reply.text, "text");
    // The error is empty exactly when ok is true, so the 401 case must also fill in an error.
    QCOMPARE(reply.error.isEmpty(), reply.ok);
    QVERIFY(!reply.error.contains(QStringLiteral("secret")));
}

void TestInet::addressIsSentAsWritten()
{
    HttpService server;
    // The message part mixes escaped slashes, commas, a dot, an exclamation mark and CR LF.
    const QString query = QStringLiteral("/postmsg2.aspx?a=1&m=Due+12%2F06%2C+R800%2E00%21%0D%0A&n=082");
    QVERIFY(vx::OpenURL(server.base() + query, 10000).ok);
    // Escapes of reserved characters and of CR LF stay; "%2E" goes out as the equivalent ".".
    QCOMPARE(server.requestLines(),
             QList<QByteArray>{"GET /postmsg2.aspx?a=1&m=Due+12%2F06%2C+R800.00%21%0D%0A&n=082 HTTP/1.1"});
}

void TestInet::failures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("nobody listening") << QStringLiteral("down");
    QTest::newRow("no answer within the timeout") << QStringLiteral("silent");
    QTest::newRow("not an address") << QStringLiteral("invalid");
}

void TestInet::failures()
{
    QFETCH(QString, kind);
    HttpService server;
    // ClosedPort gives a loopback port with nobody listening, so the connection is refused at
    // once.
    const vx::test::ClosedPort closed;
    QString url = server.base() + QStringLiteral("/x?password=hidden");
    int timeout = 10000;
    if (kind == QLatin1String("down")) {
        url = QStringLiteral("http://127.0.0.1:%1/x?password=hidden").arg(closed.port());
    } else if (kind == QLatin1String("silent")) {
        server.fallback = HttpAnswer::stall();
        // A short timeout against a server that never answers keeps this case under a second.
        timeout = 300;
    } else {
        // Text that is not a URL must fail before any network use.
        url = QStringLiteral("no address at all");
    }
    const vx::InetReply reply = vx::OpenURL(url, timeout);
    QVERIFY(!reply.ok);
    // No HTTP reply was received in any of these cases, so the status stays 0 and no body text is
    // kept.
    QCOMPARE(reply.status, 0);
    QVERIFY(reply.text.isEmpty());
    QVERIFY(!reply.error.isEmpty());
    // The password value from the query must not leak into the error message.
    QVERIFY2(!reply.error.contains(QStringLiteral("hidden")), qPrintable(reply.error));
}

QTEST_GUILESS_MAIN(TestInet)
#include "test_inet.moc"
