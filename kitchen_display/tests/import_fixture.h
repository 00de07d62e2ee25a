#pragma once
// Fixture of the picking station's import tests: an order screen on a real folder and kitchen
// database, order files dropped into its KDSOrders, and the alert sounds counted.
#include "screen_fixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <vx/messages.h>
#include <vx/sound.h>

namespace importtest {

using kdstest::Screen;

inline QString orderLine(const QString &description, const QString &qty, const QString &type, const QString &itemId,
                         const QString &orderNo = "77", const QString &customer = "")
{
    return QStringList{description, qty, "", type, "12", "C07", customer, "1045", "", "", "", orderNo, "", "", "", itemId}
        .join(',');
}

inline const QStringList ExampleOrder{orderLine("Burger", "2", "0", "501"), orderLine("Chips", "", "0", "502"),
                                      orderLine("No salt", "1", "1", "")};

inline kdstest::Line item(const QString &description)
{
    return kdstest::Line{description, 0, false, QString()};
}

// Counts the alert sounds played.
struct SoundCounter {
    QList<QByteArray> played;
    SoundCounter()
    {
        vx::sound::setPlayHook([this](const QByteArray &image) {
            played << image;
            return true;
        });
    }
    ~SoundCounter() { vx::sound::setPlayHook({}); }
};

// A picking station with its helpers for order files.
struct PickingStation : Screen {
    PickingStation() : Screen(Screen::Picking) { form->alertSound = "RIFF-alert"; }

    // KDSOrders as the station spells it, relative to the program folder.
    const QString orders = QDir(folder.path()).relativeFilePath(state.ordersFolder());

    void drop(const QString &name, const QStringList &lines, bool old = false) const
    {
        folder.writeLines(orders + "/" + name, lines);
        if (old)
            backdate(orders + "/" + name);
    }
    void dropBytes(const QString &name, const QByteArray &bytes) const
    {
        folder.writeBytes(orders + "/" + name, bytes);
        backdate(orders + "/" + name);
    }
    // Makes a file look written long ago (not one the POS is still writing).
    void backdate(const QString &relative) const
    {
        QFile f(folder.file(relative));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    QStringList pending() const { return QDir(folder.file(orders)).entryList(QDir::Files, QDir::Name); }
    QStringList failed() const { return QDir(folder.file(orders + "/Failed")).entryList(QDir::Files, QDir::Name); }
    int count(const QString &sql, const QVariantList &params = {})
    {
        return db.query(sql, params).value(0).toInt();
    }
    QList<int> orderIds()
    {
        QList<int> ids;
        vx::db::Recordset rs = db.query("SELECT ID FROM tblOrder ORDER BY ID");
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            ids << int(rs.integer("ID"));
        return ids;
    }
    bool orderNewRaised() const { return signalExists("KDSResult/OrderNew"); }
    void tick() { form->checkFornewOrders(); }
};

} // namespace importtest
