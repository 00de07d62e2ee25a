#pragma once
// Fixture of the order-screen tests: a program folder with a kitchen database, a station's
// state and its order screen, and helpers that put orders into the database and onto panels.
#include "frmdisplay.h"
#include "mdmain.h"
#include "module1.h"
#include "orderstore.h"

#include <QDateTime>
#include <QtTest>
#include <memory>
#include <vx/clock.h>
#include <vx/database.h>
#include <vx/paths.h>
#include <vx/testfolder.h>

namespace kdstest {

struct Line {
    Line(QString d, int type = 0, bool isPicked = false, QString lineComment = {})
        : description(std::move(d)), itemType(type), picked(isPicked), comment(std::move(lineComment))
    {
    }
    QString description;
    int itemType = 0;        // 0 main line, else modifier
    bool picked = false;
    QString comment;
};

inline const QDateTime FixedNow(QDate(2024, 5, 17), QTime(12, 34, 56));
inline const QString FixedTime = QStringLiteral("12:34:56");

class Screen {
public:
    static constexpr int Picking = 1;
    static constexpr int Dispatch = 2;

    explicit Screen(int location)
    {
        dbPath = folder.createDatabase("Posdata/KDS.mdb", "KDS");
        state.KdsPath = state.AppDir;
        kds::LoadSettings(state);
        state.StationLocation = std::int16_t(location);
        form = std::make_unique<kds::frmDisplay>(state);
        db.openFile(dbPath);
        vx::Clock::setFixed(FixedNow);
    }
    ~Screen()
    {
        vx::Clock::clearFixed();
        form.reset();
    }

    vx::test::ProgramFolder folder;
    QString dbPath;
    kds::KdsState state;
    std::unique_ptr<kds::frmDisplay> form;
    vx::db::Connection db;   // the test's own view of the kitchen database

    int addOrder(const QString &orderNo, const QList<Line> &lines, bool viewed = false, bool picked = false)
    {
        db.execute("INSERT INTO tblOrder (TableNo, OrderNo, Cashier, CustName, TimeOrder, sDate, Viewed, Picked) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                   {"12", orderNo, "Thandi", "Mr Naidoo", "12:05:00", "2024-05-17", viewed, picked});
        const int id = int(db.lastInsertId());
        int lineNo = 1;
        for (const Line &l : lines)
            db.execute("INSERT INTO tblOrderItems (OrderID, Description, Qty, ItemType, LineID, Picked, Comment, itemid) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       {id, l.description, 1, l.itemType, lineNo++, l.picked, l.comment, 500 + lineNo});
        return id;
    }

    // Loads the order onto panel n, as a rebuild does, and shows the panel.
    void show(int n, int orderId)
    {
        form->currentPanel = std::int16_t(n);
        form->ShowItems(orderId, kds::orderstore::OrderWithLines(db, orderId));
        form->Frame(n)->show();
    }

    // Fills the order list from the database.
    void loadList() { form->ExtractOrderFromDB(false); }

    QVariant order(int id, const QString &column)
    {
        const vx::db::Recordset rs = db.query("SELECT * FROM tblOrder WHERE ID = ?", {id});
        return rs.value(column);
    }

    // One column of the order's lines, in line order.
    QVariantList lines(int id, const QString &column)
    {
        vx::db::Recordset rs = db.query("SELECT * FROM tblOrderItems WHERE OrderID = ? ORDER BY ID", {id});
        QVariantList values;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            values << rs.value(column);
        return values;
    }

    int lineId(int orderId, int index) { return lines(orderId, "ID").value(index).toInt(); }

    QString signalFile(const QString &relative) const { return vx::paths::join(state.KdsPath, relative); }
    bool signalExists(const QString &relative) const { return vx::paths::fileExists(signalFile(relative)); }
    void removeSignal(const QString &relative) const { QFile::remove(signalFile(relative)); }
    QByteArray readSignal(const QString &relative) const
    {
        QFile f(signalFile(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }

    // Make every later update of the orders / of their lines fail.
    void failOrderUpdates()
    {
        db.execute("CREATE TRIGGER failOrder BEFORE UPDATE ON tblOrder "
                   "BEGIN SELECT RAISE(ABORT, 'orders are locked'); END");
    }
    void failLineUpdates()
    {
        db.execute("CREATE TRIGGER failLines BEFORE UPDATE ON tblOrderItems "
                   "BEGIN SELECT RAISE(ABORT, 'order lines are locked'); END");
    }

    // True when a shown panel holds the order.
    bool shown(int orderId) const
    {
        for (int n = 1; n <= kds::frmDisplay::PanelCount; ++n)
            if (!form->panel[n].Frame->isHidden() && form->panel[n].lblID->text() == QString::number(orderId))
                return true;
        return false;
    }
};

} // namespace kdstest
