/*
 * Sends raw print jobs to lp, or writes them as numbered files to a folder named by an environment
 * variable. RawPrinter is a small state machine: open, then startDoc, write, any startPage/endPage
 * pairs, endDoc, then close; bytes are only buffered until endDoc, which delivers the whole
 * document at once. printDocument sends one buffer directly without that sequence. Both deliver
 * through deliverOffThread, so a hanging lp or share does not block the calling thread.
 */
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

// Job numbers shared by every RawPrinter in the process; startDoc returns 1 first, and 0 means it
// refused.
std::atomic<int> g_lastJob{0};

constexpr int LpTimeoutMs = 30000;
// An upper bound on the numbered names tried in one job folder.
constexpr int MaxJobFiles = 1000000;

bool writeJobFile(const QString &folder, const QString &queue, const QByteArray &data)
{
    if (!QDir().mkpath(folder))
        return false;
    const QDir dir(folder);
    for (int n = 1; n <= MaxJobFiles; ++n) {
        // Names run "<queue>-1.prn", "<queue>-2.prn", ...; the first unused number is taken.
        QFile file(dir.filePath(QStringLiteral("%1-%2.prn").arg(queue).arg(n)));
        if (file.exists())
            continue;
        // NewOnly fails when the name appears between the exists check and the open, so two
        // writers never share a file.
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

// Runs lp with the bytes on its standard input; empty when it took the job, else why not.
QString sendToLp(const QStringList &args, const QByteArray &data)
{
    const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
    if (lp.isEmpty())
        return QStringLiteral("the print command lp was not found");
    QProcess process;
    // Merged channels, so lp's error text is read back below with its output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(lp, args);
    if (!process.waitForStarted())
        return QStringLiteral("lp could not be started: ") + process.errorString();
    process.write(data);
    // lp reads the job until end of input; closing the write channel gives it that end.
    process.closeWriteChannel();
    if (!process.waitForFinished(LpTimeoutMs)) {
        process.kill();
        // Waits after the kill so that the process is reaped before the QProcess goes.
        process.waitForFinished();
        return QStringLiteral("lp did not take the job within %1 s").arg(LpTimeoutMs / 1000);
    }
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return {};
    const QString said = QString::fromLocal8Bit(process.readAll()).trimmed();
    return QStringLiteral("lp refused the job (exit code %1)").arg(process.exitCode())
           + (said.isEmpty() ? QString() : QStringLiteral(": ") + said);
}

// The job delivered off the calling thread, which serves its events meanwhile; the wait
// allows for lp's kill after its time.
QString deliverOffThread(const QString &queue, const QStringList &args, const QByteArray &data,
                         const QObject *context, bool *gaveUp)
{
    const QByteArray folder = qgetenv(RawPrinter::PrinterDirVariable);
    const OffThreadResult<QString> delivered = readOffThread<QString>(
        [=] {
            if (folder.isEmpty())
                return sendToLp(args, data);
            return writeJobFile(QString::fromLocal8Bit(folder), queue, data)
                       ? QString()
                       : QStringLiteral("the job file could not be written in ") + QString::fromLocal8Bit(folder);
        },
        LpTimeoutMs + 5000, context);
    if (gaveUp)
        *gaveUp = delivered.waited == Waited::GaveUp;
    if (delivered.done())
        return delivered.value;
    return delivered.waited == Waited::GaveUp ? QStringLiteral("the wait for the printer was given up")
                                              : QStringLiteral("the printer did not take the job in time");
}

} // namespace

RawPrinter::~RawPrinter() { close(); }

QString RawPrinter::queueName(const QString &printerName)
{
    QString queue;
    for (const char32_t c : printerName.toUcs4()) {
        const bool kept = (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9')
                          || c == U'_' || c == U'-';
        // One "_" per code point not kept, e.g. "HP LaserJet 4" gives "HP_LaserJet_4".
        queue += kept ? QChar(char16_t(c)) : QChar(u'_');
    }
    return queue;
}

bool RawPrinter::open(const QString &printerName)
{
    // Opening only records the name; nothing checks that the printer exists until endDoc.
    if (m_open || printerName.isEmpty())
        return false;
    m_name = printerName;
    m_open = true;
    return true;
}

int RawPrinter::startDoc(const QString &documentName, const QString &dataType)
{
    // Only the RAW data type is accepted, in any letter case.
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
    // Outside a document the bytes are dropped and 0 is reported.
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
    // The buffer is cleared whether or not delivery worked, so a failed job is not resent.
    m_data.clear();
    return delivered;
}

bool RawPrinter::close()
{
    if (!m_open)
        return false;
    m_inDoc = false;
    m_inPage = false;
    // Bytes of a document without endDoc are discarded, not sent.
    m_data.clear();
    m_open = false;
    return true;
}

bool RawPrinter::deliver() const
{
    // lp (or a job folder on a share) may hang: it runs off the calling thread.
    const QString queue = queueName(m_name);
    QStringList args{QStringLiteral("-d"), queue, QStringLiteral("-o"), QStringLiteral("raw")};
    if (!m_document.isEmpty())
        args << QStringLiteral("-t") << m_document;
    // Delivery succeeded when no reason came back.
    return deliverOffThread(queue, args, m_data, nullptr, nullptr).isEmpty();
}

QString printDocument(const QString &printer, const QString &title, int copies, const QByteArray &data,
                      const QObject *context, bool *gaveUp)
{
    QStringList args;
    // The printer name goes to lp as given, unlike deliver; queueName only names a job file.
    if (!printer.isEmpty())
        args << QStringLiteral("-d") << printer;
    if (copies > 1)
        args << QStringLiteral("-n") << QString::number(copies);
    if (!title.isEmpty())
        args << QStringLiteral("-t") << title;
    // With no printer, job files are named after "default".
    return deliverOffThread(printer.isEmpty() ? QStringLiteral("default") : RawPrinter::queueName(printer), args,
                            data, context, gaveUp);
}

} // namespace vx
