#pragma once
// A TCP client with the numbered states the hotel link works with:
//   0 closed, 4 resolving host, 6 connecting, 7 connected, 8 peer is closing, 9 error.
// Texts go out and come in as Windows-1252 bytes without framing; DataArrival hands over
// everything waiting at that moment.
#include <QObject>
#include <QString>

class QTcpSocket;

namespace hotel {

class TcpLink : public QObject {
    Q_OBJECT
public:
    enum State { Closed = 0, Open = 1, Listening = 2, Pending = 3, ResolvingHost = 4, HostResolved = 5,
                 Connecting = 6, Connected = 7, PeerClosing = 8, Error = 9 };

    explicit TcpLink(QObject *parent = nullptr);
    ~TcpLink() override;

    QString RemoteHost;
    int RemotePort = 0;

    // Starts connecting to RemoteHost:RemotePort; the outcome shows in State() later.
    // Returns the error's description when the call itself fails (empty host, port outside
    // 1..65535, socket not closed); "" otherwise.
    QString Connect();
    int State() const;
    // Sends the text as Windows-1252 bytes; false when not connected.
    bool SendData(const QString &text);
    // Everything received and not yet taken.
    QString GetData();
    void Close();

signals:
    void DataArrival(qint64 bytesTotal);

private:
    QTcpSocket *m_socket;
    bool m_error = false;
    bool m_peerClosed = false;
};

} // namespace hotel
