/*
 * Tests the schema library end to end: that the list of names matches the .sql files plus the two
 * shared names, that lookups ignore case, and that every database it creates has the expected
 * tables, column types, defaults and Null rules. Each test slot makes its own
 * vx::test::ProgramFolder, creates one or more databases from a schema name there, and opens them
 * with vx::db::Connection. The two helpers in the anonymous namespace read the created file back
 * through SQLite's catalogue, giving tables sorted without regard to case and columns keyed by
 * upper-case name. Most slots are data-driven, so each row of a _data slot runs the matching slot
 * once.
 */
#include <vx/database.h>
#include <vx/schema.h>
#include <vx/testfolder.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <map>

namespace {

struct ColumnInfo {
    QString type;
    bool notNull = false;
    // Compared as text, so a column declared DEFAULT 0 must give exactly "0" in the yes/no and
    // copy tests.
    QString defaultValue; // as declared; empty when none
};

// Declared columns of a table, keyed by upper-case name.
std::map<QString, ColumnInfo> columnsOf(vx::db::Connection &c, const QString &table)
{
    // Keyed by upper-case name, so callers must upper-case the name they look up, as keyColumns
    // and yesNoColumnsDefaultToFalse do.
    std::map<QString, ColumnInfo> result;
    vx::db::Recordset rs = c.query(
        "SELECT name, type, \"notnull\" AS nn, dflt_value FROM pragma_table_info(?)", {table});
    for (; !rs.eof(); rs.moveNext())
        result[rs.text("name").toUpper()] = {rs.text("type").toUpper(), rs.integer("nn") != 0,
                                             rs.text("dflt_value")};
    return result;
}

// Every entry of type 'table' in sqlite_master counts, so comparing this list with an expected one
// fails on any extra or missing table.
QStringList tablesOf(vx::db::Connection &c)
{
    QStringList tables;
    vx::db::Recordset rs = c.query(
        "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name COLLATE NOCASE");
    for (; !rs.eof(); rs.moveNext())
        tables << rs.text("name");
    return tables;
}

} // namespace

// QtTest runs the private slots in declaration order, and each slot ending in _data supplies the
// rows for the slot of the same name without the suffix.
class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void everyDatabaseHasItsScript();
    void lookupIgnoresCase();

    void createsTheTables_data();
    void createsTheTables();

    void keyColumns_data();
    void keyColumns();

    void yesNoColumnsDefaultToFalse_data();
    void yesNoColumnsDefaultToFalse();
    void newRowsStartNotViewedPickedOrCompleted();

    void programStatementsRun_data();
    void programStatementsRun();

    void salesCopiesMatchSales_data();
    void salesCopiesMatchSales();

    void refusesUnknownNameAndExistingFile();
};

void TestSchema::everyDatabaseHasItsScript()
{
    // names() sorts without regard to case, so the list must follow that order: "Accounts" before
    // "AccountTrans" ('s' < 't'), "SalesBak" before "SalesDashboard", and "store" last.
    const QStringList expected{"Accounts", "AccountTrans",   "Dashboard", "KDS",  "Master", "PAWNDATA",
                               "Sales",    "SalesBak", "SalesDashboard", "Setup", "store"};
    QStringList names = vx::schema::names();
    QCOMPARE(names, expected);

    // The built-in scripts are the files of schema/, unchanged, each opening with a comment;
    // the backup and the dashboard's copy of Sales.mdb are made from its script.
    for (const char *copy : {"Dashboard", "SalesBak"})
        QCOMPARE(vx::schema::sql(copy), vx::schema::sql("Sales"));
    // Reads the .sql files from the source directory named by VELTRIX_SCHEMA_DIR, so the built-in
    // resource can be compared with the files it is meant to hold.
    QStringList sourceStems;
    const QStringList files = QDir(VELTRIX_SCHEMA_DIR).entryList({"*.sql"}, QDir::Files);
    for (const QString &f : files) {
        sourceStems << QFileInfo(f).completeBaseName();
        QFile file(QString(VELTRIX_SCHEMA_DIR) + "/" + f);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The resource text must equal the file's UTF-8 text exactly, so any difference between
        // the built-in script and the file in schema/ fails here.
        QCOMPARE(vx::schema::sql(QFileInfo(f).completeBaseName()), text);
        QVERIFY2(text.startsWith("-- "), qPrintable(f));
    }
    // Sorted the same way as names(), so the two lists can be compared directly.
    sourceStems.sort(Qt::CaseInsensitive);
    // Removing the two shared names from the expected list must leave exactly the file stems. A
    // new .sql file with no entry in expected, or an entry with no file, fails the comparison.
    QStringList scripts = expected;
    scripts.removeAll("Dashboard");
    scripts.removeAll("SalesBak");
    QCOMPARE(sourceStems, scripts);
}

