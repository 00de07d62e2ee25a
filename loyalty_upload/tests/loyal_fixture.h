/*
 * Builds a throwaway program folder for the loyalty upload tests, with helpers to fill it and read
 * it back. LoyalFolder's constructor saves the store name setting and creates store.mdb with one
 * tblStores row per store. It also creates a Master.mdb for each store and the two account
 * databases in Posdata, and seeds tblNextID. Stations, accounts and transactions are then added
 * through execute, which opens a new connection for each call. ExitSeam and FixedDay install a
 * global exit handler and a fixed clock and remove them when destroyed, so each must live only as
 * long as the test that needs it.
 */
#pragma once
// A loyalty upload program folder: store.mdb with its stores, each store's Master.mdb with
// the station list, stations with their loyalty files, and the account databases.
#include <QDir>
#include <QString>
#include <QVariant>
#include <vx/clock.h>
#include <vx/database.h>
#include <vx/programexit.h>
#include <vx/settings.h>
#include <vx/testfolder.h>

namespace loyaltest {

// Makes "the program would end here" visible to the test as a ProgramEnded exception.
struct ExitSeam {
    // The handler throws instead of ending the process, so a test can catch vx::ProgramEnded and
    // read its code; the destructor puts back an empty handler.
    ExitSeam() { vx::ProgramExit::setHandler([](int code) { throw vx::ProgramEnded(code); }); }
    ~ExitSeam() { vx::ProgramExit::setHandler({}); }
};

// Fixes today for the upload's dates.
struct FixedDay {
    FixedDay() { vx::Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 30))); }
    ~FixedDay() { vx::Clock::clearFixed(); }
};

struct LoyalFolder {
    vx::test::ProgramFolder folder;

    // The first store, or DEMO when the list is empty, becomes the saved store name; nextId seeds
    // tblNextID, and in the copies test the new cards 6005 and 6006 get custids 1041 and 1042 from
    // it.
    explicit LoyalFolder(const QStringList &stores = {QStringLiteral("DEMO")}, int nextId = 1041)
    {
        vx::SaveSetting("VELTRIX", "COMMS", "STORENAME", stores.value(0, QStringLiteral("DEMO")));
        folder.createDatabase("store.mdb", "store");
        for (const QString &s : stores) {
            execute("store.mdb", "INSERT INTO tblStores (storename) VALUES (?)", {s});
            folder.createDatabase("Stores/" + s + "/Master.mdb", "Master");
        }
        folder.createDatabase("Posdata/Accounts.mdb", "Accounts");
        folder.createDatabase("Posdata/AccountTrans.mdb", "AccountTrans");
        execute("Posdata/Accounts.mdb", "INSERT INTO tblNextID (idnum) VALUES (?)", {nextId});
    }

    // The cleaned form is what addStation writes into tblLocations.connectdetail and returns.
    QString path(const QString &relative) const { return QDir::cleanPath(folder.file(relative)); }

    void execute(const QString &relative, const QString &sql, const QVariantList &params = {}) const
    {
        vx::db::Connection c;
        c.openFile(folder.file(relative));
        c.execute(sql, params);
    }

    vx::db::Recordset query(const QString &relative, const QString &sql, const QVariantList &params = {}) const
    {
        vx::db::Connection c;
        c.openFile(folder.file(relative));
        return c.query(sql, params);
    }

    void addLocation(const QVariant &id, const QVariant &description, const QVariant &connectdetail,
                     const QVariant &active, const QString &store = QStringLiteral("DEMO")) const
    {
        execute("Stores/" + store + "/Master.mdb",
                "INSERT INTO tblLocations (id, description, connectdetail, tillactive) VALUES (?, ?, ?, ?)",
                {id, description, connectdetail, active});
    }

    // A station folder below the program folder, listed in the store's station list.
    QString addStation(int id, const QString &relative, const QString &active = QStringLiteral("1"),
                       const QString &store = QStringLiteral("DEMO")) const
    {
        // The station's Posdata folder is made so FinPoints.txt can be written there; the station
        // is listed with its full path.
        QDir().mkpath(folder.file(relative + "/Posdata"));
        addLocation(id, "Till " + QString::number(id), path(relative), active, store);
        return path(relative);
    }

    void addAccount(qint64 custId, const QString &card) const
    {
        execute("Posdata/Accounts.mdb",
                "INSERT INTO tblAccountDetail (CUSTID, CUSTNAME, CARDNO, ACCOUNTTYPE) VALUES (?, ?, ?, ?)",
                {custId, "Cust_" + QString::number(custId), card, QStringLiteral("Loyalty Points")});
    }

    void addTransaction(qint64 custId, const QVariant &points) const
    {
        execute("Posdata/AccountTrans.mdb", "INSERT INTO tblTransaction (CUSTID, SDATE, POINTS) VALUES (?, ?, ?)",
                {custId, QStringLiteral("2026-12-01"), points});
    }

    QStringList lines(const QString &relative) const
    {
        const QString text = QString::fromLatin1(folder.readBytes(relative));
        // Bytes are read as Latin-1 and split on CRLF, and the empty piece after a final CRLF is
        // dropped: "a\r\nb\r\n" gives {"a","b"}, and an empty file gives an empty list.
        QStringList l = text.split(QStringLiteral("\r\n"));
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }
};

} // namespace loyaltest
