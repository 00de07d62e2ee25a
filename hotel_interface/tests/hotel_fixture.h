#pragma once
// A loopback stand-in for the hotel system and a Roomlink program folder.
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <vx/testfolder.h>
#include <vx/textfile.h>

namespace hoteltest {

// Answers the in-house request with `inHouseReply` and an accountpost text with
// `postReply`, each in one write. Everything received is kept, one entry per read.
class HotelServer : public QObject {
public:
    QByteArray inHouseReply;
    QByteArray postReply = "{\"result\":\"Success\"}";
    QList<QByteArray> received;
    QPointer<QTcpSocket> client;

    HotelServer()
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                client = s;
                ++connections;
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray data = s->readAll();
                    received.append(data);
                    if (data == "\"request\" : \"inhouse\"")
                        s->write(inHouseReply);
                    else if (data.contains("accountpost"))
                        s->write(postReply);
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return server.serverPort(); }
    void send(const QByteArray &bytes) { if (client) client->write(bytes); }

    QTcpServer server;
    int connections = 0;
};

inline const QByteArray ThreeRooms =
    "{\"rooms\":[{\"room\":\"101\",\"name\":\"Anna Smith\",\"resno\":\"65460\",\"split\":\"A\"},"
    "{\"room\":102,\"name\":\"Ben Jones\",\"resno\":\"65461\",\"split\":\"B\"},"
    "{\"room\":\"204\",\"name\":\"Carla Diaz\",\"resno\":\"65490\",\"split\":\"A\"}]}";

inline const QStringList SaleLines = {"1234", "Main Bar", "W1", "08/11/2019", "09:45", "15.00",
                                      "Coke,Beverages,Charge,2,25.00", "Burger,Food,Charge,1,89.50"};

inline void writeIni(const vx::test::ProgramFolder &folder, const QString &ip, const QString &port)
{
    folder.writeLines("ROOMLINK.ini", {"[settings]", "IP=" + ip, "Port=" + port});
}

// The texts of the journal lines ("<stamp>   ","<text>").
inline QStringList journal(const vx::test::ProgramFolder &folder)
{
    QStringList texts;
    const auto lines = vx::text::readLines(folder.file("Posdata/RoomlinkJournal.txt"));
    if (!lines)
        return texts;
    for (const QString &l : *lines) {
        const int at = l.indexOf(QStringLiteral("\",\""));
        texts.append(l.mid(at + 3, l.size() - at - 4));
    }
    return texts;
}

} // namespace hoteltest