// Both the shared-name table and the resource lookup compare without regard to case. That is why
// "salesbak" reaches Sales.sql, and why any spelling of a known name gives the same script.
void TestSchema::lookupIgnoresCase()
{
    QVERIFY(!vx::schema::sql("KDS").isEmpty());
    QCOMPARE(vx::schema::sql("kds"), vx::schema::sql("KDS"));
    QCOMPARE(vx::schema::sql("Pawndata"), vx::schema::sql("PAWNDATA"));
    QCOMPARE(vx::schema::sql("STORE"), vx::schema::sql("store"));
    QCOMPARE(vx::schema::sql("salesbak"), vx::schema::sql("Sales"));
    QVERIFY(vx::schema::sql("NoSuchDatabase").isEmpty());
    QVERIFY(vx::schema::sql("").isEmpty());
}

// One row per database name. Sales and its two copies share one expected list because they are
// built from the same script.
void TestSchema::createsTheTables_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("tables");
    const QStringList sales{"tblSalesCashier", "tblSalesFinancial", "tblVoid", "tblWastage"};
    QTest::newRow("KDS") << "KDS" << QStringList{"tblImportedFile", "tblOrder", "tblOrderItems"};
    QTest::newRow("PAWNDATA") << "PAWNDATA" << QStringList{"tblAccountSalesLine", "tblNumber", "tblSummary"};
    QTest::newRow("Accounts") << "Accounts" << QStringList{"tblAccountDetail", "tblNextID"};
    QTest::newRow("AccountTrans") << "AccountTrans" << QStringList{"tblLoyaltyBatch", "tblTransaction"};
    QTest::newRow("Setup") << "Setup" << QStringList{"tblLocations"};
    QTest::newRow("SalesDashboard") << "SalesDashboard"
                                    << QStringList{"tblSalesFinancial", "tblWastage"};
    QTest::newRow("Sales") << "Sales" << sales;
    QTest::newRow("SalesBak") << "SalesBak" << sales;
    QTest::newRow("Dashboard") << "Dashboard" << sales;
    QTest::newRow("Master") << "Master"
                            << QStringList{"tblImportedDocument", "tblLocations", "tblPurchase",
                                           "tblPurchaseItems", "tblQuote", "tblQuoteItems"};
    QTest::newRow("store") << "store" << QStringList{"tblStores"};
}

// The database is made under a Posdata/ subfolder. A size above zero shows the file was written,
// and the full table comparison rejects any extra table as well as a missing one.
void TestSchema::createsTheTables()
{
    QFETCH(QString, name);
    QFETCH(QStringList, tables);
    vx::test::ProgramFolder folder;
    const QString path = folder.createDatabase("Posdata/" + name + ".mdb", name);
    QVERIFY(QFileInfo(path).size() > 0);
    vx::db::Connection c;
    c.openFile(path);
    QCOMPARE(tablesOf(c), tables);
}

