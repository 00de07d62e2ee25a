#include "salefiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <vx/paths.h>
#include <vx/textfile.h>

#include <cerrno>
#include <unistd.h>

namespace hotel {

namespace {
QString below(const char *name)
{
    return vx::paths::join(vx::paths::appDir(), QLatin1String(name));
}
} // namespace

QString SaleFiles::salePath() const { return below("\\Hotel.txt"); }
QString SaleFiles::answerPath() const { return below("\\HOTEL_RESPONSE.TXT"); }
QString SaleFiles::historyFolder() const { return below("\\Roomlink_History"); }
QString SaleFiles::recordPath() const { return below("\\ROOMLINK_POSTING.TXT"); }

bool SaleFiles::saleExists() const
{
    return vx::paths::fileExists(salePath());
}

vx::files::ReadResult SaleFiles::readSale() const
{
    return vx::files::readFile(salePath(), SaleLimit);
}

bool SaleFiles::removeSale() const
{
    return QFile::remove(salePath());
}

vx::files::Status SaleFiles::clearEarlierRun(bool *removed) const
{
    *removed = false;
    vx::files::removeStaleTemporaries(vx::paths::resolve(vx::paths::appDir()));
    vx::files::removeStaleTemporaries(historyFolder());
    if (::unlink(QFile::encodeName(answerPath()).constData()) == 0) {
        *removed = true;
        return {};
    }
    return errno == ENOENT ? vx::files::Status() : vx::files::Status::fromErrno(errno);
}

vx::files::Status SaleFiles::writeAnswer(const QString &line) const
{
    return vx::files::writeFile(answerPath(), vx::text::encode1252(line + QStringLiteral("\r\n")));
}

bool SaleFiles::copyToHistory(const QString &name) const
{
    const QString folder = historyFolder();
    if (!QFileInfo(folder).isDir()) {
        vx::paths::makeDir(folder);
        QCoreApplication::processEvents();
    }
    const vx::files::ReadResult sale = readSale();
    const bool copied = sale && !QFileInfo(folder).isSymLink()
                        && vx::files::writeFile(folder + QLatin1Char('/') + name, sale.bytes);
    QCoreApplication::processEvents();
    return copied;
}

} // namespace hotel
