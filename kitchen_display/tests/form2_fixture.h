#pragma once
// Fixture of the eight-panel screen's tests: a program folder with KDS.INI and a kitchen
// database, a station's state and its eight-panel screen, and helpers that put orders into
// the database and onto panels.
#include "form2.h"
#include "mdmain.h"
#include "module1.h"

#include <QDateTime>
#include <QPointer>
#include <QtTest>
#include <vx/clock.h>
#include <vx/database.h>
#include <vx/messages.h>
#include <vx/programexit.h>
#include <vx/testfolder.h>
#include <vx/twips.h>

namespace form2test {

using IntList = QList<int>;
using ColourList = QList<std::uint32_t>;

namespace colours {
constexpr std::uint32_t LightRed = 0xC0C0FF;
constexpr std::uint32_t LightCyan = 0xFFFF80;
constexpr std::uint32_t LightGreen = 0x80FF80;
} // namespace colours

inline const QDateTime FixedNow(QDate(2024, 5, 17), QTime(12, 34, 56));
inline const QString FixedTime = QStringLiteral("12:34:56");

struct Line {
    Line(const QString &d, double q = 1, int type = 0, bool p = false, const QString &c = QString())
        : description(d), qty(q), itemType(type), picked(p), comment(c) {}
    QString description;
    double qty = 1;
    int itemType = 0;   // 0 main line, else modifier
    bool picked = false;
    QString comment;
};

struct Order {
    QString table = QStringLiteral("12");
    QList<Line> lines;
    bool viewed = false;
    bool picked = false;
    bool completed = false;
    bool collected = false;
    QString company;
    QString cashier = QStringLiteral("Thandi");
    QString customer = QStringLiteral("Mr Naidoo");
    QString time = QStringLiteral("12:05:00");
};

// Makes "the program would end here" visible as a vx::ProgramEnded exception.
struct ExitSeam {
    ExitSeam() { vx::ProgramExit::setHandler([](int code) { throw vx::ProgramEnded(code); }); }
    ~ExitSeam() { vx::ProgramExit::setHandler({}); }
};

class Station {
public:
    static constexpr int Picking = 1;
    static constexpr int Dispatch = 2;

    explicit Station(int location = Picking, const QStringList &settings = {})
    {
        QStringList ini{QStringLiteral("[SETTINGS]"), QStringLiteral("LOCATION=%1").arg(location)};
        folder.writeLines(QStringLiteral("KDS.INI"), ini + settings);
        dbPath = folder.createDatabase(QStringLiteral("Posdata/KDS.mdb"), QStringLiteral("KDS"));
        state.KdsPath = state.AppDir;
        kds::LoadSettings(state);
        db.openFile(dbPath);
        vx::Clock::setFixed(FixedNow);
    }
    ~Station()
    {
        vx::Clock::clearFixed();
        delete form.data();
    }

    vx::test::ProgramFolder folder;
    QString dbPath;
    kds::KdsState state;
    QPointer<kds::Form2> form;
    vx::db::Connection db;   // the test's own view of the kitchen database
    vx::MessageScript messages;

    // Builds and loads the screen at the size of its panel area and button bar.
    kds::Form2 &load()
    {
        form = new kds::Form2(state);
        form->resize(vx::twips(19860), vx::twips(11040));
        form->Form_Load();
        return *form;
    }

    int add(const Order &o)
    {
        db.execute("INSERT INTO tblOrder (TableNo, OrderNo, Cashier, CustName, TimeOrder, sDate, Viewed, Picked, "
                   "Completed, Collected, DeliveryCo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {o.table, QString(), o.cashier, o.customer, o.time, "2024-05-17", o.viewed, o.picked, o.completed,
                    o.collected, o.company.isNull() ? QVariant() : QVariant(o.company)});
        const int id = int(db.lastInsertId());
        for (const Line &l : o.lines)
            db.execute("INSERT INTO tblOrderItems (OrderID, Description, Qty, ItemType, Picked, Comment) "
                       "VALUES (?, ?, ?, ?, ?, ?)",
                       {id, l.description, l.qty, l.itemType, l.picked, l.comment});
        return id;
    }
    int add(const QString &table, const QList<Line> &lines)
    {
        Order o;
        o.table = table;
        o.lines = lines;
        return add(o);
    }

    // The list row holding the order; -1 when it is not listed.
    int rowOf(int orderId) const
    {
        for (int r = 1; r < form->Grid0->rows(); ++r)
            if (form->Grid0->cellText(r, kds::Form2::ColOrderId) == QString::number(orderId))
                return r;
        return -1;
    }
    // Clicks the order in the list, as the user puts it on a panel.
    void pick(int orderId)
    {
        const int row = rowOf(orderId);
        QVERIFY2(row > 0, qPrintable(QStringLiteral("order %1 is not listed").arg(orderId)));
        form->Grid0->clickCell(row, kds::Form2::ColTableNo);
    }
    QList<int> listIds() const
    {
        QList<int> ids;
        for (int r = 1; r < form->Grid0->rows(); ++r)
            ids << form->Grid0->cellText(r, kds::Form2::ColOrderId).toInt();
        return ids;
    }
    // Order ids of the shown panels, panel 1 first (0 for a hidden panel).
    QList<int> panelIds() const
    {
        QList<int> ids;
        for (int n = 1; n <= kds::Form2::PanelCount; ++n)
            ids << (form->Frame(n)->isHidden() ? 0 : form->panel[n].lblID->text().toInt());
        return ids;
    }

    QVariant order(int id, const QString &column)
    {
        return db.query("SELECT * FROM tblOrder WHERE ID = ?", {id}).value(column);
    }
    QVariantList lines(int id, const QString &column)
    {
        vx::db::Recordset rs = db.query("SELECT * FROM tblOrderItems WHERE OrderID = ? ORDER BY ID", {id});
        QVariantList values;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            values << rs.value(column);
        return values;
    }
    int count(const QString &sql) { return int(db.query(sql).value(0).toLongLong()); }

    void failOrderUpdates()
    {
        db.execute("CREATE TRIGGER failOrder BEFORE UPDATE ON tblOrder BEGIN SELECT RAISE(ABORT, 'orders are locked'); END");
    }
    void failLineUpdates()
    {
        db.execute("CREATE TRIGGER failLines BEFORE UPDATE ON tblOrderItems "
                   "BEGIN SELECT RAISE(ABORT, 'order lines are locked'); END");
    }
};

// Runs the deletions that closing windows asked for.
inline void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace form2test