// Each row lists only the columns the programs rely on, so a table may have more columns than
// these without failing.
void TestSchema::keyColumns_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("table");
    // Each entry is split at its first space into the column name and the upper-cased declared
    // type.
    QTest::addColumn<QStringList>("columns"); // "Name TYPE"

    QTest::newRow("tblOrder") << "KDS" << "tblOrder"
        << QStringList{"ID INTEGER", "TableNo TEXT", "OrderNo TEXT", "Cashier TEXT",
                       "CustName TEXT", "TransNo TEXT", "TimeOrder TEXT", "sDate TEXT",
                       "ViewedTime TEXT", "PickedTime TEXT", "TimeComplete TEXT",
                       "DeliveryCo TEXT"};
    QTest::newRow("tblOrderItems") << "KDS" << "tblOrderItems"
        << QStringList{"ID INTEGER", "OrderID INTEGER", "Description TEXT", "Qty REAL",
                       "ItemType INTEGER", "LineID INTEGER", "Comment TEXT", "itemid INTEGER"};
    QTest::newRow("tblSummary") << "PAWNDATA" << "tblSummary"
        << QStringList{"id INTEGER", "CustID TEXT", "BuyNumber TEXT", "TransType TEXT",
                       "TotalPurchaseCost REAL", "TotalRepurchCost REAL", "PurchaseDate TEXT",
                       "RepurchaseDate TEXT", "Fees REAL", "Comment TEXT", "Custname TEXT",
                       "Cell TEXT", "IDnumber TEXT", "Address TEXT", "GoodsCollected INTEGER",
                       "Completed INTEGER", "Paymentmade REAL", "Paydate TEXT"};
    QTest::newRow("tblNumber") << "PAWNDATA" << "tblNumber" << QStringList{"BuyNumber INTEGER"};
    QTest::newRow("tblAccountDetail") << "Accounts" << "tblAccountDetail"
        << QStringList{"CUSTID INTEGER", "CurrentRunBalance REAL", "CARDNO TEXT", "CELL TEXT",
                       "ACCOUNTTYPE TEXT", "CUSTNAME TEXT", "SIGNUPDATE TEXT"};
    QTest::newRow("tblNextID") << "Accounts" << "tblNextID" << QStringList{"idnum INTEGER"};
    QTest::newRow("tblTransaction") << "AccountTrans" << "tblTransaction"
        << QStringList{"ID INTEGER", "CUSTID INTEGER", "SDATE TEXT", "stime TEXT",
                       "SaleValue REAL", "SaleNumber TEXT", "CurBal REAL", "NewBal REAL",
                       "Comment TEXT", "TransType REAL", "REFERENCE TEXT", "PosSaleNumber TEXT",
                       "POINTS INTEGER", "STORENAME TEXT", "NEWPOINTS REAL"};
    // Shared by Setup and Master, so both scripts must declare these tblLocations columns with the
    // same types.
    const QStringList locations{"id INTEGER", "description TEXT", "connectdetail TEXT",
                                "tillactive TEXT"};
    QTest::newRow("Setup tblLocations") << "Setup" << "tblLocations" << locations;
    QTest::newRow("Master tblLocations") << "Master" << "tblLocations" << locations;
    // Used for both SalesDashboard and Sales, so the two scripts must agree on every column of
    // tblSalesFinancial.
    const QStringList financial{
        "turnoveramount REAL",  "TurnoverQty INTEGER",     "TotalCash REAL",
        "TotalCard REAL",       "TotalCard2 REAL",         "TotalCharge REAL",
        "CreditTend1 REAL",     "CreditTend2 REAL",        "CreditTend3 REAL",
        "CreditTend4 REAL",     "CreditTend5 REAL",        "AccountAmount REAL",
        "RefundAmount REAL",    "RefundQty INTEGER",       "CancelSaleAmount REAL",
        "CancelSaleQty INTEGER", "VoidAmount REAL",        "VoidQty INTEGER",
        "NoSale INTEGER",       "AccountPaymentAmt REAL",  "DiscountAmount REAL",
        "StaffDiscAmount REAL", "MinusAmount REAL",        "CompItemAmount REAL",
        "VoucherAmount REAL",   "LaybyAmount REAL",        "PayoutAmount REAL",
        "ReceiveCashAmunt REAL"};
    QTest::newRow("SalesDashboard tblSalesFinancial") << "SalesDashboard" << "tblSalesFinancial"
                                                      << financial;
    QTest::newRow("Sales tblSalesFinancial") << "Sales" << "tblSalesFinancial" << financial;
    QTest::newRow("tblWastage") << "SalesDashboard" << "tblWastage"
                                << QStringList{"qty REAL", "amount REAL"};
    QTest::newRow("tblSalesCashier") << "Sales" << "tblSalesCashier"
        << QStringList{"cashiername TEXT", "turnoveramount REAL", "totalcash REAL",
                       "totalcard REAL", "totalcard2 REAL", "totalcharge REAL"};
    QTest::newRow("tblVoid") << "Sales" << "tblVoid"
        << QStringList{"ID INTEGER", "sdate TEXT", "stime TEXT", "Description TEXT", "qty REAL",
                       "amount REAL", "cashier TEXT", "authorisedby TEXT", "saleno INTEGER"};
    const QStringList items{"Description TEXT", "itemcode TEXT", "productcode TEXT", "Qty REAL",
                            "UnitPrice REAL", "Discount REAL", "LineTotal REAL",
                            "LineNo INTEGER", "CUSTID TEXT", "SDATE TEXT", "INVNO TEXT"};
    const QStringList header{"ID INTEGER", "INVNUMBER TEXT", "CUSTID INTEGER", "SDATE TEXT"};
    QTest::newRow("tblQuote") << "Master" << "tblQuote" << header;
    QTest::newRow("tblPurchase") << "Master" << "tblPurchase" << header;
    QTest::newRow("tblQuoteItems") << "Master" << "tblQuoteItems" << items;
    QTest::newRow("tblPurchaseItems") << "Master" << "tblPurchaseItems" << items;
    QTest::newRow("tblStores") << "store" << "tblStores" << QStringList{"storename TEXT"};
}

