/*
 * Wraps a QTcpSocket behind the numbered states of the hotel link. Two flags, set from the
 * socket's error and disconnect signals, take precedence over the socket's own state, so a peer's
 * close or a failure stays visible until Close or the next Connect clears it. Arrivals are
 * announced with the byte count waiting, and GetData takes them whole.
 */
#include "tcplink.h"

#include <QTcpSocket>
#include <vx/textfile.h>

namespace hotel {

TcpLink::TcpLink(QObject *parent) : QObject(parent), m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { emit DataArrival(m_socket->bytesAvailable()); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError)
            m_peerClosed = true;
        else
            m_error = true;
    });
    // A disconnect that follows an error keeps State() at Error rather than PeerClosing.
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        if (!m_error)
            m_peerClosed = true;
    });
}

TcpLink::~TcpLink()
{
    m_socket->abort();
}

QString TcpLink::Connect()
{
    // Only Closed accepts Connect: a link left at PeerClosing or Error needs Close first.
    if (State() != Closed)
        return QStringLiteral("Invalid operation at current state");
    if (RemoteHost.trimmed().isEmpty() || RemotePort < 1 || RemotePort > 65535)
        return QStringLiteral("Invalid argument");
    m_error = false;
    m_peerClosed = false;
    m_socket->connectToHost(RemoteHost.trimmed(), quint16(RemotePort));
    return {};
}

int TcpLink::State() const
{
    if (m_error)
        return Error;
    if (m_peerClosed)
        return PeerClosing;
    switch (m_socket->state()) {
    case QAbstractSocket::HostLookupState:
        return ResolvingHost;
    case QAbstractSocket::ConnectingState:
        return Connecting;
    case QAbstractSocket::ConnectedState:
        return Connected;
    case QAbstractSocket::ClosingState:
        return PeerClosing;
    case QAbstractSocket::ListeningState:
        return Listening;
    default:
        return Closed;
    }
}

bool TcpLink::SendData(const QString &text)
{
    if (State() != Connected)
        return false;
    m_socket->write(vx::text::encode1252(text));
    m_socket->flush();
    return true;
}

QString TcpLink::GetData()
{
    return vx::text::decode1252(m_socket->readAll());
}

void TcpLink::Close()
{
    // abort drops unsent data and closes at once, without waiting for the peer.
    m_socket->abort();
    m_error = false;
    m_peerClosed = false;
}

} // namespace hotel
