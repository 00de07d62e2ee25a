#pragma once
// This test's own executable started again as a helper process (a second holder of a lock, a
// writer to kill half-way). The child learns what to do from an environment variable, says so
// on standard output and stays until its standard input closes or it is killed; the object
// kills a child still running when it goes.
//
//   int main(int argc, char **argv)
//   {
//       QCoreApplication app(argc, argv);
//       if (qEnvironmentVariableIsSet("VX_X_CHILD"))
//           return child(qgetenv("VX_X_CHILD"));   // ends with vx::test::SelfChild::stay()
//       ...
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace vx::test {

class SelfChild {
public:
    SelfChild() = default;
    ~SelfChild();
    SelfChild(const SelfChild &) = delete;
    SelfChild &operator=(const SelfChild &) = delete;

    // Starts this executable with variable=what on top of env; as the second user
    // (vx/seconduser.h) when secondUser. False when it did not start.
    bool start(const QString &variable, const QString &what,
               QProcessEnvironment env = QProcessEnvironment::systemEnvironment(), bool secondUser = false);
    // The child's first line on standard output, trimmed; empty when none came in timeoutMs.
    QByteArray firstLine(int timeoutMs = 10000);
    // SIGKILL, then waits for the end.
    void kill();
    QProcess &process() { return m_process; }

    // In the child: waits until standard input closes; returns 0 for main to return.
    static int stay();

private:
    QProcess m_process;
};

} // namespace vx::test