void TestSchema::keyColumns()
{
    QFETCH(QString, database);
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    vx::test::ProgramFolder folder;
    vx::db::Connection c;
    c.openFile(folder.createDatabase(database + ".mdb", database));
    // An empty map means the table does not exist in this database, which the next check reports
    // with the table's name.
    const auto declared = columnsOf(c, table);
    QVERIFY2(!declared.empty(), qPrintable(table));
    for (const QString &column : columns) {
        // For "Qty REAL" the name is "Qty" and the type "REAL".
        const QString name = column.section(' ', 0, 0);
        const QString type = column.section(' ', 1, 1);
        const auto it = declared.find(name.toUpper());
        QVERIFY2(it != declared.end(), qPrintable(table + "." + name + " is missing"));
        // The declared type text is compared, not SQLite's affinity, so a column declared DOUBLE
        // would fail where "REAL" is expected.
        QVERIFY2(it->second.type == type,
                 qPrintable(table + "." + name + " is " + it->second.type + ", not " + type));
    }
}

// Columns the programs treat as yes/no flags and that must start as False in a new row.
void TestSchema::yesNoColumnsDefaultToFalse_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("tblOrder") << "KDS" << "tblOrder"
                              << QStringList{"Viewed", "Picked", "Completed", "Collected"};
    QTest::newRow("tblOrderItems") << "KDS" << "tblOrderItems"
                                   << QStringList{"Picked", "Complete"};
    QTest::newRow("tblSummary flags") << "PAWNDATA" << "tblSummary"
                                      << QStringList{"GoodsCollected", "Completed"};
}

// Each listed flag must be declared INTEGER NOT NULL with a declared default of exactly "0", so a
// row inserted without it reads as False and never as Null.
void TestSchema::yesNoColumnsDefaultToFalse()
{
    QFETCH(QString, database);
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    vx::test::ProgramFolder folder;
    vx::db::Connection c;
    c.openFile(folder.createDatabase(database + ".mdb", database));
    const auto declared = columnsOf(c, table);
    for (const QString &name : columns) {
        const auto it = declared.find(name.toUpper());
        QVERIFY2(it != declared.end(), qPrintable(name));
        QCOMPARE(it->second.type, QString("INTEGER"));
        QVERIFY2(it->second.notNull, qPrintable(name + " accepts Null"));
        QCOMPARE(it->second.defaultValue, QString("0"));
    }
}

