#include "mdopendatabase.h"

#include <QFile>
#include <QFileInfo>
#include <vx/failpoint.h>
#include <vx/ini.h>
#include <vx/paths.h>

namespace tally {

namespace {

// Files SQLite keeps beside a database; a leftover one is replayed into whatever file next
// takes the database's name.
const char *const kSideFiles[] = {"-journal", "-wal", "-shm"};

// Opens the file and reads its schema, so a damaged file fails here and not later. An empty
// file, or one without the cashier table, is no sales database.
bool TryOpen(vx::ConnectionPtr &connection, const QString &path, QString &error, bool &busy)
{
    vx::CloseConnection(connection);
    busy = false;
    const QFileInfo info(path);
    if (info.isFile() && info.size() == 0) {
        error = QStringLiteral("The sales database is an empty file.");
        return false;
    }
    auto c = std::make_unique<vx::db::Connection>();
    try {
        c->open(vx::JetConnectionText(path));
        auto rs = c->query(QStringLiteral("select count(*) as n from sqlite_master where type = 'table' "
                                          "and name = 'tblSalesCashier' collate nocase"));
        if (rs.integer(QStringLiteral("n")) == 0) {
            c->close();
            error = QStringLiteral("no such table: tblSalesCashier");
            return false;
        }
    } catch (const vx::db::Error &e) {
        error = e.description();
        busy = error.contains(QLatin1String("locked"), Qt::CaseInsensitive)
            || error.contains(QLatin1String("busy"), Qt::CaseInsensitive);
        return false;
    }
    connection = std::move(c);
    return true;
}

bool AnyExists(const QString &base)
{
    if (QFileInfo::exists(base))
        return true;
    for (const char *side : kSideFiles)
        if (QFileInfo::exists(base + QLatin1String(side)))
            return true;
    return false;
}

// target.damaged, or target.damaged.2, .3, ... when an earlier one (or its side files) is there.
QString FreeDamagedName(const QString &target)
{
    const QString first = target + QStringLiteral(".damaged");
    QString name = first;
    for (int n = 2; AnyExists(name); ++n)
        name = first + QLatin1Char('.') + QString::number(n);
    return name;
}

// Moves the database and its side files aside under one free name, so that the side files
// stay paired with their database and none is left to meet the restored copy.
bool MoveAside(const QString &target, QString &error)
{
    const QString aside = FreeDamagedName(target);
    if (QFileInfo::exists(target) && !QFile::rename(target, aside)) {
        error = QStringLiteral("The damaged sales database could not be moved to ") + aside;
        return false;
    }
    for (const char *side : kSideFiles) {
        const QString from = vx::paths::resolve(target + QLatin1String(side));
        if (QFileInfo::exists(from) && !QFile::rename(from, aside + QLatin1String(side))) {
            error = QStringLiteral("The file could not be moved aside: ") + from;
            return false;
        }
    }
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
    // A backup that is no sales database itself never replaces the live file.
    {
        vx::ConnectionPtr check;
        QString backupWhy;
        bool backupBusy = false;
        const bool usable = TryOpen(check, partial, backupWhy, backupBusy);
        vx::CloseConnection(check);
        if (!usable) {
            QFile::remove(partial);
            if (error)
                *error = QStringLiteral("The backup %1 cannot be used: %2").arg(backup, backupWhy);
            return false;
        }
    }
    vx::failpoint("tallyfix.after-backup-copied");
    // The unreadable file is kept, with its journal, beside the restored one.
    QString moveError;
    if (!MoveAside(target, moveError)) {
        QFile::remove(partial);
        if (error)
            *error = moveError;
        return false;
    }
    vx::failpoint("tallyfix.after-damaged-moved");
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
