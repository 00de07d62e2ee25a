/*
 * Tests the db layer end to end against real database files. Every test starts from a new file
 * built from kScript at PosData/KDS.mdb, inside a temporary folder that VELTRIX_APP_DIR names as
 * the program folder, so relative data sources resolve there. The cases cover script creation and
 * its refusals, parsing and opening through connection text, busy timeouts, how bound values are
 * stored and read back, recordset navigation and copies, error causes, transactions, the commit
 * gate and rollback on close. Failures are caught as db::Error and compared by their description
 * text.
 */
#include "vx/database.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTime>
#include <QtTest>
#include <vx/databaseholder.h>
#include <vx/filecheck.h>
#include <vx/smalldisk.h>

using namespace vx;

using vx::test::fileBytes;

namespace {

// The script mixes line comments, a semicolon and a "--" inside a string literal, and a last
// statement with no semicolon. Splitting it correctly yields exactly two Notes rows.
const char *const kScript = R"(-- Test database
CREATE TABLE Orders (
  OrderID INTEGER PRIMARY KEY,  -- AutoNumber
  Item TEXT,
  Viewed INTEGER DEFAULT 0,     -- Yes/No
  Qty INTEGER,
  Price REAL,
  OrderDate TEXT,
  Note TEXT
);

CREATE TABLE Notes (Txt TEXT);
INSERT INTO Notes VALUES ('a;b -- not a comment');
INSERT INTO Notes VALUES ('last, without a semicolon')
)";

// Used only so the tests can check that the password never shows up in error text or logged
// messages.
const char *const kPassword = "Pw7x9Secret";

// Turns a thrown db::Error into its description. Other exceptions propagate, and the marker text
// means nothing was thrown.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const db::Error &e) {
        return e.description();
    }
    return QStringLiteral("<no error>");
}

// Messages Qt logs while a test runs.
QStringList g_logged;
// Collects every Qt message. It is installed only around the failing open in openFailures.
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    g_logged.append(msg);
}

} // namespace

class TestDatabase : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