// Inserts rows that set only the columns the order import writes. The flag values must therefore
// come from the column defaults.
void TestSchema::newRowsStartNotViewedPickedOrCompleted()
{
    vx::test::ProgramFolder folder;
    vx::db::Connection c;
    c.openFile(folder.createDatabase("Posdata/KDS.mdb", "KDS"));
    // The import writes only these columns; the flags start at False.
    c.execute("INSERT INTO tblOrder (tableno, OrderNo, Cashier, custname, transno, timeorder, "
              "sdate) VALUES (?, ?, ?, ?, ?, ?, ?)",
              {"12", "77", "C07", "", "1045", "14:03:09", "2024-06-05"});
    // The new order's id becomes the OrderID of its item line and the key of the later UPDATE.
    const qint64 first = c.lastInsertId();
    c.execute("INSERT INTO tblOrderItems (OrderID, Description, Qty, lineid, ItemType, itemid) "
              "VALUES (?, ?, ?, ?, ?, ?)", {first, "Burger", 2, 1, 0, 501});
    c.execute("INSERT INTO tblOrder (tableno, OrderNo) VALUES (?, ?)", {"5", "78"});
    const qint64 second = c.lastInsertId();
    QVERIFY(second > first);
    // Binds true for Viewed. The checks below require it to read back as -1, the Access-style
    // True.
    c.execute("UPDATE tblOrder SET Viewed = ?, ViewedTime = ? WHERE id = ?",
              {true, "14:05:00", first});

    vx::db::Recordset rs = c.query(
        "SELECT ID, TABLENO, PICKED, COMPLETED, VIEWED, COLLECTED FROM tblOrder "
        "WHERE COMPLETED = 0 AND PICKED = 0 ORDER BY VIEWED DESC");
    QCOMPARE(rs.recordCount(), 2);
    QCOMPARE(rs.integer("ID"), second); // not viewed (0) sorts before viewed (-1)
    QCOMPARE(rs.value("VIEWED").toInt(), 0);
    rs.moveNext();
    QCOMPARE(rs.integer("ID"), first);
    QCOMPARE(rs.value("VIEWED").toInt(), -1);
    // yesNo reads -1 as true and 0 as false, and finds the field whatever case its name is given
    // in, e.g. "viewed".
    QVERIFY(rs.yesNo("viewed"));
    QVERIFY(!rs.yesNo("Picked"));
    QVERIFY(!rs.yesNo("Collected"));

    rs = c.query("SELECT Picked, Complete, Qty, Comment FROM tblOrderItems WHERE OrderID = ?",
                 {first});
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.value("Picked").toInt(), 0);
    QCOMPARE(rs.value("Complete").toInt(), 0);
    QCOMPARE(rs.number("Qty"), 2.0);
    // Comment has no default and was not written, so it stays Null, unlike the flag columns beside
    // it.
    QVERIFY(rs.isNull("Comment"));

    // A second connection in the same folder checks the PAWNDATA flags the same way.
    vx::db::Connection pawn;
    pawn.openFile(folder.createDatabase("Posdata/PAWNDATA.mdb", "PAWNDATA"));
    pawn.execute("INSERT INTO tblSummary (CustID, BuyNumber, TransType) VALUES (?, ?, ?)",
                 {"1234", "5000", "LOAN"});
    rs = pawn.query("SELECT GoodsCollected, Completed, Paymentmade FROM tblSummary");
    QCOMPARE(rs.value("GoodsCollected").toInt(), 0);
    QCOMPARE(rs.value("Completed").toInt(), 0);
    // Paymentmade has no default, so it stays Null while both flags read 0.
    QVERIFY(rs.isNull("Paymentmade"));
}

