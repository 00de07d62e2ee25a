#pragma once
// A loopback TCP port where nothing listens, for "peer not reachable" cases. The port stays
// bound (not listening) for the object's lifetime, so a connection to it is refused and no
// other test running at the same time can be given it for a server of its own: a port
// taken from a server that was then closed could be handed to another process's server,
// which would then receive the request.
#include <QtGlobal>

namespace vx::test {

class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort &) = delete;
    ClosedPort &operator=(const ClosedPort &) = delete;
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

} // namespace vx::test
