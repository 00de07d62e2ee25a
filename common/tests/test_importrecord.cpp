// The record of imported files: the table made from the schema when a database lacks it,
// a record that counts only with matching values, written and rolled back with the rows,
// and pruned by age in the table's own time format.
#include <vx/clock.h>
#include <vx/database.h>
#include <vx/importrecord.h>
#include <vx/testfolder.h>

#include <QTimeZone>
#include <QtTest>

namespace {

// Column name, type, not-null and key flags of a table, in order.
QStringList columnsOf(vx::db::Connection &c, const QString &table)
{
    QStringList columns;
    for (auto rs = c.query("SELECT name, type, \"notnull\" AS nn, pk FROM pragma_table_info(?)", {table}); !rs.eof();
         rs.moveNext())
        columns << rs.text("name") + " " + rs.text("type") + " " + rs.text("nn") + " " + rs.text("pk");
    return columns;
}

QString tableSql(vx::db::Connection &c, const QString &table)
{
    return c.query("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", {table}).text("sql");
}

const vx::ImportRecord::Table &tableNamed(const QString &name)
{
    for (const auto *t : {&vx::ImportRecord::ImportedFile, &vx::ImportRecord::ImportedDocument,
                          &vx::ImportRecord::LoyaltyBatch}) {
        if (t->name == name)
            return *t;
    }
    qFatal("no record table %s", qPrintable(name));
}

} // namespace

class TestImportRecord : public QObject {
    Q_OBJECT

    vx::test::ProgramFolder m_folder;

    // A fresh database of the table's schema, and one made from it without the table.
    QString database(const vx::ImportRecord::Table &t, bool withTable)
    {
        static int n = 0;
        const QString path = m_folder.createDatabase(QString("db%1.mdb").arg(++n), t.database);
        if (!withTable) {
            vx::db::Connection c;
            c.openFile(path);
            c.execute("DROP TABLE " + t.name);
        }
        return path;
    }

private slots:
    void cleanup() { vx::Clock::clearFixed(); }

