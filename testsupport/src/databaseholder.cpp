/*
 * Runs the sqlite3 shell on the database with one script: a 5 s busy timeout, BEGIN, a touch of a
 * marker file in a private temporary folder, a sleep of holdMs, the caller's SQL and COMMIT. The
 * constructor waits for the marker; finish and the destructor wait for the shell or end it.
 */
#include <vx/databaseholder.h>

#include <QFileInfo>
#include <QTest>

namespace vx::test {

DatabaseHolder::DatabaseHolder(const QString &database, int holdMs, const QByteArray &sql, bool exclusive)
{
    const QByteArray held = m_dir.filePath(QStringLiteral("held")).toUtf8();
    m_process.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), database});
    if (!m_process.waitForStarted(10000))
        return;
    // holdMs 1500 becomes "sleep 1.500".
    m_process.write(QByteArray(".timeout 5000\nBEGIN ") + (exclusive ? "EXCLUSIVE" : "IMMEDIATE")
                    + ";\n.shell touch '" + held + "'\n.shell sleep "
                    + QByteArray::number(holdMs / 1000.0, 'f', 3) + "\n" + sql + "\nCOMMIT;\n");
    m_process.closeWriteChannel();
    // With -bail a failed BEGIN ends the shell before the touch, so no marker appears and
    // m_holding stays false.
    m_holding = QTest::qWaitFor([&] { return QFileInfo::exists(QString::fromUtf8(held)) || !running(); }, 30000)
                && QFileInfo::exists(QString::fromUtf8(held));
}

DatabaseHolder::~DatabaseHolder()
{
    if (running()) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

bool DatabaseHolder::finish(int timeoutMs)
{
    if (running() && !m_process.waitForFinished(timeoutMs))
        return false;
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0 && errors().isEmpty();
}

} // namespace vx::test
