#pragma once
// A loopback stand-in for the payment terminal service, and a program folder set up for
// the bridge.
#include <QHash>
#include <QTcpServer>
#include <vx/closedport.h>
#include <QTcpSocket>
#include <QTimer>
#include <sys/socket.h>
#include <vx/settings.h>
#include <vx/testfolder.h>

namespace bridgetest {

class PaymentService : public QObject {
public:
    // What the service does once it has read a whole request.
    enum Mode {
        Answer,  // answers with status and reply, then closes
        Drop,    // waits dropAfterMs (the pin pad) and closes without answering
        Reset,   // waits dropAfterMs and resets the connection
        Hold,    // never answers
    };
    Mode mode = Answer;
    int dropAfterMs = 300;
    int connections = 0;
    QByteArray status = "200 OK";
    QByteArray reply = R"({"approved":true,"responseText":"APPROVED","receipt":"KORVA CARD\nAMOUNT  19.99\nAPPROVED"})";
    QList<QByteArray> requestLines;
    QList<QByteArray> bodies;

    PaymentService()
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                ++connections;
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    QByteArray &buffer = buffers[s];
                    buffer += s->readAll();
                    const int end = buffer.indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    int length = 0;
                    for (const QByteArray &line : buffer.left(end).split('\n'))
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toInt();
                    if (buffer.size() < end + 4 + length)
                        return;
                    requestLines.append(buffer.left(buffer.indexOf("\r\n")));
                    bodies.append(buffer.mid(end + 4, length));
                    buffer.clear();
                    if (mode == Hold)
                        return;
                    if (mode != Answer) {
                        QTimer::singleShot(dropAfterMs, s, [this, s] {
                            if (mode == Reset) {
                                // Linger 0: the close is a reset, not an orderly end.
                                const linger now{1, 0};
                                ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
                                s->abort();
                            }
                            else
                                s->disconnectFromHost();
                        });
                        return;
                    }
                    s->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: "
                             + QByteArray::number(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply);
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/payment").arg(server.serverPort()); }

    QTcpServer server;
    QHash<QTcpSocket *, QByteArray> buffers;
};

inline const QString kApp = QStringLiteral("VELTRIX");
inline const QString kSection = QStringLiteral("CARDPAYMENT");

inline QString success() { return vx::GetSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("<none>")); }

// The POS's request and the bridge's settings.
inline void setUp(vx::test::ProgramFolder &f, const QString &siteUrl, const QString &amount = QStringLiteral("19.99"))
{
    vx::SaveSetting(kApp, kSection, QStringLiteral("TERMINAL"), QStringLiteral("3"));
    vx::SaveSetting(kApp, kSection, QStringLiteral("CASHIERID"), QStringLiteral("17"));
    vx::SaveSetting(kApp, kSection, QStringLiteral("REFERENCE"), QStringLiteral("INV-1042"));
    vx::SaveSetting(kApp, kSection, QStringLiteral("AMOUNT"), amount);
    f.writeLines(QStringLiteral("Posdata/Posconfig.ini"),
                 {QStringLiteral("[PRINTER_SETUP]"), QStringLiteral("RECEIPT_NAME=Receipt Printer"),
                  QStringLiteral("[KORVA_CARD_INTEGRATION]"), QStringLiteral("SITEID=SITE-0042"),
                  QStringLiteral("SITEURL=") + siteUrl});
}

// The service's address on a port where nothing listens (held by `port` while it lives).
inline QString deadUrl(const vx::test::ClosedPort &port)
{
    return QStringLiteral("http://127.0.0.1:%1/payment").arg(port.port());
}

} // namespace bridgetest