// Statements in the form the programs send them, with mixed case, Access-style parentheses, a
// trailing semicolon and DISTINCT(...). Each runs against a new, empty database, so only the table
// and column names and the SQL itself are checked, not any result rows.
void TestSchema::programStatementsRun_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");

    QTest::newRow("order list") << "KDS"
        << "SELECT ID, TABLENO, ORDERNO, CASHIER, TIMEORDER,PICKED,COMPLETED,VIEWED,CUSTNAME,"
           "DELIVERYCO from tblOrder WHERE COMPLETED = 0 and PICKED = 0 Order by id asc"
        << QVariantList{};
    QTest::newRow("order detail") << "KDS"
        << "SELECT tblOrder.id, tblOrder.TableNo, tblOrder.OrderNo, tblOrder.Cashier, "
           "tblOrder.CustName, tblOrder.TimeOrder,tblOrder.viewed, tblOrderItems.ID as lineID ,"
           "tblOrderItems.OrderID, tblOrderItems.Description, tblOrderItems.Qty, "
           "tblOrderItems.ItemType, tblOrderItems.LineID, tblOrderItems.Picked,"
           "tblOrderItems.comment FROM tblOrder LEFT JOIN tblOrderItems ON tblOrder.id = "
           "tblOrderItems.OrderID WHERE (((tblOrder.id)=?)) ORDER BY tblOrderItems.ID ASC;"
        << QVariantList{1};
    QTest::newRow("dispatch list, eight panels") << "KDS"
        << "SELECT ID, TABLENO, CASHIER, TIMEORDER,PICKED,COMPLETED,VIEWED,CUSTNAME,DELIVERYCO "
           "from tblOrder WHERE COMPLETED = -1 and collected = ? Order by ID desc"
        << QVariantList{false};
    QTest::newRow("recall list") << "KDS"
        << "SELECT ID, TABLENO,ORDERNO, CASHIER, PICKEDTIME,PICKED,COMPLETED,VIEWED,CUSTNAME,"
           "DELIVERYCO from tblOrder WHERE COMPLETED = 0 and PICKED = -1 Order by PICKEDTIME desc"
        << QVariantList{};
    QTest::newRow("complete order") << "KDS"
        << "UPDATE tblOrder SET TimeComplete = ?, Completed = ? where id = ?"
        << QVariantList{"14:10:00", true, 1};
    QTest::newRow("mark line") << "KDS"
        << "UPDATE tblOrderItems set picked = ?, comment = ? where id = ?"
        << QVariantList{true, "No Stock", 1};
    QTest::newRow("companies") << "KDS"
        << "SELECT DISTINCT(DELIVERYCO) from tblOrder WHERE COMPLETED = 0 " << QVariantList{};

    QTest::newRow("due report") << "PAWNDATA"
        << "SELECT id,CustID,BuyNumber,TransType,TotalPurchaseCost,TotalRepurchCost,"
           "PurchaseDate,RepurchaseDate,Fees,GoodsCollected,Comment,Custname,Cell,"
           "Paymentmade,Paydate from tblSummary WHERE RepurchaseDate >= ? AND "
           "RepurchaseDate <= ? AND Custname LIKE ? order by ID"
        << QVariantList{"2024-06-01", "2024-06-30", "%a%"};
    QTest::newRow("late report") << "PAWNDATA"
        << "SELECT id, IDnumber, Address from tblSummary WHERE RepurchaseDate <= ? "
           "AND completed =0 order by ID" << QVariantList{"2024-06-05"};
    QTest::newRow("next number") << "PAWNDATA" << "SELECT BuyNumber FROM tblNumber"
                                 << QVariantList{};

    QTest::newRow("balance") << "Accounts"
        << "SELECT CUSTID,CurrentRunBalance FROM tblAccountDetail where custid = ?"
        << QVariantList{1234};
    QTest::newRow("new loyalty account") << "Accounts"
        << "INSERT INTO tblAccountDetail (CARDNO,CUSTID,CELL,ACCOUNTTYPE,CUSTNAME,SIGNUPDATE) "
           "Values (?,?,?,?,?,?)"
        << QVariantList{"600100", "1041", "0821234567", "Loyalty Points", "Cust_1041",
                        "2024-06-05"};
    QTest::newRow("next id") << "Accounts" << "UPDATE tblNextID set idnum = ?" << QVariantList{2};

    QTest::newRow("pawn posting") << "AccountTrans"
        << "INSERT INTO tblTransaction (custid, sdate, stime, SaleValue, SaleNumber, CurBal, "
           "NewBal, Comment, TransType, REFERENCE, PosSaleNumber) "
           "VALUES (?,?,?,?,?,?,?,?,?,?,?)"
        << QVariantList{1234, "2024-06-05", "14:03:09", 800.0, "5000", 100.0, 900.0, "", 4.0,
                        "LOAN", "5000"};
    QTest::newRow("last points row") << "AccountTrans"
        << "SELECT ID,CUSTID,POINTS from tblTransaction where Custid = ? AND ID = "
           "(SELECT MAX(ID) from tblTransaction where Custid = ?)"
        << QVariantList{1234, 1234};

    QTest::newRow("station list") << "Setup"
        << "SELECT id,description,connectdetail,tillactive from tblLocations order by id"
        << QVariantList{};
    QTest::newRow("waste sums") << "SalesDashboard"
        << "SELECT sum(qty) as TQty, sum(amount) as tAmt from tblWastage" << QVariantList{};
    QTest::newRow("day totals") << "SalesDashboard" << "SELECT * FROM tblSalesFinancial"
                                << QVariantList{};
    QTest::newRow("voids") << "Sales" << "select * from tblVoid order by ID" << QVariantList{};
    QTest::newRow("cashier sums") << "Sales"
        << "select sum(totalcash) as NewCash, sum(totalcard) as newCard, sum(totalCard2) as "
           "newCard2, sum(totalCharge) as newcharge from tblSalesCashier " << QVariantList{};
    QTest::newRow("cashier list") << "SalesBak"
        << "Select cashiername from tblSalesCashier order by cashiername" << QVariantList{};
    QTest::newRow("master stations") << "Master" << "SELECT * FROM tblLocations order by ID"
                                     << QVariantList{};
    QTest::newRow("quote line") << "Master"
        << "INSERT INTO tblQuoteItems (Description, itemcode, productcode, Qty, UnitPrice, "
           "Discount, LineTotal, LineNo, CUSTID, SDATE, INVNO) VALUES (?,?,?,?,?,?,?,?,?,?,?)"
        << QVariantList{"Widget", "ABC1", "ABC1", 2.0, 10.5, 0.0, 21.0, 1, "42", "2024-06-05",
                        "INV100"};
    QTest::newRow("stores") << "store" << "SELECT * FROM tblStores" << QVariantList{};
}

