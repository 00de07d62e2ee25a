#include <vx/rawprinter.h>

#include <vx/offthread.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <atomic>

namespace vx {

namespace {

std::atomic<int> g_lastJob{0};

constexpr int LpTimeoutMs = 30000;
constexpr int MaxJobFiles = 1000000;

bool writeJobFile(const QString &folder, const QString &queue, const QByteArray &data)
{
    if (!QDir().mkpath(folder))
        return false;
    const QDir dir(folder);
    for (int n = 1; n <= MaxJobFiles; ++n) {
        QFile file(dir.filePath(QStringLiteral("%1-%2.prn").arg(queue).arg(n)));
        if (file.exists())
            continue;
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists())
                continue;   // taken by another job meanwhile
            return false;
        }
        const bool written = file.write(data) == data.size();
        file.close();
        if (!written)
            file.remove();
        return written;
    }
    return false;
}

bool sendToLp(const QString &queue, const QString &document, const QByteArray &data)
{
    const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
    if (lp.isEmpty())
        return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{QStringLiteral("-d"), queue, QStringLiteral("-o"), QStringLiteral("raw")};
    if (!document.isEmpty())
        args << QStringLiteral("-t") << document;
    process.start(lp, args);
    if (!process.waitForStarted())
        return false;
    process.write(data);
    process.closeWriteChannel();
    if (!process.waitForFinished(LpTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

RawPrinter::~RawPrinter() { close(); }

QString RawPrinter::queueName(const QString &printerName)
{
    QString queue;
    for (const char32_t c : printerName.toUcs4()) {
        const bool kept = (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9')
                          || c == U'_' || c == U'-';
        queue += kept ? QChar(char16_t(c)) : QChar(u'_');
    }
    return queue;
}

bool RawPrinter::open(const QString &printerName)
{
    if (m_open || printerName.isEmpty())
        return false;
    m_name = printerName;
    m_open = true;
    return true;
}

int RawPrinter::startDoc(const QString &documentName, const QString &dataType)
{
    if (!m_open || m_inDoc || dataType.compare(QLatin1String("RAW"), Qt::CaseInsensitive) != 0)
        return 0;
    m_document = documentName;
    m_data.clear();
    m_inDoc = true;
    return ++g_lastJob;
}

bool RawPrinter::startPage()
{
    if (!m_inDoc || m_inPage)
        return false;
    m_inPage = true;
    return true;
}

qint64 RawPrinter::write(const QByteArray &bytes)
{
    if (!m_inDoc)
        return 0;
    m_data += bytes;
    return bytes.size();
}

bool RawPrinter::endPage()
{
    if (!m_inPage)
        return false;
    m_inPage = false;
    return true;
}

bool RawPrinter::endDoc()
{
    if (!m_inDoc)
        return false;
    m_inDoc = false;
    m_inPage = false;
    const bool delivered = deliver();
    m_data.clear();
    return delivered;
}

bool RawPrinter::close()
{
    if (!m_open)
        return false;
    m_inDoc = false;
    m_inPage = false;
    m_data.clear();
    m_open = false;
    return true;
}

bool RawPrinter::deliver() const
{
    const QString queue = queueName(m_name);
    const QByteArray folder = qgetenv(PrinterDirVariable);
    const QString document = m_document;
    const QByteArray data = m_data;
    // lp (or a job folder on a share) may hang: it runs off the calling thread, which serves
    // its events meanwhile. sendToLp gives up after LpTimeoutMs; the wait allows for its kill.
    const OffThreadResult<bool> delivered = readOffThread<bool>(
        [=] {
            return folder.isEmpty() ? sendToLp(queue, document, data)
                                    : writeJobFile(QString::fromLocal8Bit(folder), queue, data);
        },
        LpTimeoutMs + 5000);
    return delivered.done() && delivered.value;
}

} // namespace vx
