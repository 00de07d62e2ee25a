#pragma once
// A program folder with a station's sales database and its POS configuration.
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <vx/database.h>
#include <vx/testfolder.h>

namespace tallytest {

struct Cashier {
    QString name;
    double turnover, cash, card, card2, charge;
};

inline void fillSales(const QString &path, const QList<Cashier> &cashiers)
{
    vx::db::Connection c;
    c.openFile(path);
    for (const Cashier &k : cashiers)
        c.execute(QStringLiteral("insert into tblSalesCashier (cashiername, turnoveramount, totalcash, totalcard, "
                                 "totalcard2, totalcharge) values (?, ?, ?, ?, ?, ?)"),
                  {k.name, k.turnover, k.cash, k.card, k.card2, k.charge});
    c.execute(QStringLiteral("insert into tblSalesFinancial (sDate, turnoveramount, TotalCash, TotalCard, TotalCard2, "
                             "TotalCharge, VoidAmount) values ('2026-12-12', 2400, 1, 2, 3, 4, 12.5)"));
    c.close();
}

inline QList<Cashier> demoCashiers()
{
    return {{QStringLiteral("Thandi"), 1000, 600, 400, 0, 0},
            {QStringLiteral("Andre"), 1400, 900, 300, 150, 50},
            {QStringLiteral("O'Brien"), 0, 0, 0, 0, 0}};
}

// Sales.mdb (and optionally SalesBak.mdb) in Posdata, the configuration with tender names.
inline void makeStation(vx::test::ProgramFolder &f, bool withTenderNames = true)
{
    fillSales(f.createDatabase(QStringLiteral("Posdata/Sales.mdb"), QStringLiteral("Sales")), demoCashiers());
    QStringList ini;
    if (withTenderNames)
        ini << QStringLiteral("[TENDERNAMES]") << QStringLiteral("CASH=Cash") << QStringLiteral("CARD=Credit Card")
            << QStringLiteral("CARD2=Debit Card") << QStringLiteral("CHARGE=Account");
    ini << QStringLiteral("[PRINTER_SETUP]") << QStringLiteral("RECEIPT_NAME=Generic / Text Only");
    f.writeLines(QStringLiteral("Posdata/Posconfig.ini"), ini);
}

inline QList<QVariantList> rows(const QString &path, const QString &sql)
{
    vx::db::Connection c;
    c.openFile(path);
    auto rs = c.query(sql);
    QList<QVariantList> out;
    for (; !rs.eof(); rs.moveNext()) {
        QVariantList r;
        for (int i = 0; i < rs.fieldCount(); ++i)
            r << rs.value(i);
        out << r;
    }
    return out;
}

// Another program on a database: the sqlite3 shell runs `begin` (a transaction it opens and
// the reads or writes that take its locks), keeps them holdMs, runs `end`, then commits. The
// constructor returns once the locks are held.
struct ShellHolder {
    QTemporaryDir dir;
    QProcess shell;
    bool holding = false;
    ShellHolder(const QString &database, const QByteArray &begin, int holdMs, const QByteArray &end = {})
    {
        const QString held = dir.filePath(QStringLiteral("held"));
        shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), database});
        if (!shell.waitForStarted(10000))
            return;
        shell.write(".timeout 5000\n" + begin + "\n.shell touch '" + held.toUtf8() + "'\n.shell sleep "
                    + QByteArray::number(holdMs / 1000.0, 'f', 3) + "\n" + end + "\nCOMMIT;\n");
        shell.closeWriteChannel();
        holding = QTest::qWaitFor([&] { return QFileInfo::exists(held) || shell.state() == QProcess::NotRunning; },
                                  30000)
            && QFileInfo::exists(held);
    }
    ~ShellHolder()
    {
        if (shell.state() != QProcess::NotRunning) {
            shell.kill();
            shell.waitForFinished(10000);
        }
    }
    // Waits for the shell; true when it committed without an error.
    bool finish()
    {
        const bool ended = shell.state() == QProcess::NotRunning || shell.waitForFinished(30000);
        return ended && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0
            && shell.readAllStandardError().isEmpty();
    }
};

} // namespace tallytest
