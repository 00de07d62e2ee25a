// The real orderwall as a picking station while POS stand-ins write order files a line at a
// time, pausing between lines in one open: every line of every order is imported, whether
// the station sees the writers through file events or not (a POS on another machine).
#include <QtTest>

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <memory>
#include <vector>
#include <vx/database.h>
#include <vx/stalledshare.h>
#include <vx/testfolder.h>

namespace {

// Writes the order file "$1" a line at a time, pausing "$2" seconds between lines, in one open.
const QString SlowPos = QStringLiteral(R"(
f=$1; pause=$2; shift 2
exec 3>"$f"
first=1
for line in "$@"; do
    [ $first = 1 ] || sleep "$pause"
    first=0
    printf '%s\r\n' "$line" >&3
done
exec 3>&-
)");

QStringList orderLines(int orderNo, int count)
{
    QStringList lines;
    for (int l = 1; l <= count; ++l)
        lines << QStringLiteral("Item %1,1,,0,12,C07,,1045,,,,%2,,,,%3").arg(l).arg(orderNo).arg(500 + l);
    return lines;
}

struct Kitchen {
    vx::test::ProgramFolder folder;
    QString dbPath = folder.createDatabase("Posdata/KDS.mdb", "KDS");

    Kitchen()
    {
        QDir().mkpath(folder.file("KDSOrders"));
        QDir().mkpath(folder.file("KDSResult"));
    }
    // The station has looked at KDSOrders (its working folder's lock is there): it watches the
    // folder, when it can, from then on.
    bool stationLooked() const
    {
        QDirIterator locks(folder.file("KDSOrders/Working"), {".station.lock"}, QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        return locks.hasNext();
    }
    bool allTaken() const
    {
        if (!QDir(folder.file("KDSOrders")).entryList(QDir::Files).isEmpty())
            return false;
        QDirIterator claimed(folder.file("KDSOrders/Working"), QDir::Files, QDirIterator::Subdirectories);
        return !claimed.hasNext();
    }
    // "<order number>:<lines>" for each stored order, in order number.
    QStringList stored() const
    {
        vx::db::Connection c;
        c.openFile(dbPath);
        QStringList orders;
        for (auto rs = c.query("SELECT tblOrder.OrderNo AS OrderNo, COUNT(tblOrderItems.ID) AS Lines FROM tblOrder "
                               "LEFT JOIN tblOrderItems ON tblOrderItems.OrderID = tblOrder.ID "
                               "GROUP BY tblOrder.ID ORDER BY tblOrder.OrderNo");
             !rs.eof(); rs.moveNext())
            orders << rs.text("OrderNo") + ":" + QString::number(rs.integer("Lines"));
        return orders;
    }
};

} // namespace

class TestE2EImport : public QObject {
    Q_OBJECT
private slots:
    void pausingWritersLoseNoLine_data();
    void pausingWritersLoseNoLine();
};

void TestE2EImport::pausingWritersLoseNoLine_data()
{
    QTest::addColumn<bool>("fileEvents");
    QTest::addColumn<QString>("pause");   // seconds between two lines
    QTest::newRow("file events, 2.5 s pauses") << true << "2.5";
    QTest::newRow("no file events, 0.5 s pauses") << false << "0.5";
    QTest::newRow("no file events, 1 s pauses") << false << "1";
}

// Two POS stand-ins write orders of four lines with pauses while a whole order is moved in:
// each order is stored once with all its lines, and nothing is said.
void TestE2EImport::pausingWritersLoseNoLine()
{
    QFETCH(bool, fileEvents);
    QFETCH(QString, pause);
    Kitchen kitchen;
    QProcess station;
    QProcessEnvironment env = kitchen.folder.environment();
    station.setProcessEnvironment(fileEvents ? env : vx::test::withoutFileEvents(env));
    station.start(vx::test::executable("orderwall"), {});
    QVERIFY2(station.waitForStarted(10000), qPrintable(station.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(kitchen.stationLooked(), 30000);

    std::vector<std::unique_ptr<QProcess>> writers;
    for (int orderNo : {1, 3}) {
        auto &pos = writers.emplace_back(std::make_unique<QProcess>());
        const QString file = kitchen.folder.file(QStringLiteral("KDSOrders/%1.txt").arg(orderNo));
        pos->start("/bin/sh", QStringList{"-c", SlowPos, "pos", file, pause} + orderLines(orderNo, 4));
        QVERIFY(pos->waitForStarted(10000));
    }
    kitchen.folder.writeLines("2.tmp", orderLines(2, 3));
    QVERIFY(QFile::rename(kitchen.folder.file("2.tmp"), kitchen.folder.file("KDSOrders/2.txt")));
    for (auto &pos : writers) {
        QVERIFY(pos->waitForFinished(60000));
        QCOMPARE(pos->exitCode(), 0);
    }

    QTRY_VERIFY_WITH_TIMEOUT(kitchen.allTaken() && kitchen.stored().size() >= 3, 60000);
    QCOMPARE(kitchen.stored(), (QStringList{"1:4", "2:3", "3:4"}));
    QVERIFY(!kitchen.folder.exists("KDSOrders/Failed"));
    QCOMPARE(station.state(), QProcess::Running);
    const QString errors = QString::fromLocal8Bit(station.readAllStandardError());
    QVERIFY2(!errors.contains("MSGBOX"), qPrintable(errors));
    station.kill();
    station.waitForFinished(10000);
}

QTEST_GUILESS_MAIN(TestE2EImport)
#include "test_e2e_import.moc"