    void tables_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("kitchen") << "tblImportedFile";
        QTest::newRow("online quotes") << "tblImportedDocument";
        QTest::newRow("loyalty upload") << "tblLoyaltyBatch";
    }

    // A database without the table gets the very table of the schema, once.
    void madeFromTheSchema_data() { tables_data(); }
    void madeFromTheSchema()
    {
        QFETCH(QString, table);
        const auto &t = tableNamed(table);
        vx::db::Connection fresh, old;
        fresh.openFile(database(t, true));
        old.openFile(database(t, false));
        QVERIFY(columnsOf(old, table).isEmpty());
        const vx::ImportRecord record(t);
        record.ensureTable(old);
        record.ensureTable(old);
        QCOMPARE(columnsOf(old, table), columnsOf(fresh, table));
        QVERIFY(!columnsOf(old, table).isEmpty());
        QCOMPARE(tableSql(old, table).remove("IF NOT EXISTS "), tableSql(fresh, table));
        record.ensureTable(fresh);   // nothing to do
        QCOMPARE(columnsOf(fresh, table), columnsOf(old, table));
    }

    // A record counts only when the key and every value given to match agree.
    void recorded_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QVariantList>("written");   // the match columns' values written
        QTest::addColumn<QVariantList>("asked");
        QTest::addColumn<bool>("recorded");
        const QString hash = vx::ImportRecord::sha256("order");
        QTest::newRow("file: same") << "tblImportedFile" << QVariantList{5, hash} << QVariantList{5, hash} << true;
        QTest::newRow("file: other size") << "tblImportedFile" << QVariantList{5, hash} << QVariantList{6, hash}
                                          << false;
        QTest::newRow("file: other bytes") << "tblImportedFile" << QVariantList{5, hash}
                                           << QVariantList{5, vx::ImportRecord::sha256("other")} << false;
        QTest::newRow("file: key only") << "tblImportedFile" << QVariantList{5, hash} << QVariantList{} << true;
        QTest::newRow("document: same") << "tblImportedDocument" << QVariantList{hash} << QVariantList{hash} << true;
        QTest::newRow("document: other bytes") << "tblImportedDocument" << QVariantList{hash}
                                               << QVariantList{vx::ImportRecord::sha256("x")} << false;
        QTest::newRow("batch") << "tblLoyaltyBatch" << QVariantList{} << QVariantList{} << true;
    }
    void recorded()
    {
        QFETCH(QString, table);
        QFETCH(QVariantList, written);
        QFETCH(QVariantList, asked);
        QFETCH(bool, recorded);
        const vx::ImportRecord record(tableNamed(table));
        vx::db::Connection c;
        c.openFile(database(record.table(), false));
        record.ensureTable(c);
        std::vector<std::pair<QString, QVariant>> columns;
        for (qsizetype i = 0; i < written.size(); ++i)
            columns.emplace_back(record.table().match.at(i), written.at(i));
        QVERIFY(!record.isRecorded(c, "key-1"));
        record.write(c, "key-1", columns);
        QCOMPARE(record.isRecorded(c, "key-1", asked), recorded);
        QVERIFY(!record.isRecorded(c, "key-2", asked));
        // Written again under the same key: still one row.
        record.write(c, "key-1", columns);
        QCOMPARE(c.query("SELECT COUNT(*) FROM " + table).value(0).toInt(), 1);
    }

    // The record goes with the rows: a rollback takes it back.
    void rolledBackWithTheRows()
    {
        const vx::ImportRecord record(vx::ImportRecord::ImportedFile);
        vx::db::Connection c;
        c.openFile(database(record.table(), false));
        {
            vx::db::Transaction t(c);
            record.ensureTable(c);
            c.execute("INSERT INTO tblOrder (OrderNo) VALUES ('7')");
            record.write(c, "station/claim~7.txt",
                         {{"FileName", "7.txt"}, {"FileSize", 3}, {"FileHash", vx::ImportRecord::sha256("abc")}});
            QVERIFY(record.isRecorded(c, "station/claim~7.txt", {3, vx::ImportRecord::sha256("abc")}));
        }
        QVERIFY(columnsOf(c, "tblImportedFile").isEmpty());   // made in the transaction too
        QCOMPARE(c.query("SELECT COUNT(*) FROM tblOrder").value(0).toInt(), 0);
    }

    // Times in the table's own format; rows older than the days given are pruned.
    void pruneByAge_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("stamp");   // of the fixed "now"
        QTest::newRow("local") << "tblImportedFile" << "2024-03-10 12:00:00";
        QTest::newRow("utc") << "tblImportedDocument" << "2024-03-10T11:00:00";
        QTest::newRow("batch") << "tblLoyaltyBatch" << "2024-03-10 12:00:00";
    }
    void pruneByAge()
    {
        QFETCH(QString, table);
        QFETCH(QString, stamp);
        const vx::ImportRecord record(tableNamed(table));
        vx::db::Connection c;
        c.openFile(database(record.table(), true));
        const QDateTime now(QDate(2024, 3, 10), QTime(12, 0), QTimeZone(3600));
        vx::Clock::setFixed(now.addDays(-8));
        record.write(c, "old");
        vx::Clock::setFixed(now.addDays(-6));
        record.write(c, "recent");
        vx::Clock::setFixed(now);
        record.write(c, "now");
        QCOMPARE(c.query("SELECT " + record.table().time + " FROM " + table + " WHERE " + record.table().key
                         + " = 'now'")
                     .text(0),
                 stamp);
        QCOMPARE(record.timeText(now), stamp);
        QCOMPARE(record.prune(c, 7), 1);
        QVERIFY(!record.isRecorded(c, "old"));
        QVERIFY(record.isRecorded(c, "recent"));
        QCOMPARE(record.prune(c, 7), 0);
    }

    void sha256()
    {
        QCOMPARE(vx::ImportRecord::sha256(""), QString("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    }
};

QTEST_GUILESS_MAIN(TestImportRecord)
#include "test_importrecord.moc"