private slots:
    // Set before any test runs, so that connection text with a path such as "\posdata\kds.MDB"
    // resolves below the temporary folder.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("VELTRIX_APP_DIR", m_dir.path().toUtf8());
    }

    // Runs before each test. The old file is removed first because createDatabase refuses a path
    // that already exists.
    void init()
    {
        QVERIFY(QDir(m_dir.path()).mkpath("PosData"));
        m_path = m_dir.filePath("PosData/KDS.mdb");
        QFile::remove(m_path);
        db::createDatabase(m_path, kScript);
    }

    // Column names match regardless of case ("txt", "TXT"). Ordering by rowid gives the rows in
    // insertion order.
    void createDatabaseRunsTheScript()
    {
        db::Connection c;
        c.openFile(m_path);
        auto rs = c.query("SELECT Txt FROM Notes ORDER BY rowid");
        QCOMPARE(rs.recordCount(), 2);
        QCOMPARE(rs.text("txt"), QString("a;b -- not a comment"));
        rs.moveNext();
        QCOMPARE(rs.text("TXT"), QString("last, without a semicolon"));
        rs.moveNext();
        QVERIFY(rs.eof());
    }

    // A refused create leaves an existing file byte for byte as it was. A script that fails part
    // way leaves neither the file nor its journal behind, and a missing folder is not created.
    void createDatabaseRefusals()
    {
        const QByteArray before = fileBytes(m_path);
        QVERIFY(errorOf([&] { db::createDatabase(m_path, "CREATE TABLE X (a);"); })
                    .contains("already exists"));
        QCOMPARE(fileBytes(m_path), before);

        const QString bad = m_dir.filePath("PosData/Bad.mdb");
        const QString error = errorOf([&] {
            db::createDatabase(bad, "CREATE TABLE A (x);\nCREATE TABLE A (y);\n");
        });
        QVERIFY2(error.contains("already exists"), qPrintable(error));   // the driver's text
        QVERIFY(!QFileInfo::exists(bad));
        QVERIFY(!QFileInfo::exists(bad + "-journal"));

        QVERIFY(errorOf([&] { db::createDatabase(m_dir.filePath("NoFolder/x.mdb"), kScript); })
                != "<no error>");
        QVERIFY(!QFileInfo::exists(m_dir.filePath("NoFolder")));
    }

    // Keys match regardless of case and values are trimmed. Text with no "key=" pairs is taken as
    // a bare path, and a missing Data Source gives an empty source and password.
    void connectionText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("password");
        QTest::newRow("full") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source= D:\\POS\\KDS.mdb ;"
                                 "Jet OLEDB:Database Password=abc;Persist Security Info=False"
                              << "D:\\POS\\KDS.mdb" << "abc";
        QTest::newRow("keys ignore case") << "data source=x.mdb;JET OLEDB:DATABASE PASSWORD= p "
                                          << "x.mdb" << "p";
        QTest::newRow("bare path") << " D:\\POS\\Stores\\Main\\Master.mdb "
                                   << "D:\\POS\\Stores\\Main\\Master.mdb" << "";
        QTest::newRow("no data source") << "Provider=x;" << "" << "";
    }

    void connectionText()
    {
        QFETCH(QString, text);
        QFETCH(QString, source);
        QFETCH(QString, password);
        const auto parsed = db::ConnectionText::parse(text);
        QCOMPARE(parsed.dataSource, source);
        QCOMPARE(parsed.password, password);
    }

    // The resolved path must equal m_path even though the given name differs in case. A new
    // connection applies BusyTimeoutMs, and a query after close fails with a message that mentions
    // "closed".
    void openThroughConnectionText()
    {
        db::Connection c;
        c.open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;"
                              "Jet OLEDB:Database Password=%2")
                   .arg("\\posdata\\kds.MDB", kPassword));   // below the program folder, case ignored
        QVERIFY(c.isOpen());
        QCOMPARE(c.filePath(), m_path);
        QCOMPARE(c.query("PRAGMA busy_timeout").integer("timeout"), db::Connection::BusyTimeoutMs);
        c.close();
        QVERIFY(!c.isOpen());
        QVERIFY(errorOf([&] { c.query("SELECT 1"); }).contains("closed"));
    }

    // A connection that must not wait in the engine: another program's exclusive lock fails
    // its open at once, as busy. The timeout holds for the next open, and changes at once on
    // an open connection.
    void busyTimeoutOfAConnection()
    {
        db::Connection c;
        c.setBusyTimeout(0);
        {
            // Another process holds an exclusive lock on the file. With a timeout of 0 the open
            // has to fail at once and report busy rather than wait.
            test::DatabaseHolder other(m_path, 3000, {}, true);
            QVERIFY(other.holding());
            try {
                c.openFile(m_path);
                QFAIL("opened past the exclusive lock");
            } catch (const db::Error &e) {
                QVERIFY2(e.isBusy(), qPrintable(e.description()));
            }
            QVERIFY(!c.isOpen());
            QVERIFY(other.finish());
        }
        // After the holder finishes, the same connection opens normally. It keeps the timeout of 0
        // set before the open, and a later setBusyTimeout changes it on the live connection.
        c.openFile(m_path);
        QCOMPARE(c.query("PRAGMA busy_timeout").integer("timeout"), 0);
        c.setBusyTimeout(250);
        QCOMPARE(c.query("PRAGMA busy_timeout").integer("timeout"), 250);
    }

    void openFailures_data()
    {
        // An empty value means no file is written at all, which is the "missing file" row.
        QTest::addColumn<QByteArray>("content");   // empty: no file at all
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing file") << QByteArray() << "Could not find file";
        QTest::newRow("text file") << QByteArray("[SETTINGS]\r\nLOCATION=1\r\n"
                                                 "this is not a database, it is some text that "
                                                 "is long enough to hold a header\r\n")
                                   << "file is not a database";
    }

    void openFailures()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        const QString path = m_dir.filePath("PosData/Other.mdb");
        QFile::remove(path);
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        g_logged.clear();
        // The handler is restored before the checks, so only messages from the open itself are
        // inspected.
        const auto old = qInstallMessageHandler(recordMessage);
        db::Connection c;
        const QString error = errorOf([&] {
            c.open(QStringLiteral("Data Source=%1;Jet OLEDB:Database Password=%2")
                       .arg(path, kPassword));
        });
        qInstallMessageHandler(old);
        QVERIFY2(error.contains(expected), qPrintable(error));
        QVERIFY(!error.contains(kPassword));
        QVERIFY(!g_logged.join('\n').contains(kPassword));
        QVERIFY(!c.isOpen());
        // Opening a missing file must not create an empty database. Opening a non-database must
        // leave its bytes untouched.
        if (content.isEmpty())
            QVERIFY(!QFileInfo::exists(path));   // never a new empty database
        else
            QCOMPARE(fileBytes(path), content);
    }

    void boundValuesAreData()
    {
        db::Connection c;
        c.openFile(m_path);
        // The quotes, semicolon and comment marker stay data because the value is bound. A "?"
        // inside a value is not taken as a placeholder either.
        const QString hostile = "O'Brien \"two\"; DROP TABLE Orders; --";
        QCOMPARE(c.execute("INSERT INTO Orders (Item, Note) VALUES (?, ?)", {hostile, "?"}), 1);
        const auto rs = c.query("SELECT Item, Note FROM Orders WHERE Item = ?", {hostile});
        QCOMPARE(rs.recordCount(), 1);
        QCOMPARE(rs.text("item"), hostile);
        QCOMPARE(rs.text("note"), QString("?"));
        QCOMPARE(c.query("SELECT COUNT(*) AS n FROM Orders").integer("N"), 1);
    }

    void yesNoValues()
    {
        db::Connection c;
        c.openFile(m_path);
        // True is stored as -1 and false as 0. So DESC puts false rows first, and ascending order
        // puts true rows first.
        c.execute("INSERT INTO Orders (Item, Viewed) VALUES (?, ?)", {"seen", true});
        c.execute("INSERT INTO Orders (Item, Viewed) VALUES (?, ?)", {"new", false});
        c.execute("INSERT INTO Orders (Item, Viewed) VALUES (?, ?)", {"seen too", true});

        auto raw = c.query("SELECT Viewed FROM Orders ORDER BY OrderID");
        QCOMPARE(raw.value("viewed"), QVariant(qlonglong(-1)));
        raw.moveNext();
        QCOMPARE(raw.value("viewed"), QVariant(qlonglong(0)));

        // Unviewed (0) before viewed (-1) in descending order; true first ascending.
        auto desc = c.query("SELECT Item, Viewed FROM Orders ORDER BY Viewed DESC, OrderID");
        QCOMPARE(desc.text("Item"), QString("new"));
        QVERIFY(!desc.yesNo("Viewed"));
        desc.moveNext();
        QCOMPARE(desc.text("Item"), QString("seen"));
        QVERIFY(desc.yesNo("Viewed"));
        auto asc = c.query("SELECT Item FROM Orders ORDER BY Viewed, OrderID");
        QCOMPARE(asc.text("Item"), QString("seen"));

        QCOMPARE(c.query("SELECT COUNT(*) AS n FROM Orders WHERE Viewed = ?", {true})
                     .integer("n"), 2);
        QCOMPARE(c.query("SELECT COUNT(*) AS n FROM Orders WHERE Viewed = ?", {false})
                     .integer("n"), 1);
    }

    void datesAndTimesAsText()
    {
        db::Connection c;
        c.openFile(m_path);
        // Dates, date-times and times are stored as text: "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" and
        // "HH:mm:ss".
        const QDate date(2024, 3, 5);
        const QDateTime when(date, QTime(7, 5, 9));
        c.execute("INSERT INTO Orders (Item, OrderDate, Note) VALUES (?, ?, ?)",
                  {"date", date, QTime(23, 0, 1)});
        c.execute("INSERT INTO Orders (Item, OrderDate) VALUES (?, ?)", {"stamp", when});
        auto rs = c.query("SELECT OrderDate, Note FROM Orders ORDER BY OrderID");
        QCOMPARE(rs.text("OrderDate"), QString("2024-03-05"));
        QCOMPARE(rs.text("Note"), QString("23:00:01"));
        rs.moveNext();
        QCOMPARE(rs.text("OrderDate"), QString("2024-03-05 07:05:09"));
        QCOMPARE(c.query("SELECT Item FROM Orders WHERE OrderDate = ?", {date}).text("item"),
                 QString("date"));
        // As text, "2024-03-05" sorts before "2024-03-05 07:05:09", so only the stamp row meets
        // ">=".
        QCOMPARE(c.query("SELECT Item FROM Orders WHERE OrderDate >= ?", {when}).recordCount(), 1);
    }

    void nullReads()
    {
        db::Connection c;
        c.openFile(m_path);
        // An invalid QVariant binds NULL, but a null QString binds an empty string. So Item is
        // Null while Note is not.
        c.execute("INSERT INTO Orders (Item, Qty, Price, Note) VALUES (?, ?, ?, ?)",
                  {QVariant(), QVariant(), QVariant(), QString()});
        const auto rs = c.query("SELECT Item, Qty, Price, Viewed, Note FROM Orders");
        QVERIFY(rs.isNull("Item"));
        QCOMPARE(rs.text("Item"), QString(""));
        QCOMPARE(rs.integer("Qty"), 0);
        QCOMPARE(rs.number("Price"), 0.0);
        // Null reads as the empty value of each accessor: "", 0, 0.0 and false.
        QVERIFY(!rs.yesNo("Qty"));
        QVERIFY(!rs.yesNo("Viewed"));   // the column's default
        QVERIFY(!rs.isNull("Note"));    // a null QString is text, bound as ""
        QCOMPARE(rs.text("Note"), QString(""));
    }

    // Values come back exactly as QtSql's own driver reads them: same type, same value,
    // Null as Null.
    void valuesReadAsTheDriverReadsThem_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::newRow("integer") << "42";
        QTest::newRow("largest integer") << "9223372036854775807";
        QTest::newRow("negative integer") << "-17";
        QTest::newRow("real") << "2.75";
        QTest::newRow("text") << "'Margherita'";
        QTest::newRow("text beyond ASCII") << "'Grüße, 寿司 😀'";
        QTest::newRow("empty text") << "''";
        QTest::newRow("text with a nul") << "'a' || char(0) || 'b'";
        QTest::newRow("Null") << "NULL";
        QTest::newRow("blob") << "x'00ff10'";
        QTest::newRow("empty blob") << "x''";
        // The last two rows give a 100000-character text and a 70000-byte zero blob, to check
        // values larger than a small buffer.
        QTest::newRow("long text") << "printf('%0100000d', 7)";
        QTest::newRow("long blob") << "zeroblob(70000)";
    }

    void valuesReadAsTheDriverReadsThem()
    {
        QFETCH(QString, expression);
        const QString sql = "SELECT " + expression + " AS v, 'after' AS w";
        QVariant expected;
        {
            // The reference connection lives in its own block, so every QSqlDatabase and QSqlQuery
            // handle is gone before removeDatabase runs.
            QSqlDatabase qt = QSqlDatabase::addDatabase("QSQLITE", "driver_reference");
            qt.setDatabaseName(m_path);
            QVERIFY(qt.open());
            QSqlQuery q(qt);
            QVERIFY(q.exec(sql) && q.next());
            expected = q.value(0);
        }
        QSqlDatabase::removeDatabase("driver_reference");

        db::Connection c;
        c.openFile(m_path);
        const auto rs = c.query(sql);
        QCOMPARE(rs.recordCount(), 1);
        const QVariant got = rs.value("v");
        QCOMPARE(got.typeId(), expected.typeId());
        QCOMPARE(got.isNull(), expected.isNull());
        QCOMPARE(got, expected);
        // The second column checks that reading an unusual first value does not disturb the column
        // after it.
        QCOMPARE(rs.text("w"), QString("after"));
    }

    // Each kind of parameter is stored as the kind of value the POS databases hold.
    void parameterKinds_data()
    {
        QTest::addColumn<QVariant>("param");
        QTest::addColumn<QString>("storedAs");
        QTest::addColumn<QVariant>("readBack");
        QTest::newRow("int") << QVariant(5) << "integer" << QVariant(qlonglong(5));
        QTest::newRow("long long") << QVariant(qlonglong(1) << 40) << "integer" << QVariant(qlonglong(1) << 40);
        QTest::newRow("double") << QVariant(1.25) << "real" << QVariant(1.25);
        // Booleans keep the -1 / 0 convention even when bound straight into an expression.
        QTest::newRow("true") << QVariant(true) << "integer" << QVariant(qlonglong(-1));
        QTest::newRow("false") << QVariant(false) << "integer" << QVariant(qlonglong(0));
        QTest::newRow("text") << QVariant(QString("Fries ½")) << "text" << QVariant(QString("Fries ½"));
        QTest::newRow("null text") << QVariant(QString()) << "text" << QVariant(QString(""));
        // A missing value is stored as NULL and reads back as a null QVariant typed QString.
        QTest::newRow("no value") << QVariant() << "null" << QVariant(QMetaType::fromType<QString>());
        QTest::newRow("bytes") << QVariant(QByteArray("\0\1", 2)) << "blob" << QVariant(QByteArray("\0\1", 2));
        // A QDate parameter is bound as ISO text, the same form used in datesAndTimesAsText.
        QTest::newRow("date") << QVariant(QDate(2024, 5, 17)) << "text" << QVariant(QString("2024-05-17"));
    }

    void parameterKinds()
    {
        QFETCH(QVariant, param);
        QFETCH(QString, storedAs);
        QFETCH(QVariant, readBack);
        db::Connection c;
        c.openFile(m_path);
        const auto rs = c.query("SELECT typeof(?) AS kind, ? AS v", {param, param});
        QCOMPARE(rs.text("kind"), storedAs);
        QCOMPARE(rs.value("v"), readBack);
    }

    // One statement a query; a mismatch of parameters is refused before anything runs.
    void refusedQueriesChangeNothing_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("message");
        // If the second statement ran, the DELETE would remove the kept row, so the final count of
        // 1 shows that nothing ran.
        QTest::newRow("a second statement") << "SELECT 1; DELETE FROM Orders" << QVariantList()
                                            << "multiple statements";
        QTest::newRow("too few parameters") << "DELETE FROM Orders WHERE Item = ? OR Note = ?"
                                            << QVariantList{"kept"} << "Parameter count mismatch";
        QTest::newRow("too many parameters") << "DELETE FROM Orders WHERE Item = ?"
                                             << QVariantList{"kept", "x"} << "Parameter count mismatch";
        // Text holding only a comment counts as having no statement and is refused as well.
        QTest::newRow("no statement") << "  -- nothing" << QVariantList() << "no statement";
    }

    void refusedQueriesChangeNothing()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(QString, message);
        db::Connection c;
        c.openFile(m_path);
        c.execute("INSERT INTO Orders (Item, Note) VALUES (?, ?)", {"kept", "kept"});
        // errorOf runs the query a second time only to build the failure message.
        QVERIFY2(errorOf([&] { c.query(sql, params); }).contains(message, Qt::CaseInsensitive),
                 qPrintable(errorOf([&] { c.query(sql, params); })));
        QCOMPARE(c.query("SELECT COUNT(*) AS n FROM Orders").integer("n"), 1);
    }

    // A long result of mixed values reads back row for row, in order, and a copy of the
    // recordset stands on its own.
    void longResultsReadWhole()
    {
        db::Connection c;
        c.openFile(m_path);
        // All 3000 inserts run in one transaction. Item carries i % 7 copies of é, Qty is Null
        // when i is a multiple of 5, and Note is Null when i is a multiple of 3 and an empty
        // string otherwise.
        constexpr int Rows = 3000;
        {
            db::Transaction t(c);
            for (int i = 1; i <= Rows; ++i) {
                c.execute("INSERT INTO Orders (Item, Qty, Price, Note) VALUES (?, ?, ?, ?)",
                          {QString("Item %1 ").arg(i) + QString(i % 7, QChar(0x00E9)), i % 5 ? QVariant(i) : QVariant(),
                           i * 0.5, i % 3 ? QVariant(QString()) : QVariant()});
            }
            t.commit();
        }
        auto rs = c.query("SELECT OrderID, Item, Qty, Price, Note FROM Orders ORDER BY OrderID");
        QCOMPARE(rs.recordCount(), Rows);
        // The copy is taken before the original is closed, and it must still read every row
        // afterwards.
        db::Recordset copy = rs;
        rs.close();
        int i = 1;
        for (copy.moveFirst(); !copy.eof(); copy.moveNext(), ++i) {
            QCOMPARE(copy.integer("OrderID"), i);
            QCOMPARE(copy.text("Item"), QString("Item %1 ").arg(i) + QString(i % 7, QChar(0x00E9)));
            QCOMPARE(copy.isNull("Qty"), i % 5 == 0);
            QCOMPARE(copy.integer("Qty"), i % 5 ? i : 0);
            QCOMPARE(copy.number("Price"), i * 0.5);
            QCOMPARE(copy.isNull("Note"), i % 3 == 0);
            QCOMPARE(copy.text(1), copy.text("Item"));   // by position as by name
            // Note reads as "" both when it is Null and when it holds an empty string.
            QCOMPARE(copy.text(4), QString(""));
        }
        QCOMPARE(i, Rows + 1);
    }

    // A recordset made from rows in memory gives back each value as it was given.
    void recordsetFromRows()
    {
        const QVariantList row{QVariant(7), QVariant(qlonglong(8)), QVariant(1.5), QVariant(QString("é")),
                               QVariant(true), QVariant(QDate(2024, 1, 2)), QVariant(), QVariant(QString())};
        // The second row has a single value. The row is filled out with invalid QVariants up to
        // the eight named columns.
        db::Recordset rs(QStringList{"a", "b", "c", "d", "e", "f", "g", "h"}, {row, {QVariant(1)}});
        QCOMPARE(rs.recordCount(), 2);
        for (int i = 0; i < row.size(); ++i) {
            QCOMPARE(rs.value(i).typeId(), row[i].typeId());
            QCOMPARE(rs.value(i), row[i]);
        }
        QVERIFY(rs.yesNo("E"));
        QVERIFY(rs.yesNo(4));
        QCOMPARE(rs.text(3), QString("é"));
        QCOMPARE(rs.text(5), QString("2024-01-02"));
        // A Null value reads as a null QString here, unlike a Null read from the database. Index 8
        // is one past the last column, and index -1 is refused the same way.
        QCOMPARE(rs.text(6), QString());
        QVERIFY(errorOf([&] { rs.text(8); }).contains("cannot be found"));
        QVERIFY(errorOf([&] { rs.yesNo(-1); }).contains("cannot be found"));
        rs.moveNext();
        QCOMPARE(rs.value(0), QVariant(1));
        QVERIFY(!rs.value(1).isValid());   // a short row is filled up
    }

    void lastInsertIdAndAffectedRows()
    {
        db::Connection c;
        c.openFile(m_path);
        c.execute("INSERT INTO Orders (Item) VALUES (?)", {"one"});
        // OrderID is an INTEGER PRIMARY KEY in a new table, so the ids run 1 and 2.
        QCOMPARE(c.lastInsertId(), 1);
        c.execute("INSERT INTO Orders (Item) VALUES (?)", {"two"});
        QCOMPARE(c.lastInsertId(), 2);
        QCOMPARE(c.query("SELECT Item FROM Orders WHERE OrderID = ?", {c.lastInsertId()})
                     .text("Item"), QString("two"));
        // execute returns the number of rows changed: the UPDATE touches both rows and the DELETE
        // matches none.
        QCOMPARE(c.execute("UPDATE Orders SET Qty = ?", {3}), 2);
        QCOMPARE(c.execute("DELETE FROM Orders WHERE Item = ?", {"none"}), 0);
    }

    void recordsetNavigationAndErrors()
    {
        db::Connection c;
        c.openFile(m_path);
        c.execute("INSERT INTO Orders (Item, Note) VALUES (?, ?)", {"first", "note one"});
        c.execute("INSERT INTO Orders (Item, Note) VALUES (?, ?)", {"second", "note two"});
        // Two columns whose names differ only in case: fieldName keeps each spelling, while lookup
        // by name ignores case and returns the first match, index 0.
        auto rs = c.query("SELECT Item AS name, Note AS NAME FROM Orders ORDER BY OrderID");
        QCOMPARE(rs.fieldCount(), 2);
        QCOMPARE(rs.fieldName(0), QString("name"));
        QCOMPARE(rs.fieldName(1), QString("NAME"));
        QCOMPARE(rs.fieldIndex("Name"), 0);
        QCOMPARE(rs.fieldIndex("missing"), -1);
        QCOMPARE(rs.recordCount(), 2);
        QVERIFY(!rs.bof() && !rs.eof());
        QCOMPARE(rs.value(0).toString(), QString("first"));
        QCOMPARE(rs.value(1).toString(), QString("note one"));
        rs.moveNext();
        QCOMPARE(rs.value(1).toString(), QString("note two"));
        QVERIFY(errorOf([&] { rs.value("missing"); }).contains("cannot be found"));
        QVERIFY(errorOf([&] { rs.value(2); }).contains("cannot be found"));
        rs.moveNext();
        QVERIFY(rs.eof());
        // Reading past the last row is an error about the current record, and moveFirst makes the
        // rows readable again.
        QVERIFY(errorOf([&] { rs.text("name"); }).contains("current record"));
        rs.moveFirst();
        QCOMPARE(rs.text("NAME"), QString("first"));
        rs.close();
        QVERIFY(rs.eof() && !rs.isOpen());

        const auto empty = c.query("SELECT Item FROM Orders WHERE OrderID < 0");
        QVERIFY(empty.eof() && empty.bof());
        QCOMPARE(empty.recordCount(), 0);
        // An empty result is at both BOF and EOF and still knows its column names.
        QCOMPARE(empty.fieldIndex("item"), 0);
    }

    void driverErrorsAreDescribed()
    {
        db::Connection c;
        c.openFile(m_path);
        QVERIFY(errorOf([&] { c.query("SELECT * FROM NoSuchTable"); })
                    .contains("no such table: NoSuchTable"));
        QVERIFY(errorOf([&] { c.execute("INSERT INTO Orders (Nope) VALUES (?)", {1}); })
                    .contains("Nope"));
    }

    // Errors say their cause: the input's values refused, or a condition of the database.
    void errorCauses_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("dataError");
        QTest::addColumn<bool>("condition");
        // The codes are SQLite's primary result codes: 19 constraint, 1 generic error, 5 busy, 8
        // read-only, 13 full.
        QTest::newRow("constraint") << "constraint" << 19 << true << false;
        QTest::newRow("no such table") << "schema" << 1 << false << false;
        QTest::newRow("locked by another connection") << "busy" << 5 << false << true;
        QTest::newRow("read-only disk") << "read-only" << 8 << false << true;
        QTest::newRow("full disk") << "full" << 13 << false << true;
    }
    void errorCauses()
    {
        QFETCH(QString, cause);
        QFETCH(int, code);
        QFETCH(bool, dataError);
        QFETCH(bool, condition);
        // A small mounted disk stands in for a read-only or full volume. The test is skipped when
        // the disk cannot be mounted.
        test::SmallDisk disk(512 * 1024);
        QString path = m_path;
        if (cause == "read-only" || cause == "full") {
            if (!disk.mounted())
                QSKIP(qPrintable(disk.why()));
            path = disk.path() + "/KDS.mdb";
            db::createDatabase(path, kScript);
        }
        db::Connection c, other;
        c.openFile(path);
        c.execute("CREATE UNIQUE INDEX IF NOT EXISTS OneItem ON Orders (Item)");
        c.execute("INSERT INTO Orders (Item) VALUES ('one')");
        c.close();
        if (cause == "read-only")
            QVERIFY(disk.setReadOnly(true));
        c.openFile(path);
        if (cause == "full")
            disk.fill();
        // c holds an uncommitted write, so the other connection, with a timeout of 0, fails as
        // busy when it starts its own transaction.
        if (cause == "busy") {
            other.openFile(path);
            other.execute("PRAGMA busy_timeout = 0");
            c.beginTrans();
            c.execute("INSERT INTO Orders (Item) VALUES ('two')");
        }
        // The failing statement runs on the second connection only in the busy case. In every
        // other case it runs on c itself.
        db::Connection &writer = cause == "busy" ? other : c;
        try {
            // The 300 KiB note cannot fit on the 512 KiB disk once fill() has run, which gives the
            // full-disk error.
            if (cause == "constraint")
                writer.execute("INSERT INTO Orders (Item) VALUES ('one')");
            else if (cause == "schema")
                writer.execute("INSERT INTO Nowhere (Item) VALUES ('one')");
            else if (cause == "busy")
                writer.beginTrans();
            else
                writer.execute("INSERT INTO Orders (Item, Note) VALUES (?, ?)", {"three", QString(300 * 1024, 'x')});
            QFAIL("the statement should have failed");
        } catch (const db::Error &e) {
            QCOMPARE(e.code(), code);
            QCOMPARE(e.isDataError(), dataError);
            QCOMPARE(e.isCondition(), condition);
        }
        c.close();
        other.close();
        // The disk is made writable again so that it can be cleaned up afterwards.
        if (cause == "read-only")
            QVERIFY(disk.setReadOnly(false));
    }

    void transactions()
    {
        db::Connection c, other;
        c.openFile(m_path);
        other.openFile(m_path);
        // The Transaction goes out of scope without commit when the second statement throws. This
        // rolls back the first insert, so the count is 0.
        try {
            db::Transaction t(c);
            QVERIFY(c.inTransaction());
            c.execute("INSERT INTO Orders (Item) VALUES (?)", {"rolled back"});
            c.execute("INSERT INTO Nowhere (Item) VALUES (?)", {"fails"});
            t.commit();
            QFAIL("the second statement should have failed");
        } catch (const db::Error &) {
        }
        QVERIFY(!c.inTransaction());
        QCOMPARE(c.query("SELECT COUNT(*) AS n FROM Orders").integer("n"), 0);

        {
            db::Transaction t(c);
            c.execute("INSERT INTO Orders (Item) VALUES (?)", {"kept"});
            c.execute("INSERT INTO Orders (Item) VALUES (?)", {"kept too"});
            t.commit();
        }
        QVERIFY(!c.inTransaction());
        // A second connection sees the rows only once they are committed.
        QCOMPARE(other.query("SELECT COUNT(*) AS n FROM Orders").integer("n"), 2);

        c.beginTrans();
        // A nested beginTrans is an error, and so is a commitTrans with no transaction open.
        QVERIFY(errorOf([&] { c.beginTrans(); }) != "<no error>");
        c.rollbackTrans();
        QVERIFY(errorOf([&] { c.commitTrans(); }) != "<no error>");
    }

    // Once the gate is closed, neither a transaction nor a statement outside one is stored;
    // reads still run.
    void commitGateRefusesEveryWrite()
    {
        db::Connection c, other;
        c.openFile(m_path);
        other.openFile(m_path);
        bool open = true;
        // The gate is checked before anything is stored. Once it returns false, both a transaction
        // and a lone statement fail with "given up", while reads still run and the row written
        // earlier stays.
        c.setCommitGate([&open] { return open; });
        c.execute("INSERT INTO Orders (Item) VALUES (?)", {"before"});
        open = false;
        QVERIFY(errorOf([&] {
                    db::Transaction t(c);
                    c.execute("INSERT INTO Orders (Item) VALUES (?)", {"in a transaction"});
                    t.commit();
                }).contains("given up"));
        QVERIFY(!c.inTransaction());
        QVERIFY(errorOf([&] { c.execute("INSERT INTO Orders (Item) VALUES (?)", {"alone"}); }).contains("given up"));
        QCOMPARE(c.query("SELECT COUNT(*) AS n FROM Orders").integer("n"), 1);
        QCOMPARE(other.query("SELECT Item FROM Orders").text("Item"), QString("before"));
    }

    void closeRollsBackOpenTransaction()
    {
        {
            db::Connection c;
            c.openFile(m_path);
            // The connection goes out of scope with this transaction still open.
            c.beginTrans();
            c.execute("INSERT INTO Orders (Item) VALUES (?)", {"never"});
        }
        db::Connection c;
        c.openFile(m_path);
        QCOMPARE(c.query("SELECT COUNT(*) AS n FROM Orders").integer("n"), 0);
        // The write succeeds, which shows the closed connection left no lock behind.
        c.execute("INSERT INTO Orders (Item) VALUES (?)", {"writable"});   // no lock left
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
