#pragma once
// A loopback stand-in for the hotel system and a Roomlink program folder.
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <vx/testfolder.h>
#include <vx/textfile.h>

namespace hoteltest {

// Answers the in-house request with `inHouseReply` (in one write, or in segments of
// `segment` bytes `gapMs` apart, as a LAN delivers it; then closes the link when
// `closeAfterList`) and an accountpost text with `postReply` in one write (nothing when it is
// empty; the test then answers with send()). Everything received is kept, one entry per read.
class HotelServer : public QObject {
public:
    QByteArray inHouseReply;
    int segment = 0;
    int gapMs = 5;
    bool closeAfterList = false;
    QByteArray postReply = "{\"result\":\"Success\"}";
    QList<QByteArray> received;
    std::function<void()> onPosting;   // runs when a posting arrives, before the answer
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
                    if (data.contains("accountpost") && onPosting)
                        onPosting();
                    if (data == "\"request\" : \"inhouse\"")
                        writeInSegments(s, inHouseReply, 0);
                    else if (data.contains("accountpost") && !postReply.isEmpty())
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

private:
    void writeInSegments(QTcpSocket *s, const QByteArray &bytes, qsizetype from)
    {
        const qsizetype size = segment > 0 ? segment : bytes.size();
        s->write(bytes.mid(from, size));
        s->flush();
        if (from + size < bytes.size())
            QTimer::singleShot(gapMs, s, [this, s, bytes, from, size] { writeInSegments(s, bytes, from + size); });
        else if (closeAfterList)
            s->disconnectFromHost();
    }
};

// An in-house list of `rooms` rooms, names padded with `nameLength` letters.
inline QByteArray roomList(int rooms, int nameLength = 10)
{
    QByteArray list = "{\"rooms\":[";
    for (int i = 1; i <= rooms; ++i) {
        if (i > 1)
            list += ',';
        list += "{\"room\":\"" + QByteArray::number(100 + i) + "\",\"name\":\"Guest " + QByteArray::number(i)
                + ' ' + QByteArray(nameLength, 'x') + "\",\"resno\":\"" + QByteArray::number(70000 + i)
                + "\",\"split\":\"A\"}";
    }
    return list + "]}";
}

inline const QByteArray ThreeRooms =
    "{\"rooms\":[{\"room\":\"101\",\"name\":\"Anna Smith\",\"resno\":\"65460\",\"split\":\"A\"},"
    "{\"room\":102,\"name\":\"Ben Jones\",\"resno\":\"65461\",\"split\":\"B\"},"
    "{\"room\":\"204\",\"name\":\"Carla Diaz\",\"resno\":\"65490\",\"split\":\"A\"}]}";

inline const QStringList SaleLines = {"1234", "Main Bar", "W1", "08/11/2019", "09:45", "15.00",
                                      "Coke,Beverages,Charge,2,25.00", "Burger,Food,Charge,1,89.50"};

// replyWait: seconds of key ReplyWait; none when empty.
inline void writeIni(const vx::test::ProgramFolder &folder, const QString &ip, const QString &port,
                     const QString &replyWait = {})
{
    QStringList lines = {"[settings]", "IP=" + ip, "Port=" + port};
    if (!replyWait.isEmpty())
        lines << "ReplyWait=" + replyWait;
    folder.writeLines("ROOMLINK.ini", lines);
}

// The fields of record `index` of ROOMLINK_POSTING.TXT (hash, state, time, reservation,
// customer, split; empty when there is none).
inline QStringList postingRecord(const vx::test::ProgramFolder &folder, int index = 0)
{
    const QStringList lines = vx::text::readLines(folder.file("ROOMLINK_POSTING.TXT")).value_or(QStringList());
    return lines.value(index).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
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
