/*
 * Runs this same test executable again as a child, told what to do by one environment variable,
 * optionally as the second user through setpriv. The parent reads the child's first output line
 * and can kill it; in the child, stay() waits until standard input closes.
 */
#include "vx/selfchild.h"

#include "vx/seconduser.h"

#include <QCoreApplication>
#include <unistd.h>

namespace vx::test {

SelfChild::~SelfChild()
{
    if (m_process.state() != QProcess::NotRunning)
        kill();
}

bool SelfChild::start(const QString &variable, const QString &what, QProcessEnvironment env, bool secondUser)
{
    env.insert(variable, what);
    m_process.setProcessEnvironment(env);
    if (secondUser) {
        const auto [program, arguments] = SecondUser::command(QCoreApplication::applicationFilePath());
        m_process.start(program, arguments);
    } else {
        m_process.start(QCoreApplication::applicationFilePath(), {});
    }
    return m_process.waitForStarted(10000);
}

QByteArray SelfChild::firstLine(int timeoutMs)
{
    // timeoutMs limits each wait, not the whole call: waiting stops once a whole line is buffered
    // or a wait times out, and the latter gives an empty array.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(timeoutMs)) {
    }
    return m_process.canReadLine() ? m_process.readLine().trimmed() : QByteArray();
}

void SelfChild::kill()
{
    m_process.kill();   // SIGKILL
    m_process.waitForFinished(10000);
}

int SelfChild::stay()
{
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}

} // namespace vx::test