// A row passes when its statement runs without error against a newly created database of the row's
// name.
void TestSchema::programStatementsRun()
{
    QFETCH(QString, database);
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    vx::test::ProgramFolder folder;
    vx::db::Connection c;
    c.openFile(folder.createDatabase(database + ".mdb", database));
    try {
        // A statement counts as a query only when its trimmed text begins with SELECT. A query
        // must report at least one field, and anything else is run with execute.
        if (sql.trimmed().startsWith("SELECT", Qt::CaseInsensitive))
            QVERIFY(c.query(sql, params).fieldCount() > 0);
        else
            c.execute(sql, params);
    } catch (const vx::db::Error &e) {
        // Turns the library's error into a test failure whose message is the error description, so
        // the failing statement's reason appears in the output.
        QFAIL(qPrintable(e.description()));
    }
}

void TestSchema::salesCopiesMatchSales_data()
{
    QTest::addColumn<QString>("copy");
    QTest::newRow("SalesBak") << "SalesBak";
    QTest::newRow("Dashboard") << "Dashboard";
}

// Builds Sales and one copy in the same folder, then requires the same tables and, in each table,
// the same column names, types and declared defaults. Not-null flags are not compared here.
void TestSchema::salesCopiesMatchSales()
{
    QFETCH(QString, copy);
    vx::test::ProgramFolder folder;
    vx::db::Connection sales, other;
    sales.openFile(folder.createDatabase("Sales.mdb", "Sales"));
    other.openFile(folder.createDatabase(copy + ".mdb", copy));
    QCOMPARE(tablesOf(other), tablesOf(sales));
    for (const QString &table : tablesOf(sales)) {
        const auto a = columnsOf(sales, table);
        const auto b = columnsOf(other, table);
        // Comparing sizes first means the name-by-name loop below also catches a column the copy
        // adds.
        QCOMPARE(b.size(), a.size());
        for (const auto &[name, info] : a) {
            const auto it = b.find(name);
            QVERIFY2(it != b.end(), qPrintable(table + "." + name));
            QCOMPARE(it->second.type, info.type);
            QCOMPARE(it->second.defaultValue, info.defaultValue);
        }
    }
}

// createDatabase must throw when the name is unknown or the file already exists, and must leave
// the disk as it found it in both cases.
void TestSchema::refusesUnknownNameAndExistingFile()
{
    vx::test::ProgramFolder folder;
    const QString missing = folder.file("Posdata/Nothing.mdb");
    QVERIFY_THROWS_EXCEPTION(vx::db::Error, vx::schema::createDatabase(missing, "Nothing"));
    // An unknown name fails before any file is made, so the path must still be absent afterwards.
    QVERIFY(!QFileInfo::exists(missing));

    // Puts a non-database file at the target path so the test can show it is neither replaced nor
    // changed.
    folder.writeBytes("Posdata/KDS.mdb", "keep me");
    QVERIFY_THROWS_EXCEPTION(vx::db::Error,
                             vx::schema::createDatabase(folder.file("Posdata/KDS.mdb"), "KDS"));
    QCOMPARE(folder.readBytes("Posdata/KDS.mdb"), QByteArray("keep me"));
}

// Gives the test a main() that needs no GUI. The .moc include is required because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
