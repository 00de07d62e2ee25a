#pragma once
// Runs of the built loyaltypush in a test program folder, clicked through by the robot, and
// what the tests read back from the folder afterwards.
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

#include "loyal_fixture.h"

#include <vx/robot.h>
#include <vx/testfolder.h>

namespace loyaltest {

inline const QString Unknown = "7777,3,2,2026-12-10,BOB,2,1";   // card without account (station 1)
inline const QString BadPoints = "6001,abc,3,2026-12-10,ANN,1,1";
inline const QString EarlierUnknown = "8888,1,0,2026-12-01,DAN,1,2";   // left by an earlier upload

// Two stations with cards and points; customers 500 (card 6001, balance 100) and 501 (6002).
inline void stationsFixture(LoyalFolder &f)
{
    f.addAccount(500, "6001");
    f.addAccount(501, "6002");
    f.addTransaction(500, 100);
    f.addStation(1, "Stations/Till1");
    f.addStation(2, "Stations/Till2");
    f.folder.writeLines("Stations/Till1/CARD_REGISTRATION.TXT", {"6005,0825550105", "6001,0825550101"});
    f.folder.writeLines("Stations/Till2/CARD_REGISTRATION.TXT", {"6006,0825550106"});
    f.folder.writeLines("Stations/Till1/Posdata/FinPoints.txt",
                        {"6001,10,1,2026-12-10,ANN,1", "7777,3,2,2026-12-10,BOB,2", "6001,abc,3,2026-12-10,ANN,1"});
    f.folder.writeLines("Stations/Till2/Posdata/FinPoints.txt",
                        {"6002,4,4,2026-12-11,CAT,3", "6001,5,5,2026-12-11,CAT,3"});
}

// Unallocated points to re-upload, and lines an older interrupted re-upload left behind.
inline void reuploadFixture(LoyalFolder &f)
{
    f.addAccount(500, "6001");
    f.addTransaction(500, 100);
    f.folder.writeLines("UNALLOCATEDPOINTSOLD.TXT", {"6001,20,9,2026-12-09,ANN,1,1"});
    f.folder.writeLines("UNALLOCATEDPOINTS.TXT",
                        {"6001,10,1,2026-12-10,ANN,1,1", Unknown, "6001,5,5,2026-12-11,CAT,3,2"});
}

// "CUSTID|SALENUMBER|NEWPOINTS" of the points rows, sorted; and each customer's balance.
inline QStringList postedRows(const LoyalFolder &f)
{
    QStringList rows;
    auto rs = f.query("Posdata/AccountTrans.mdb", "SELECT * FROM tblTransaction WHERE SALENUMBER IS NOT NULL");
    for (; !rs.eof(); rs.moveNext())
        rows << QStringList{rs.text("CUSTID"), rs.text("SALENUMBER"), QString::number(rs.number("NEWPOINTS"))}.join('|');
    rows.sort();
    return rows;
}

inline qint64 balance(const LoyalFolder &f, qint64 custId)
{
    return f.query("Posdata/AccountTrans.mdb",
                   "SELECT POINTS FROM tblTransaction WHERE ID = (SELECT MAX(ID) FROM tblTransaction WHERE CUSTID = ?)",
                   {custId})
        .integer("POINTS");
}

inline QStringList cards(const LoyalFolder &f)
{
    QStringList rows;
    auto rs = f.query("Posdata/Accounts.mdb", "SELECT CARDNO, CUSTID FROM tblAccountDetail ORDER BY CUSTID");
    for (; !rs.eof(); rs.moveNext())
        rows << rs.text("CARDNO") + '|' + rs.text("CUSTID");
    return rows;
}

// Work files that must be gone once everything is posted: claims, journals, files of a batch,
// moves of lines, merged files, station files, and station claims with lines not yet taken.
inline QStringList leftovers(const LoyalFolder &f)
{
    QStringList found;
    const QDir dir(f.folder.path());
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const bool batchFile = (name.startsWith("MASTERCARDS.") || name.startsWith("MASTERPOINTS."))
                               && (name.endsWith(".BAD") || name.endsWith(".UNALLOCATED"));
        if (name.endsWith(".UPLOADING") || name.endsWith(".APPENDING") || name.endsWith(".JOURNAL") || batchFile
            || name == "MASTERCARDS.TXT" || name == "MASTERPOINTS.TXT" || name == "UNALLOCATEDPOINTSOLD.TXT"
            || name.endsWith(".tmp"))
            found << name;
    }
    const QJsonObject record = QJsonDocument::fromJson(f.folder.readBytes("STATIONCLAIMS.JSON")).object();
    if (record.contains("pending"))
        found << "STATIONCLAIMS.JSON pending";
    QHash<QString, qint64> taken;
    for (const QJsonValue &c : record.value("claims").toArray())
        taken.insert(QFileInfo(c.toObject().value("claim").toString()).fileName(), qint64(c.toObject().value("taken").toDouble()));
    for (const QString till : {"Till1", "Till2"}) {
        for (const QString &folder : {QString("Stations/%1").arg(till), QString("Stations/%1/Posdata").arg(till)}) {
            for (const QString &name : QDir(f.folder.file(folder)).entryList(QDir::Files)) {
                const qint64 size = QFileInfo(f.folder.file(folder + "/" + name)).size();
                if (!name.endsWith(".COLLECTING") || taken.value(name, -1) != size)
                    found << folder + "/" + name;
            }
        }
    }
    return found;
}

// A run of the built loyaltypush, its buttons pressed by the robot, then closed with Exit;
// `failpoint` kills it on the way.
struct Run {
    bool killed = false;      // at the failpoint
    bool finished = false;    // ended by itself
    int exitCode = -1;
    QString standardError;
};

// Collect, then Upload when there is something to upload; or Upload in any case.
inline const QString CollectUploadIfAny = "click frmMain/cmdCollect\ntry frmMain/cmdUpload\nclick frmMain/cmdClose\n";
inline const QString CollectUpload = "click frmMain/cmdCollect\nclick frmMain/cmdUpload\nclick frmMain/cmdClose\n";
inline const QString Reupload = "click frmMain/cmdUnallocPoints\nclick frmMain/cmdUpload\nclick frmMain/cmdClose\n";

inline Run runLoyaltypush(const LoyalFolder &f, const QString &steps, const QString &failpoint = {},
                   const std::function<bool()> &done = {})
{
    const vx::test::ProgramRun p = vx::test::runProgram(
        "loyaltypush", vx::test::withRobot(f.folder.environment(), steps), failpoint, done, 60000);
    Run run;
    run.standardError = p.started ? p.standardError : QString("not started");
    run.killed = p.killedAtFailpoint && p.standardError.contains("FAILPOINT " + failpoint.section(':', 0, 0));
    run.finished = p.finished && !run.standardError.contains("ROBOT STUCK");
    run.exitCode = p.exitCode;
    return run;
}

// The message boxes a run showed ("MSGBOX <title>: <text>").
inline QStringList messageLines(const Run &run)
{
    QStringList shown;
    for (const QString &line : run.standardError.split('\n'))
        if (line.startsWith("MSGBOX "))
            shown << line;
    return shown;
}

} // namespace loyaltest
