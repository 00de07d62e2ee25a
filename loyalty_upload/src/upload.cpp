#include "upload.h"

#include "loyalstate.h"
#include "loyaltyfiles.h"
#include "mdmain.h"
#include "mdopendatabase.h"

#include <QFile>
#include <cmath>
#include <limits>
#include <vx/clock.h>
#include <vx/messages.h>
#include <vx/numbers.h>
#include <vx/paths.h>
#include <vx/textfile.h>

namespace loyal {

namespace {

QString workFile(const LoyalState &state, const QString &name)
{
    return vx::paths::join(state.AppDir, QLatin1Char('\\') + name);
}

void showWriteError(const QString &description)
{
    vx::MessageService::msgBox(QStringLiteral("An error occurred writing the card data to the database. \r\nError:")
                                   + description,
                               vx::MsgButtons::Ok, vx::MsgIcon::None, AppTitle);
}

void showRejected(const QStringList &rejected, const QString &keptIn)
{
    if (rejected.isEmpty())
        return;
    vx::MessageService::msgBox(QStringLiteral("%1 line(s) could not be uploaded (too few fields or no card number) "
                                              "and have been kept in %2:\r\n")
                                       .arg(rejected.size())
                                       .arg(keptIn)
                                   + rejected.join(QStringLiteral("\r\n")),
                               vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, AppTitle);
}

void showFileError(const QString &file)
{
    vx::MessageService::msgBox(QStringLiteral("The file %1 could not be written.").arg(file), vx::MsgButtons::Ok,
                               vx::MsgIcon::Exclamation, AppTitle);
}

// Takes the next customer id and inserts the account row for one card.
void AddToDatabase(vx::db::Connection &cn, const QString &cardNumber, const QString &cellNumber)
{
    auto rs = cn.query(QStringLiteral("SELECT idnum FROM tblNextID"));
    if (rs.eof())
        throw vx::db::Error(QStringLiteral("tblNextID holds no row."));
    if (rs.value(0).isNull())
        throw vx::db::Error(QStringLiteral("tblNextID holds no idnum."));
    bool ok = false;
    const qint64 customerId = rs.value(0).toLongLong(&ok);
    if (!ok)
        throw vx::db::Error(QStringLiteral("tblNextID holds no number."));
    cn.execute(QStringLiteral("UPDATE tblNextID set idnum = ?"), {customerId + 1});
    cn.execute(QStringLiteral("INSERT INTO tblAccountDetail (CARDNO,CUSTID,CELL,ACCOUNTTYPE,CUSTNAME,SIGNUPDATE) "
                              "Values (?,?,?,?,?,?)"),
               {cardNumber, customerId, cellNumber, QStringLiteral("Loyalty Points"),
                QStringLiteral("Cust_") + QString::number(customerId), vx::Clock::today()});
}

} // namespace

QString NumberText(double value)
{
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

qint64 PointsBalance(double previous, double points)
{
    const double balance = std::nearbyint(previous + points);
    if (!(balance >= std::numeric_limits<qint32>::min() && balance <= std::numeric_limits<qint32>::max()))
        throw vx::db::Error(QStringLiteral("Overflow"));
    return qint64(balance);
}

bool UploadCards(LoyalState &state, const QStringList &lines)
{
    if (!OpenAccCn(state, AccountsDatabase))
        return false;
    QStringList rejected;
    try {
        vx::db::Transaction transaction(*state.Cn);
        for (const QString &line : lines) {
            if (!IsUploadableCardLine(line)) {
                rejected << line;
                continue;
            }
            const QStringList f = SplitFields(line);
            const auto rs = state.Cn->query(QStringLiteral("SELECT CARDNO from tblAccountDetail WHERE cardno = ?"), {f[0]});
            if (rs.eof())
                AddToDatabase(*state.Cn, f[0], f[1]);
        }
        transaction.commit();
    } catch (const vx::db::Error &e) {
        vx::CloseConnection(state.Cn);
        showWriteError(e.description());
        return false;
    }
    vx::CloseConnection(state.Cn);
    if (!ReplaceWorkFile(workFile(state, MasterCards), rejected))
        showFileError(MasterCards);
    showRejected(rejected, MasterCards);
    return true;
}

PointsUpload UploadPoints(LoyalState &state, const QStringList &lines, const QString &storeName, bool unallocatedMode)
{
    PointsUpload result;
    const QString unallocatedFile = workFile(state, UnallocatedPoints);
    const QString oldFile = workFile(state, UnallocatedPointsOld);
    // A backup left by an interrupted re-upload holds lines that are not in the grid.
    const QStringList leftover = unallocatedMode ? ReadWorkFile(oldFile) : QStringList();
    if (unallocatedMode && vx::paths::fileExists(unallocatedFile)) {
        bool read = false;
        const QStringList current = ReadWorkFile(unallocatedFile, &read);
        if (!read || !vx::text::writeLines(oldFile, current) || !QFile::remove(vx::paths::resolve(unallocatedFile))) {
            showFileError(UnallocatedPointsOld);
            return result;
        }
    }
    // After a failure in unallocated mode every line is back in UNALLOCATEDPOINTS.TXT.
    auto restoreOld = [&] {
        if (!unallocatedMode)
            return;
        QStringList lines = ReadWorkFile(oldFile);
        if (lines != leftover)
            lines += leftover;
        if (AppendWorkFile(unallocatedFile, lines))
            QFile::remove(oldFile);
    };

    QStringList unallocated, rejected;
    const bool opened = OpenAccCn(state, AccountsDatabase) && OpenTransCn(state, AccountTransDatabase);
    if (!opened) {
        vx::CloseConnection(state.Cn);
        vx::CloseConnection(state.Cn2);
        restoreOld();
        return result;
    }
    try {
        vx::db::Transaction transaction(*state.Cn2);
        const QString today = vx::Clock::today().toString(Qt::ISODate);
        for (const QString &line : lines) {
            if (!IsUploadablePointsLine(line)) {
                rejected << line;
                continue;
            }
            const QStringList f = SplitFields(line);
            const auto account = state.Cn->query(
                QStringLiteral("SELECT CARDNO,CUSTID from tblAccountDetail WHERE cardno = ?"), {f[0]});
            if (account.eof()) {
                unallocated << line;
                continue;
            }
            const qint64 customerId = account.integer(QStringLiteral("CustID"));
            const double points = vx::LeadingNumber(f[1]);
            const auto last = state.Cn2->query(
                QStringLiteral("SELECT ID,CUSTID,POINTS from tblTransaction where Custid = ? AND ID = "
                               "(SELECT MAX(ID) from tblTransaction where Custid = ?)"),
                {customerId, customerId});
            double previous = 0;
            if (!last.eof() && !last.isNull(QStringLiteral("POINTS"))) {
                bool ok = false;
                previous = last.value(QStringLiteral("POINTS")).toDouble(&ok);
                if (!ok)
                    throw vx::db::Error(QStringLiteral("Type mismatch"));
            }
            const qint64 balance = PointsBalance(previous, points);
            state.Cn2->execute(QStringLiteral("INSERT INTO tblTransaction (CUSTID,SDATE,SALENUMBER,POINTS,STORENAME,"
                                              "NEWPOINTS) Values (?,?,?,?,?,?)"),
                               {customerId, today, NumberText(vx::LeadingNumber(f[2])), balance, storeName, points});
            ++result.posted;
        }
        transaction.commit();
    } catch (const vx::db::Error &e) {
        vx::CloseConnection(state.Cn);
        vx::CloseConnection(state.Cn2);
        showWriteError(e.description());
        restoreOld();
        return result;
    }
    vx::CloseConnection(state.Cn);
    vx::CloseConnection(state.Cn2);

    result.unallocated = !unallocated.isEmpty();
    if (unallocatedMode) {
        // Lines that cannot be uploaded stay with the unallocated ones.
        if (AppendWorkFile(unallocatedFile, unallocated + rejected + leftover))
            QFile::remove(oldFile);
        else
            showFileError(UnallocatedPoints);
        showRejected(rejected, UnallocatedPoints);
    } else {
        if (!unallocated.isEmpty() && !AppendWorkFile(unallocatedFile, unallocated)) {
            // The points are posted already; the lines without account are kept here.
            showFileError(UnallocatedPoints);
            rejected += unallocated;
        }
        if (!ReplaceWorkFile(workFile(state, MasterPoints), rejected))
            showFileError(MasterPoints);
        showRejected(rejected, MasterPoints);
    }
    result.ok = true;
    return result;
}

} // namespace loyal
