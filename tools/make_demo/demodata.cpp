/*
 * Builds a demo program folder: settings files, databases made from named schemas and filled with
 * sample rows, text files and a short beep sound. makeDemoFolder drives a Builder that creates
 * only what is missing and notes every path in Result as created or kept, so running again over
 * the same folder leaves existing files untouched. Sample data sits in static tables (kitchen
 * orders, accounts, pawn tickets, sales), and fill functions turn them into INSERTs inside one
 * transaction per new database. All dates and times derive from the `now` passed in, so rows land
 * a fixed number of minutes or days in the past. The waiting kitchen order and the loyalty upload
 * files are written only alongside a database made in the same run.
 */
#include "demodata.h"

#include <vx/database.h>
#include <vx/inifile.h>
#include <vx/paths.h>
#include <vx/schema.h>
#include <vx/textfile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vx::demo {

namespace {

// One store name shared by the stores table, the loyalty point rows and the quote.
const QString StoreName = QStringLiteral("DEMO");

// ISO text forms used for every date and time column filled below.
QString isoDate(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
QString isoTime(const QTime &t) { return t.toString(QStringLiteral("HH:mm:ss")); }

// Creates what is missing below the root and notes what it found.
class Builder {
public:
    // Keeps a reference to result, so the Result must outlive the Builder.
    Builder(QString root, Result &result) : m_root(std::move(root)), m_result(result) {}

    // Every relative path is joined under the root.
    QString path(const QString &relative) const { return vx::paths::join(m_root, relative); }

    // An existing folder is neither created nor noted as kept; a missing one is made and noted as
    // created. A failure throws, which ends the whole build.
    void folder(const QString &relative)
    {
        if (vx::paths::dirExists(path(relative)))
            return;
        if (!vx::paths::makeDir(path(relative)))
            throw std::runtime_error(("Cannot create the folder " + path(relative)).toStdString());
        // The trailing slash tells folders apart from files in the created list.
        m_result.created << relative + QLatin1Char('/');
    }

    // True when the file is missing, after making its folder; false (noted as kept) when
    // it exists already.
    bool wanted(const QString &relative)
    {
        if (vx::paths::fileExists(path(relative))) {
            m_result.kept << relative;
            return false;
        }
        // QFileInfo gives "." as the parent of a bare name: "KDS.INI" needs no folder, while
        // "Posdata/KDS.mdb" makes sure Posdata exists.
        const QString parent = QFileInfo(relative).path();
        if (parent != QLatin1String("."))
            folder(parent);
        return true;
    }

    void created(const QString &relative) { m_result.created << relative; }

    void ini(const QString &relative,
             const std::vector<std::pair<QString, std::vector<std::pair<QString, QString>>>> &sections)
    {
        // An existing file is skipped entirely, so no values are merged into it.
        if (!wanted(relative))
            return;
        IniDocument doc;
        for (const auto &[section, keys] : sections)
            for (const auto &[key, value] : keys)
                doc.setValue(section, key, value);
        if (!doc.save(path(relative)))
            throw std::runtime_error(("Cannot write " + path(relative)).toStdString());
        created(relative);
    }

    void textFile(const QString &relative, const QStringList &lines)
    {
        if (!wanted(relative))
            return;
        if (!vx::text::writeLines(path(relative), lines))
            throw std::runtime_error(("Cannot write " + path(relative)).toStdString());
        created(relative);
    }

    void binaryFile(const QString &relative, const QByteArray &bytes)
    {
        if (!wanted(relative))
            return;
        QFile file(path(relative));
        // A failed open and a short write both count as failure. An empty QByteArray writes 0 of 0
        // bytes and succeeds, which is how the empty open-table files get made.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw std::runtime_error(("Cannot write " + path(relative)).toStdString());
        created(relative);
    }

    // A new database from the schema, filled in one transaction. True when it was made
    // now, false when it existed.
    bool database(const QString &relative, const QString &schema,
                  const std::function<void(vx::db::Connection &)> &fill = {})
    {
        if (!wanted(relative))
            return false;
        const QString file = path(relative);
        // The schema makes the file first; the connection is then opened on it.
        vx::schema::createDatabase(file, schema);
        // Without a fill the database stays exactly as the schema made it.
        if (fill) {
            vx::db::Connection c;
            c.openFile(file);
            vx::db::Transaction t(c);
            // commit is only reached once fill has returned; if fill throws, the exception leaves
            // database() before created() notes the file.
            fill(c);
            t.commit();
            c.close();
        }
        created(relative);
        // True only when the file was made in this run; callers use this to decide on files that
        // belong with fresh data.
        return true;
    }

private:
    QString m_root;
    Result &m_result;
};

// ---- Kitchen -------------------------------------------------------------------------

struct Line {
    const char *description;
    double qty;
    // Modifier lines carry itemId 0 and follow the main line they belong to.
    int itemType; // 0 main line, 1 modifier
    int itemId;   // 0 for modifiers
    // Per-line picked only shows on Open orders; fillKitchen marks every line picked once its
    // order is Picked or Completed.
    bool picked = false;
    // Null when the line has no comment; it is stored as NULL.
    const char *comment = nullptr;
};

enum class OrderState { Open, Picked, Completed };

struct Order {
    const char *tableNo;
    const char *orderNo;
    const char *cashier;
    const char *customer;
    const char *transNo;
    // Sets the order time back from now: 52 puts it 3120 s earlier.
    int minutesAgo;
    bool viewed;
    const char *deliveryCo;
    OrderState state;
    std::vector<Line> lines;
};

const std::vector<Order> &kitchenOrders()
{
    // Built once on first use and returned by reference. Fifteen orders run from 52 to 2 minutes
    // ago: two Completed, one Picked, the rest Open, and the last nine are not yet viewed.
    static const std::vector<Order> orders{
        {"3", "1041", "Anna", "", "20311", 52, true, "", OrderState::Completed,
         {{"Cappuccino", 2, 0, 3101}, {"Croissant", 2, 0, 2204}}},
        {"8", "1042", "Sipho", "Mr Naidoo", "20312", 47, true, "", OrderState::Completed,
         {{"Fish & Chips", 1, 0, 1107}, {"Tartare Sauce", 1, 1, 0}}},
        {"5", "1043", "Anna", "", "20313", 41, true, "", OrderState::Picked,
         {{"Cheese Burger", 2, 0, 1001, true}, {"No Onion", 1, 1, 0, true},
          {"Chips Large", 1, 0, 1020, true}}},
        {"12", "1044", "Sipho", "Lerato", "20314", 38, true, "", OrderState::Open,
         {{"Steak 300g", 1, 0, 1150, true}, {"Medium Rare", 1, 1, 0, true},
          {"Pepper Sauce", 1, 1, 0, true}, {"Greek Salad", 1, 0, 1201},
          {"Garlic Bread", 1, 0, 1210, false, "No Stock"}}},
        {"TA", "1045", "Mark", "Thabo", "20315", 35, true, "QuickDrop", OrderState::Open,
         {{"Chicken Wings 6", 2, 0, 1060, true}, {"Hot", 2, 1, 0, true},
          {"Coke 330ml", 2, 0, 3010}}},
        // The big table: twelve lines, modifiers included.
        {"6", "1046", "Anna", "Birthday table", "20316", 31, true, "", OrderState::Open,
         {{"Margherita Pizza", 2, 0, 1301, true},
          {"Extra Cheese", 1, 1, 0, true},
          {"Lamb Curry", 1, 0, 1402},
          {"Rice", 1, 1, 0},
          {"Steak 300g", 2, 0, 1150},
          {"Well Done", 1, 1, 0},
          {"Mushroom Sauce", 2, 1, 0},
          {"Greek Salad", 1, 0, 1201},
          {"Chips Large", 2, 0, 1020},
          {"Garlic Bread", 2, 0, 1210},
          {"Kids Burger", 1, 0, 1005},
          {"No Sauce", 1, 1, 0}}},
        {"9", "1047", "Mark", "", "20317", 26, false, "", OrderState::Open,
         {{"Crème Brûlée", 2, 0, 1801}, {"Cappuccino", 2, 0, 3101}}},
        {"TA", "1048", "Sipho", "Nomsa", "20318", 22, false, "CityRunner", OrderState::Open,
         {{"Cheese Burger", 1, 0, 1001}, {"Extra Bacon", 1, 1, 0}, {"Chips Large", 1, 0, 1020},
          {"Milkshake Vanilla", 1, 0, 3050}}},
        {"2", "1049", "Anna", "", "20319", 18, false, "", OrderState::Open,
         {{"Fish & Chips", 2, 0, 1107}, {"Lemon Wedge", 2, 1, 0}, {"Coke 330ml", 2, 0, 3010}}},
        {"14", "1050", "Mark", "Mrs Botha", "20320", 15, false, "", OrderState::Open,
         {{"Lamb Curry", 1, 0, 1402}, {"Rice", 1, 1, 0}, {"Roti", 2, 0, 1410}}},
        {"TA", "1051", "Sipho", "Kevin", "20321", 12, false, "QuickDrop", OrderState::Open,
         {{"Margherita Pizza", 1, 0, 1301}, {"Chicken Wings 6", 1, 0, 1060},
          {"Lemon Pepper", 1, 1, 0}}},
        {"7", "1052", "Anna", "", "20322", 9, false, "", OrderState::Open,
         {{"Greek Salad", 1, 0, 1201}, {"Dressing On Side", 1, 1, 0},
          {"Sparkling Water", 1, 0, 3020}}},
        {"11", "", "Mark", "", "20323", 7, false, "", OrderState::Open,
         {{"Steak 300g", 1, 0, 1150}, {"Rare", 1, 1, 0}, {"Chips Large", 1, 0, 1020}}},
        {"4", "1054", "Sipho", "Zanele", "20324", 4, false, "", OrderState::Open,
         {{"Kids Burger", 2, 0, 1005}, {"Fruit Juice", 2, 0, 3030}}},
        {"10", "1055", "Anna", "", "20325", 2, false, "CityRunner", OrderState::Open,
         {{"Cheese Burger", 3, 0, 1001}, {"No Pickles", 1, 1, 0}, {"Chips Large", 3, 0, 1020},
          {"Coke 330ml", 3, 0, 3010}}},
    };
    return orders;
}

void fillKitchen(vx::db::Connection &c, const QDateTime &now)
{
    for (const Order &o : kitchenOrders()) {
        const QDateTime at = now.addSecs(-60 * o.minutesAgo);
        // Picked and Completed orders both count as picked.
        const bool picked = o.state != OrderState::Open;
        const bool completed = o.state == OrderState::Completed;
        c.execute(QStringLiteral(
                      "INSERT INTO tblOrder (TableNo, OrderNo, Cashier, CustName, TransNo, "
                      "TimeOrder, sDate, Viewed, ViewedTime, Picked, PickedTime, Completed, "
                      "TimeComplete, DeliveryCo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {QString::fromUtf8(o.tableNo), QString::fromUtf8(o.orderNo),
                   QString::fromUtf8(o.cashier), QString::fromUtf8(o.customer),
                   QString::fromUtf8(o.transNo), isoTime(at.time()), isoDate(at.date()), o.viewed,
                   o.viewed ? QVariant(isoTime(at.addSecs(40).time())) : QVariant(),
                   picked, picked ? QVariant(isoTime(at.addSecs(600).time())) : QVariant(),
                   completed, completed ? QVariant(isoTime(at.addSecs(900).time())) : QVariant(),
                   *o.deliveryCo ? QVariant(QString::fromUtf8(o.deliveryCo)) : QVariant()});
        // The new order's id links each of its item rows.
        const qint64 orderId = c.lastInsertId();
        // LineID counts 1, 2, 3 within each order and restarts for the next one.
        int lineNo = 1;
        for (const Line &l : o.lines) {
            c.execute(QStringLiteral(
                          "INSERT INTO tblOrderItems (OrderID, Description, Qty, ItemType, LineID, "
                          "Picked, Comment, Complete, itemid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {orderId, QString::fromUtf8(l.description), l.qty, l.itemType, lineNo++,
                       picked || l.picked,
                       l.comment ? QVariant(QString::fromUtf8(l.comment)) : QVariant(), completed,
                       l.itemId});
        }
    }
}

// One line of an order file: 16 comma-separated fields.
QString orderFileLine(const QString &description, const QString &qty, const QString &price,
                      int itemType, const QDateTime &when, const QString &itemId)
{
    // Positions 0 to 15: description, qty, price, item type, table, cashier, customer,
    // transaction, date, time, station, order number, three empty fields and the item id, joined
    // by 15 commas.
    const QStringList fields{
        description, qty, price, QString::number(itemType),
        QStringLiteral("15"),              // 4 table
        QStringLiteral("Mark"),            // 5 cashier
        QStringLiteral("Mrs Pillay"),      // 6 customer
        QStringLiteral("20326"),           // 7 transaction
        when.date().toString(QStringLiteral("dd/MM/yyyy")), when.time().toString(QStringLiteral("HH:mm")),
        QStringLiteral("TILL1"),           // 10 station
        QStringLiteral("1056"),            // 11 order number
        QString(), QString(), QString(), itemId};
    return fields.join(QLatin1Char(','));
}

QStringList waitingOrderFile(const QDateTime &now)
{
    // Order 1056 follows the last number in the kitchen table; the modifier line has price 0.00
    // and an empty item id.
    return {orderFileLine(QStringLiteral("Steak 300g"), QStringLiteral("1"), QStringLiteral("189.00"), 0, now, QStringLiteral("1150")),
            orderFileLine(QStringLiteral("Medium"), QStringLiteral("1"), QStringLiteral("0.00"), 1, now, QString()),
            orderFileLine(QStringLiteral("Café Latte"), QStringLiteral("2"), QStringLiteral("32.00"), 0, now, QStringLiteral("3102")),
            orderFileLine(QStringLiteral("Crème Brûlée"), QStringLiteral("1"), QStringLiteral("58.00"), 0, now, QStringLiteral("1801"))};
}

// ---- Pawn register and accounts ------------------------------------------------------

void fillAccounts(vx::db::Connection &c, const QDate &today)
{
    struct Account {
        int id;
        const char *name;
        // A QVariant, so the loyalty accounts store NULL instead of a balance.
        QVariant balance;
        const char *cardNo;
        const char *cell;
        const char *type;
        int signedUpDaysAgo;
        const char *street, *suburb, *city, *idNumber, *tel;
        double creditLimit;
    };
    // Three charge accounts with a balance and a credit limit, then two loyalty card holders with
    // no balance, address or limit.
    const std::vector<Account> accounts{
        {1001, "Thandi Mokoena", 950.00, "", "0825550101", "Account", 480, "12 Long Street",
         "Gardens", "Cape Town", "8001015009087", "0215550101", 5000},
        {1002, "Johan van Wyk", 150.00, "", "0835550102", "Account", 300, "4 Kloof Road",
         "Sea Point", "Cape Town", "7503035111084", "0215550102", 3000},
        {1003, "Priya Naidoo", 2750.00, "", "0845550103", "Account", 120, "88 Main Road",
         "Claremont", "Cape Town", "9107120222086", "0215550103", 4000},
        {1004, "Cust_1004", QVariant(), "600100000004", "0725550104", "Loyalty Points", 60, "",
         "", "", "", "", 0},
        {1005, "Cust_1005", QVariant(), "600100000005", "0735550105", "Loyalty Points", 14, "",
         "", "", "", "", 0},
    };
    for (const Account &a : accounts) {
        c.execute(QStringLiteral(
                      "INSERT INTO tblAccountDetail (CUSTID, CUSTNAME, CurrentRunBalance, CARDNO, "
                      "CELL, ACCOUNTTYPE, SIGNUPDATE, CUSTDETAIL1, CUSTDETAIL2, CUSTDETAIL3, "
                      "IDPassport, TEL, CREDITLIMIT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {a.id, QString::fromUtf8(a.name), a.balance, QString::fromUtf8(a.cardNo),
                   QString::fromUtf8(a.cell), QString::fromUtf8(a.type),
                   isoDate(today.addDays(-a.signedUpDaysAgo)), QString::fromUtf8(a.street),
                   QString::fromUtf8(a.suburb), QString::fromUtf8(a.city),
                   QString::fromUtf8(a.idNumber), QString::fromUtf8(a.tel), a.creditLimit});
    }
    // Next customer id 1006, one past the highest CUSTID inserted above.
    c.execute(QStringLiteral("INSERT INTO tblNextID (idnum) VALUES (?)"), {1006});
}

struct Ticket {
    int custId;
    const char *name, *cell, *idNumber, *address;
    const char *number, *type;
    double purchase, repurchase;
    // savedDaysAgo sets the purchase date; loanDays after that gives the repurchase date.
    int savedDaysAgo, loanDays;
    const char *comment;
};

const std::vector<Ticket> &tickets()
{
    // Tickets 5000 to 5002, for customers 1002, 1001 and 1003.
    static const std::vector<Ticket> list{
        {1002, "Johan van Wyk", "0835550102", "7503035111084", "4 Kloof Road", "5000", "BUY",
         1200.00, 150.00, 20, 30, "Laptop with charger"},
        {1001, "Thandi Mokoena", "0825550101", "8001015009087", "12 Long Street", "5001", "LOAN",
         500.00, 800.00, 25, 30, "Gold ring, 9 ct"},
        {1003, "Priya Naidoo", "0845550103", "9107120222086", "88 Main Road", "5002", "LOAN",
         2000.00, 2750.00, 40, 30, "Power drill and grinder"},
    };
    return list;
}

void fillPawn(vx::db::Connection &c, const QDate &today)
{
    for (const Ticket &t : tickets()) {
        // Saved 25 days ago with a 30-day loan, the repurchase date is 5 days from today; saved 40
        // days ago, it was 10 days ago.
        const QDate saved = today.addDays(-t.savedDaysAgo);
        c.execute(QStringLiteral(
                      "INSERT INTO tblSummary (CustID, BuyNumber, TransType, TotalPurchaseCost, "
                      "TotalRepurchCost, PurchaseDate, RepurchaseDate, Fees, Comment, Custname, "
                      "Cell, IDnumber, Address, GoodsCollected, Completed) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
                  {QString::number(t.custId), QString::fromUtf8(t.number), QString::fromUtf8(t.type),
                   t.purchase, t.repurchase, isoDate(saved), isoDate(saved.addDays(t.loanDays)),
                   150.0, QString::fromUtf8(t.comment), QString::fromUtf8(t.name),
                   QString::fromUtf8(t.cell), QString::fromUtf8(t.idNumber),
                   QString::fromUtf8(t.address)});
    }
    // Next ticket number 5003, one past the last ticket.
    c.execute(QStringLiteral("INSERT INTO tblNumber (BuyNumber) VALUES (?)"), {5003});
}

void fillAccountTrans(vx::db::Connection &c, const QDate &today)
{
    for (const Ticket &t : tickets()) {
        // Each posting adds the ticket's repurchase to the balance before it, ending on the
        // account balances: 1001 has 150 + 800 = 950, 1002 has 0 + 150 = 150 and 1003 has 0 + 2750
        // = 2750.
        const double before = t.custId == 1001 ? 150.0 : 0.0;
        c.execute(QStringLiteral(
                      "INSERT INTO tblTransaction (CUSTID, SDATE, stime, SaleValue, SaleNumber, "
                      "CurBal, NewBal, Comment, TransType, REFERENCE, PosSaleNumber) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {t.custId, isoDate(today.addDays(-t.savedDaysAgo)), QStringLiteral("11:24:05"),
                   t.repurchase, QString::fromUtf8(t.number), before, before + t.repurchase,
                   QString::fromUtf8(t.comment), 4.0, QString::fromUtf8(t.type),
                   QString::fromUtf8(t.number)});
    }
    struct Points { int custId; int daysAgo; const char *sale; int balance; double points; };
    // balance is the running point total: 1004 earns 120 and then 35, reaching 155; 1005 earns 40.
    const std::vector<Points> points{{1004, 30, "88120", 120, 120}, {1004, 6, "88342", 155, 35},
                                     {1005, 3, "88410", 40, 40}};
    for (const Points &p : points) {
        c.execute(QStringLiteral("INSERT INTO tblTransaction (CUSTID, SDATE, SALENUMBER, POINTS, "
                                 "STORENAME, NEWPOINTS) VALUES (?, ?, ?, ?, ?, ?)"),
                  {p.custId, isoDate(today.addDays(-p.daysAgo)), QString::fromUtf8(p.sale),
                   p.balance, StoreName, p.points});
    }
}

// ---- Sales ---------------------------------------------------------------------------

// The 28 day-total columns in the order of the dashboard's grid.
const QString FinancialInsert = QStringLiteral(
    "INSERT INTO tblSalesFinancial (sDate, turnoveramount, TurnoverQty, TotalCash, TotalCard, "
    "TotalCard2, TotalCharge, CreditTend1, CreditTend2, CreditTend3, CreditTend4, CreditTend5, "
    "AccountAmount, RefundAmount, RefundQty, CancelSaleAmount, CancelSaleQty, VoidAmount, "
    "VoidQty, NoSale, AccountPaymentAmt, DiscountAmount, StaffDiscAmount, MinusAmount, "
    "CompItemAmount, VoucherAmount, LaybyAmount, PayoutAmount, ReceiveCashAmunt) VALUES "
    "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

void fillDayTotals(vx::db::Connection &c, const QDate &today, double scale)
{
    // m scales money and rounds it to cents; n scales counts and rounds them to whole numbers.
    // With scale 0.62, 87 sales become 54 and 400.00 becomes 248.00. Each figure is rounded on its
    // own.
    auto m = [scale](double v) { return std::round(v * scale * 100.0) / 100.0; };
    auto n = [scale](int v) { return int(std::lround(v * scale)); };
    // At scale 1.0, cash 4475.75 + card 3870.00 + card2 400.00 + charge 500.00 = turnover 9245.75.
    // The zero columns stay zero at any scale.
    c.execute(FinancialInsert,
              {isoDate(today), m(9245.75), n(87), m(4475.75), m(3870.00), m(400.00), m(500.00),
               0.0, 0.0, 0.0, 0.0, 0.0, m(500.00), m(45.00), n(1), m(120.00), n(2), m(68.50),
               n(3), n(4), m(250.00), m(92.40), m(35.00), 0.0, m(18.50), m(100.00), 0.0,
               m(150.00), m(500.00)});
    struct Waste { const char *time, *description; double qty, amount; };
    const std::vector<Waste> waste{{"10:17:00", "Chips Large", 3, 66.00},
                                   {"11:05:00", "Croissant", 2, 38.00},
                                   {"14:40:00", "Steak 300g", 1, 189.00}};
    // Wastage amounts go through m, so a scaled dashboard shows scaled waste as well.
    for (const Waste &w : waste) {
        c.execute(QStringLiteral("INSERT INTO tblWastage (sdate, stime, Description, qty, amount, "
                                 "cashier) VALUES (?, ?, ?, ?, ?, ?)"),
                  {isoDate(today), QString::fromUtf8(w.time), QString::fromUtf8(w.description),
                   w.qty, m(w.amount), QStringLiteral("Anna")});
    }
}

void fillSales(vx::db::Connection &c, const QDate &today)
{
    // Day totals at full scale, then cashier rows that add up to them: turnover 4250.50 + 1875.25
    // + 3120.00 = 9245.75, and likewise cash, card, card2 and charge.
    fillDayTotals(c, today, 1.0);
    struct Cashier { const char *name; double turnover, cash, card, card2, charge; };
    const std::vector<Cashier> cashiers{{"Anna", 4250.50, 2100.50, 1650.00, 300.00, 200.00},
                                        {"Mark", 1875.25, 875.25, 900.00, 100.00, 0.00},
                                        {"Sipho", 3120.00, 1500.00, 1320.00, 0.00, 300.00}};
    for (const Cashier &k : cashiers) {
        c.execute(QStringLiteral("INSERT INTO tblSalesCashier (cashiername, turnoveramount, "
                                 "totalcash, totalcard, totalcard2, totalcharge) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"),
                  {QString::fromUtf8(k.name), k.turnover, k.cash, k.card, k.card2, k.charge});
    }
    struct Void { const char *time, *description; double qty, amount; const char *cashier, *by; int sale; };
    // The void amounts 28.00 + 22.00 + 18.50 = 68.50 and the three rows match VoidAmount and
    // VoidQty in the day totals.
    const std::vector<Void> voids{{"09:42:10", "Cappuccino", 1, 28.00, "Anna", "Manager", 88401},
                                  {"12:15:37", "Chips Large", 1, 22.00, "Sipho", "Manager", 88436},
                                  {"13:02:55", "Coke 330ml", 1, 18.50, "Mark", "Supervisor", 88452}};
    for (const Void &v : voids) {
        c.execute(QStringLiteral("INSERT INTO tblVoid (sdate, stime, Description, qty, amount, "
                                 "cashier, authorisedby, saleno) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {isoDate(today), QString::fromUtf8(v.time), QString::fromUtf8(v.description),
                   v.qty, v.amount, QString::fromUtf8(v.cashier), QString::fromUtf8(v.by), v.sale});
    }
}

// ---- Store ---------------------------------------------------------------------------

void fillLocations(vx::db::Connection &c, const QString &root)
{
    struct Station { int id; const char *name, *folder, *active; };
    // Bar is the one inactive station, with "0"; the flag is stored as text.
    const std::vector<Station> stations{{1, "Till 1", "Stations/Till1", "1"},
                                        {2, "Till 2", "Stations/Till2", "1"},
                                        {3, "Bar", "Stations/Bar", "0"}};
    for (const Station &s : stations) {
        c.execute(QStringLiteral("INSERT INTO tblLocations (id, description, connectdetail, "
                                 "tillactive) VALUES (?, ?, ?, ?)"),
                  {s.id, QString::fromUtf8(s.name),
                   QDir::cleanPath(root + QLatin1Char('/') + QString::fromUtf8(s.folder)),
                   QString::fromUtf8(s.active)});
    }
}

void fillStoreMaster(vx::db::Connection &c, const QString &root, const QDate &today)
{
    fillLocations(c, root);
    // The quote and its items are dated two days before today.
    const QString date = isoDate(today.addDays(-2));
    // Subtotal 1650.00 = 3 × 450.00 + 6 × 50.00; VAT 247.50 is 15% of that, giving a total of
    // 1897.50.
    c.execute(QStringLiteral("INSERT INTO tblQuote (INVNUMBER, CUSTID, CUSTNAME, STORENAME, SDATE, "
                             "STIME, CASHIER, REFERENCE, SUBTOTAL, DISCOUNT, VAT, TOTAL, COMMENT) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {QStringLiteral("Q2001"), 1001, QStringLiteral("Thandi Mokoena"), StoreName, date,
               QStringLiteral("15:20:00"), QStringLiteral("Anna"), QStringLiteral("Year-end function"),
               1650.00, 0.0, 247.50, 1897.50, QStringLiteral("Deposit on acceptance")});
    struct Item { const char *description, *code; double qty, price; };
    const std::vector<Item> items{{"Platter Large", "PLT-L", 3, 450.00},
                                  {"Soft Drinks 2L", "SD-2L", 6, 50.00}};
    int lineNo = 1;
    for (const Item &i : items) {
        c.execute(QStringLiteral("INSERT INTO tblQuoteItems (INVNO, CUSTID, SDATE, LineNo, "
                                 "Description, itemcode, productcode, Qty, UnitPrice, Discount, "
                                 "LineTotal) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {QStringLiteral("Q2001"), QStringLiteral("1001"), date, lineNo++,
                   QString::fromUtf8(i.description), QString::fromUtf8(i.code),
                   QString::fromUtf8(i.code), i.qty, i.price, 0.0, i.qty * i.price});
    }
}

void fillStores(vx::db::Connection &c)
{
    c.execute(QStringLiteral("INSERT INTO tblStores (storename) VALUES (?)"), {StoreName});
}

// Sale numbers and times match the void rows written by fillSales, and the 150.00 payout matches
// PayoutAmount.
QStringList salesJournal(const QDate &today)
{
    const QString d = today.toString(QStringLiteral("dd/MM/yyyy"));
    return {d + QStringLiteral(" 09:01:12  Till opened by Anna"),
            d + QStringLiteral(" 09:42:10  Sale 88401  Cappuccino x2             56.00  CASH"),
            d + QStringLiteral(" 09:42:10  VOID  Cappuccino x1               28.00  by Manager"),
            d + QStringLiteral(" 12:15:37  Sale 88436  Cheese Burger x2        178.00  CARD"),
            d + QStringLiteral(" 13:02:55  Sale 88452  Fish & Chips x1          96.00  CASH"),
            d + QStringLiteral(" 13:30:00  Payout  Bread delivery          150.00")};
}

// Each name packs its fields between underscores with the date as dd-MM-yyyy; the third is the
// first name with F appended. They are written as empty files, so the names alone carry the data.
QStringList openTableNames(const QDate &today)
{
    const QString d = today.toString(QStringLiteral("dd-MM-yyyy"));
    return {QStringLiteral("12_Anna_%1_1230_Window_4_1_%1_1315_0_245.50").arg(d),
            QStringLiteral("6_Sipho_%1_1305_Birthday_8_0_%1_1340_0_1318.00").arg(d),
            QStringLiteral("12_Anna_%1_1230_Window_4_1_%1_1315_0_245.50F").arg(d)};
}

} // namespace

// 0.2 s of a 440 Hz tone as mono 16-bit PCM at 22050 Hz: 4410 samples in 8820 data bytes, with a
// 220-sample fade at each end.
QByteArray beepWav()
{
    constexpr int rate = 22050;
    constexpr int samples = rate / 5; // 0.2 s
    constexpr int fade = rate / 100;  // 10 ms
    QByteArray data(samples * 2, '\0');
    for (int i = 0; i < samples; ++i) {
        double gain = 1.0;
        // Gain ramps linearly from 0 up to 1 over the first 220 samples and back down to exactly 0
        // at the last sample, where samples - 1 - i is 0.
        if (i < fade)
            gain = double(i) / fade;
        else if (i >= samples - fade)
            gain = double(samples - 1 - i) / fade;
        // A peak of 12000 stays inside the qint16 range, even after rounding.
        const auto v = qint16(std::lround(12000.0 * gain * std::sin(2.0 * std::numbers::pi * 440.0 * i / rate)));
        // WAV samples are little-endian, whatever the host byte order.
        qToLittleEndian(v, data.data() + 2 * i);
    }
    QByteArray wav;
    auto u32 = [&wav](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    auto u16 = [&wav](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    wav += "RIFF";
    // The RIFF size covers everything after this field: 4 bytes of "WAVE", 8 + 16 for the fmt
    // chunk and 8 for the data header make 36, plus 8820 data bytes.
    u32(36 + quint32(data.size()));
    wav += "WAVEfmt ";
    u32(16);
    u16(1);        // PCM
    u16(1);        // mono
    u32(rate);
    // 22050 samples × 2 bytes = 44100 bytes per second.
    u32(rate * 2); // bytes per second
    u16(2);        // block align
    u16(16);       // bits per sample
    wav += "data";
    u32(quint32(data.size()));
    wav += data;
    return wav;
}

Result makeDemoFolder(const QString &folder, const QDateTime &now)
{
    Result result;
    // A cleaned absolute root, so the paths stored in settings and tables are absolute.
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    // mkpath also succeeds when the root already exists, so a second run goes on and fills in only
    // what is missing.
    if (!QDir().mkpath(root))
        throw std::runtime_error(("Cannot create the folder " + root).toStdString());
    Builder b(root, result);
    // Every date-only row is counted back from this day.
    const QDate today = now.date();

    // Settings of the POS and the kitchen display. KDSPATH is left out: the kitchen
    // display then works in its own folder.
    b.ini(QStringLiteral("Posdata/Posconfig.ini"),
          {{QStringLiteral("PRINTER_SETUP"),
            {{QStringLiteral("RECEIPT_NAME"), QStringLiteral("Generic / Text Only")}}},
           {QStringLiteral("POS_STATIONS"),
            {{QStringLiteral("Masterpath"), b.path(QStringLiteral("Stations/Till1"))},
             {QStringLiteral("MasterTill"), QStringLiteral("1")}}},
           {QStringLiteral("TENDERNAMES"),
            {{QStringLiteral("CASH"), QStringLiteral("Cash")},
             {QStringLiteral("CARD"), QStringLiteral("Credit Card")},
             {QStringLiteral("CARD2"), QStringLiteral("Debit Card")},
             {QStringLiteral("CHARGE"), QStringLiteral("Account")}}},
           {QStringLiteral("BACKUP_PATH"), {{QStringLiteral("path"), b.path(QStringLiteral("Backup"))}}},
           {QStringLiteral("KORVA_CARD_INTEGRATION"),
            {{QStringLiteral("SITEID"), QStringLiteral("DEMO01")},
             {QStringLiteral("SITEURL"), QStringLiteral("http://127.0.0.1:8089/pay")}}}});
    // Each ini file is written only when missing, so edits to an existing file survive later runs.
    b.ini(QStringLiteral("ROOMLINK.ini"),
          {{QStringLiteral("settings"),
            {{QStringLiteral("IP"), QStringLiteral("127.0.0.1")}, {QStringLiteral("Port"), QStringLiteral("5010")}}}});
    // The per-user settings store that scripts/demo.sh points VELTRIX_SETTINGS at: the
    // registered store and a waiting card payment request.
    b.ini(QStringLiteral("settings.ini"),
          {{QStringLiteral("VELTRIX\\COMMS"), {{QStringLiteral("STORENAME"), QStringLiteral("DEMO")}}},
           {QStringLiteral("VELTRIX\\CARDPAYMENT"),
            {{QStringLiteral("TERMINAL"), QStringLiteral("1")},
             {QStringLiteral("CASHIERID"), QStringLiteral("7")},
             {QStringLiteral("REFERENCE"), QStringLiteral("DEMO1")},
             {QStringLiteral("AMOUNT"), QStringLiteral("25.50")}}}});
    // The kitchen display settings; the KDS.MDB template and Posdata/KDS.mdb come from the same
    // KDS schema.
    b.ini(QStringLiteral("KDS.INI"),
          {{QStringLiteral("SETTINGS"),
            {{QStringLiteral("DISPLAY_TYPE"), QStringLiteral("0")},
             {QStringLiteral("GRID_FONTSIZE"), QStringLiteral("11")},
             {QStringLiteral("ROWHEIGHT"), QStringLiteral("28")},
             {QStringLiteral("COLQTY_WIDTH"), QStringLiteral("50")},
             {QStringLiteral("COLDESC_WIDTH"), QStringLiteral("255")},
             {QStringLiteral("LOCATION"), QStringLiteral("1")},
             {QStringLiteral("PICKING_AREA"), QStringLiteral("PICKING")},
             {QStringLiteral("DISPATCH_AREA"), QStringLiteral("DISPATCH")}}}});

    // Dashboard grid layout settings.
    b.ini(QStringLiteral("DASHBOARD_CONFIG.INI"),
          {{QStringLiteral("GENERAL"),
            {{QStringLiteral("ROWHEIGHT_TOP"), QStringLiteral("30")},
             {QStringLiteral("ROWHEIGHT_DATA"), QStringLiteral("25")},
             {QStringLiteral("FONT"), QStringLiteral("ARIAL")},
             {QStringLiteral("FONTSIZE"), QStringLiteral("9")}}}});
    b.ini(QStringLiteral("Posdata/pawnfees.ini"),
          {{QStringLiteral("FEES"), {{QStringLiteral("FEES"), QStringLiteral("150")}}},
           {QStringLiteral("SETUP"), {{QStringLiteral("Location"), QStringLiteral("Cape Town")}}}});

    // Templates.
    b.database(QStringLiteral("Master/Database/KDS.MDB"), QStringLiteral("KDS"));
    // Templates get no fill and stay as empty schema databases.
    b.database(QStringLiteral("Master/Database/Master.mdb"), QStringLiteral("Master"));
    b.database(QStringLiteral("Master/Database/Sales.mdb"), QStringLiteral("Sales"));

    // Kitchen display. The waiting order goes with a new kitchen database only: once the
    // kitchen has taken it, a later run must not hand it over again.
    const bool newKitchen = b.database(QStringLiteral("Posdata/KDS.mdb"), QStringLiteral("KDS"),
                                       [&](vx::db::Connection &c) { fillKitchen(c, now); });
    // Both kitchen folders are made even when the order file is not written.
    b.folder(QStringLiteral("KDSOrders"));
    b.folder(QStringLiteral("KDSResult"));
    if (newKitchen)
        b.textFile(QStringLiteral("KDSOrders/Order1056.txt"), waitingOrderFile(now));
    b.folder(QStringLiteral("downloads"));
    // The beep bytes are built on every run, but the file is only written when missing.
    b.binaryFile(QStringLiteral("SoundFile.wav"), beepWav());

    // Pawn register and customer accounts.
    {
        // When the resource cannot be opened, Vornel.cel is silently left out.
        QFile ticketTemplate(QStringLiteral(":/vx/demo/Vornel.cel"));
        if (ticketTemplate.open(QIODevice::ReadOnly))
            b.binaryFile(QStringLiteral("Vornel.cel"), ticketTemplate.readAll());
    }
    b.database(QStringLiteral("Posdata/PAWNDATA.mdb"), QStringLiteral("PAWNDATA"),
               [&](vx::db::Connection &c) { fillPawn(c, today); });
    b.database(QStringLiteral("Posdata/Accounts.mdb"), QStringLiteral("Accounts"),
               [&](vx::db::Connection &c) { fillAccounts(c, today); });
    // Noted for the loyalty files written further down.
    const bool newPostings = b.database(QStringLiteral("Posdata/AccountTrans.mdb"), QStringLiteral("AccountTrans"),
                                        [&](vx::db::Connection &c) { fillAccountTrans(c, today); });

    // This station's sales database and its backup.
    b.database(QStringLiteral("Posdata/Sales.mdb"), QStringLiteral("Sales"),
               [&](vx::db::Connection &c) { fillSales(c, today); });
    // The backup gets the same sales rows as the station database.
    b.database(QStringLiteral("Backup/SalesBak.mdb"), QStringLiteral("SalesBak"),
               [&](vx::db::Connection &c) { fillSales(c, today); });

    // The store and its stations.
    b.database(QStringLiteral("store.mdb"), QStringLiteral("store"), fillStores);
    // Station rows point under this root, the same as in the store master.
    b.database(QStringLiteral("Stores/DEMO/Setup.mdb"), QStringLiteral("Setup"),
               [&](vx::db::Connection &c) { fillLocations(c, root); });
    b.database(QStringLiteral("Stores/DEMO/Master.mdb"), QStringLiteral("Master"),
               [&](vx::db::Connection &c) { fillStoreMaster(c, root, today); });
    // Till1's dashboard shows the full day totals; Till2's below shows 0.62 of them.
    b.database(QStringLiteral("Stations/Till1/Posdata/SalesDashboard.mdb"),
               QStringLiteral("SalesDashboard"),
               [&](vx::db::Connection &c) { fillDayTotals(c, today, 1.0); });
    b.database(QStringLiteral("Stations/Till1/Posdata/Sales.mdb"), QStringLiteral("Sales"),
               [&](vx::db::Connection &c) { fillSales(c, today); });
    b.textFile(QStringLiteral("Stations/Till1/Posdata/SalesJournal.txt"), salesJournal(today));
    // Loyalty cards registered and points earned at Till1, waiting for the loyalty upload:
    // with a new postings database only, as the upload takes them off the station.
    if (newPostings) {
        // FinPoints takes the date as yyyy-MM-dd, unlike the journal's dd/MM/yyyy.
        const QString day = today.toString(QStringLiteral("yyyy-MM-dd"));
        b.textFile(QStringLiteral("Stations/Till1/CARD_REGISTRATION.TXT"), {QStringLiteral("6002,0825550102")});
        b.textFile(QStringLiteral("Stations/Till1/Posdata/FinPoints.txt"),
                   {QStringLiteral("6001,12,101,%1,ANN,1").arg(day), QStringLiteral("6002,3,102,%1,ANN,1").arg(day)});
    }
    // Empty files whose names alone carry the open tables.
    for (const QString &name : openTableNames(today))
        b.binaryFile(QStringLiteral("Stations/Till1/Resdat/") + name, QByteArray());
    b.database(QStringLiteral("Stations/Till2/Posdata/SalesDashboard.mdb"),
               QStringLiteral("SalesDashboard"),
               [&](vx::db::Connection &c) { fillDayTotals(c, today, 0.62); });
    // Only a folder for the inactive Bar station, with no databases in it.
    b.folder(QStringLiteral("Stations/Bar"));

    // Lists every path made in this run and every file that already existed.
    return result;
}

} // namespace vx::demo
