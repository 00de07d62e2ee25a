#include "mdopendatabase.h"

#include <QFile>
#include <QFileInfo>
#include <vx/ini.h>
#include <vx/paths.h>

namespace tally {

namespace {

// Opens the file and reads its schema, so a damaged file fails here and not later.
bool TryOpen(vx::ConnectionPtr &connection, const QString &path, QString &error, bool &busy)
{
    vx::CloseConnection(connection);
    busy = false;
    auto c = std::make_unique<vx::db::Connection>();
    try {
        c->open(vx::JetConnectionText(path));
        c->query(QStringLiteral("select count(*) from sqlite_master"));
    } catch (const vx::db::Error &e) {
        error = e.description();
        busy = error.contains(QLatin1String("locked"), Qt::CaseInsensitive)
            || error.contains(QLatin1String("busy"), Qt::CaseInsensitive);
        return false;
    }
    connection = std::move(c);
    return true;
}

// The program's log procedure: records nothing.
void LogErr(const QString &) {}

} // namespace

QString SalesDatabasePath(const QString &folder)
{
    return vx::paths::join(folder, QStringLiteral("PosData\\sales.mdb"));
}

QString SalesBackupPath(const QString &folder)
{
    const QString config = vx::paths::join(folder, QStringLiteral("Posdata\\POSCONFIG.INI"));
    const QString backupFolder = vx::ReadINI(config, QStringLiteral("BACKUP_PATH"), QStringLiteral("path"),
                                             folder + QStringLiteral("\\posdata"));
    return vx::paths::join(backupFolder, QStringLiteral("SalesBak.mdb"));
}

bool OpenSalesDatabase(vx::ConnectionPtr &connection, const QString &folder, QString *error)
{
    QString why;
    bool busy = false;
    if (TryOpen(connection, SalesDatabasePath(folder), why, busy))
        return true;
    const QString backup = SalesBackupPath(folder);
    if (busy || !vx::paths::fileExists(backup)) {
        if (error)
            *error = why;
        return false;
    }
    vx::CloseConnection(connection);
    const QString target = vx::paths::join(folder, QStringLiteral("posdata\\Sales.mdb"));
    // Copy beside the target first, so a failed copy leaves the old file in place.
    const QString partial = target + QStringLiteral(".restoring");
    QFile::remove(partial);
    if (!QFile::copy(backup, partial)) {
        if (error)
            *error = QStringLiteral("The backup could not be copied: ") + why;
        return false;
    }
    // The unreadable file is kept beside the restored one rather than deleted.
    if (QFileInfo::exists(target)) {
        QFile::remove(target + QStringLiteral(".damaged"));
        QFile::rename(target, target + QStringLiteral(".damaged"));
    }
    LogErr(QStringLiteral("Sales.mdb deleted. Error: ") + why);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        if (error)
            *error = QStringLiteral("The backup could not be copied: ") + why;
        return false;
    }
    LogErr(QStringLiteral("Salesbak database copied as the main sales database."));
    if (TryOpen(connection, SalesDatabasePath(folder), why, busy))
        return true;
    if (error)
        *error = why;
    return false;
}

} // namespace tally
