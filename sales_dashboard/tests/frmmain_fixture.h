#pragma once
// A dashboard program folder for the main window's tests: DASHBOARD_CONFIG.INI, the store
// DEMO with its Setup.mdb, stations with their day totals, and the master's open tables.
#include <QDir>
#include <QProcess>
#include <QString>
#include <QVariant>
#include <vx/database.h>
#include <vx/programexit.h>
#include <vx/settings.h>
#include <vx/testfolder.h>

namespace dashtest {

// Makes "the program would end here" visible to the test as a ProgramEnded exception.
struct ExitSeam {
    ExitSeam() { vx::ProgramExit::setHandler([](int code) { throw vx::ProgramEnded(code); }); }
    ~ExitSeam() { vx::ProgramExit::setHandler({}); }
};

struct DashFolder {
    vx::test::ProgramFolder folder;

    explicit DashFolder(bool withConfig = true, const QString &store = QStringLiteral("DEMO"))
    {
        if (withConfig)
            folder.writeLines("DASHBOARD_CONFIG.INI", {"[GENERAL]", "ROWHEIGHT_TOP=30", "ROWHEIGHT_DATA=25",
                                                       "FONT=ARIAL", "FONTSIZE=9"});
        if (!store.isNull())
            vx::SaveSetting("VELTRIX", "COMMS", "STORENAME", store);
    }

    QString path(const QString &relative) const { return QDir::cleanPath(folder.file(relative)); }

    // Stores/<store>/Setup.mdb, made on first use.
    QString setupDatabase(const QString &relative = QStringLiteral("Stores/DEMO/Setup.mdb"))
    {
        if (!folder.exists(relative))
            folder.createDatabase(relative, "Setup");
        return folder.file(relative);
    }

    void addLocation(const QVariant &id, const QVariant &description, const QVariant &connectdetail,
                     const QVariant &active, const QString &setup = QStringLiteral("Stores/DEMO/Setup.mdb"))
    {
        vx::db::Connection c;
        c.openFile(setupDatabase(setup));
        c.execute("INSERT INTO tblLocations (id, description, connectdetail, tillactive) VALUES (?, ?, ?, ?)",
                  {id, description, connectdetail, active});
    }

    // A station below the program folder with its day totals.
    QString addStation(int id, const QString &name, const QString &relative, double turnover, int sales,
                       const QString &active = QStringLiteral("1"))
    {
        const QString db = folder.createDatabase(relative + "/Posdata/SalesDashboard.mdb", "SalesDashboard");
        vx::db::Connection c;
        c.openFile(db);
        c.execute("INSERT INTO tblSalesFinancial (sDate, turnoveramount, TurnoverQty, TotalCash, TotalCard) "
                  "VALUES (?, ?, ?, ?, ?)",
                  {QStringLiteral("2026-12-12"), turnover, sales, turnover * 0.6, turnover * 0.4});
        addLocation(id, name, path(relative), active);
        return db;
    }

    void setMaster(const QString &masterFolder)
    {
        folder.writeLines("Posdata/Posconfig.ini", {"[POS_STATIONS]", "Masterpath=" + masterFolder, "MasterTill=1"});
    }

    void addOpenTable(const QString &stationRelative, const QString &name)
    {
        folder.writeBytes(stationRelative + "/Resdat/" + name, QByteArray());
    }
};

// The sqlite3 shell runs `sql` on the database and is killed (SIGKILL) before it ends, as a
// till that dies mid-write: an open transaction leaves a hot journal, a WAL database keeps
// its write-ahead log.
inline bool killedWriter(const QString &database, const QByteArray &sql)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {database});
    if (!shell.waitForStarted())
        return false;
    shell.write(sql + "\n.print ready\n");
    QByteArray out;
    while (!out.contains("ready") && shell.waitForReadyRead(30000))
        out += shell.readAllStandardOutput();
    shell.kill();
    shell.waitForFinished();
    return out.contains("ready");
}

} // namespace dashtest
