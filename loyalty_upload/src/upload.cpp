#include "upload.h"

#include "loyalstate.h"
#include "loyaltyfiles.h"
#include "mdmain.h"
#include "mdopendatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cmath>
#include <memory>
#include <limits>
#include <vx/clock.h>
#include <vx/dbconnect.h>
#include <vx/failpoint.h>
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

struct SetAside {
    int line = 0;   // 1-based in its file
    QString text;
    QString reason;
};

// One message for the lines set aside from `source` into `keptIn`.
void showSetAside(const QList<SetAside> &lines, const QString &source, const QString &keptIn)
{
    if (lines.isEmpty())
        return;
    QStringList rows;
    for (const SetAside &l : lines)
        rows << QStringLiteral("%1 line %2 (%3): %4").arg(source).arg(l.line).arg(l.reason, l.text);
    vx::MessageService::msgBox(QStringLiteral("%1 line(s) could not be uploaded and have been set aside in %2:\r\n")
                                       .arg(lines.size())
                                       .arg(keptIn)
                                   + rows.join(QStringLiteral("\r\n")),
                               vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, AppTitle);
}

QStringList textsOf(const QList<SetAside> &lines)
{
    QStringList t;
    for (const SetAside &l : lines)
        t << l.text;
    return t;
}

const QString TooFewFields = QStringLiteral("too few fields or no card number");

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

bool IsNumericPoints(const QString &field)
{
    QString s = field;
    s.remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
    int i = 0;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
    if (i < s.size() && s[i] == QLatin1Char('.'))
        ++i;
    return i < s.size() && s[i].isDigit() && s[i].unicode() < 0x80;
}

void EnsureBatchTable(vx::db::Connection &trans)
{
    trans.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS tblLoyaltyBatch (BatchName TEXT PRIMARY KEY COLLATE "
                                 "NOCASE, SourceFile TEXT COLLATE NOCASE, LineCount INTEGER, Posted INTEGER, "
                                 "UploadedAt TEXT COLLATE NOCASE)"));
}

bool BatchRecorded(vx::db::Connection &trans, const QString &batch)
{
    return !trans.query(QStringLiteral("SELECT BatchName FROM tblLoyaltyBatch WHERE BatchName = ?"), {batch}).eof();
}

namespace {

QString newBatchName()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
}

// Moves `from` back in front of the lines of `to` (a rename when `to` is missing).
bool putBack(const QString &from, const QString &to)
{
    const QString src = vx::paths::resolve(from);
    const QString dst = vx::paths::resolve(to);
    if (!HoldsLines(src))
        return QFile::remove(src);
    if (!QFileInfo::exists(dst))
        return QFile::rename(src, dst);
    bool readFrom = true, readTo = true;
    const QStringList lines = ReadWorkFile(src, &readFrom);
    const QStringList current = ReadWorkFile(dst, &readTo);
    if (!readFrom || !readTo)
        return false;
    FileChange change;
    change.write.append({dst, lines + current});
    change.remove << src;
    return CommitFileChange(dst + JournalSuffix, change, QByteArrayLiteral("loyaltypush.putback"))
        == ApplyResult::Applied;
}

QStringList claimedPointsFiles(const QString &appDir)
{
    return QDir(vx::paths::resolve(appDir))
        .entryList({ClaimedPointsPrefix + QLatin1Char('*') + ClaimedPointsSuffix}, QDir::Files, QDir::Name);
}

} // namespace

bool RecoverUploads(LoyalState &state, vx::db::Connection *trans)
{
    ReplayWorkJournals(state.AppDir);
    const QString journal = workFile(state, PointsBatchJournal);
    if (vx::paths::fileExists(journal)) {
        if (!trans)
            return false;
        const auto change = ReadJournal(journal);
        if (!change)
            return false;
        if (BatchRecorded(*trans, change->batch)) {
            if (ApplyJournal(journal, *change, false, QByteArrayLiteral("loyaltypush.points")) != ApplyResult::Applied)
                return false;
        } else if (!QFile::remove(vx::paths::resolve(journal))) {
            return false;
        }
    }
    // Without a batch journal, a claimed file was not posted (the journal is written
    // before the commit and deleted only after the claimed file).
    bool ok = true;
    const QDir dir(vx::paths::resolve(state.AppDir));
    for (const QString &name : claimedPointsFiles(state.AppDir)) {
        const QString batch = name.mid(ClaimedPointsPrefix.size(), name.size() - ClaimedPointsPrefix.size()
                                                                        - ClaimedPointsSuffix.size());
        if (trans && BatchRecorded(*trans, batch))
            ok = QFile::remove(dir.filePath(name)) && ok;
        else
            ok = putBack(dir.filePath(name), workFile(state, MasterPoints)) && ok;
    }
    const QString old = workFile(state, UnallocatedPointsOld);
    if (vx::paths::fileExists(old))
        ok = putBack(old, workFile(state, UnallocatedPoints)) && ok;
    return ok;
}

void RecoverAtStart(LoyalState &state)
{
    std::unique_ptr<vx::db::Connection> trans;
    if (vx::paths::fileExists(workFile(state, PointsBatchJournal))) {
        try {
            auto c = std::make_unique<vx::db::Connection>();
            c->open(vx::JetConnectionText(
                vx::paths::join(state.AppDir, QStringLiteral("\\Posdata\\") + AccountTransDatabase)));
            EnsureBatchTable(*c);
            trans = std::move(c);
        } catch (const vx::db::Error &) {
            // Finished at the next upload, which reports why it cannot go on.
        }
    }
    try {
        RecoverUploads(state, trans.get());
    } catch (const vx::db::Error &) {
        // As above: the next upload finishes it or says why not.
    }
}

bool UploadCards(LoyalState &state)
{
    ReplayWorkJournals(state.AppDir);
    const QString master = workFile(state, MasterCards);
    bool readable = true;
    const QStringList lines = ReadWorkFile(master, &readable);
    if (!OpenAccCn(state, AccountsDatabase))
        return false;
    QList<SetAside> rejected;
    try {
        if (!readable)
            throw vx::db::Error(QStringLiteral("%1 could not be read.").arg(MasterCards));
        vx::db::Transaction transaction(*state.Cn);
        for (int i = 0; i < lines.size(); ++i) {
            const QString &line = lines[i];
            if (!IsUploadableCardLine(line)) {
                rejected.append({i + 1, line, TooFewFields});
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
    vx::failpoint("loyaltypush.cards.after-commit");
    // A kill before this change takes effect leaves MASTERCARDS.TXT: its cards have
    // accounts now, so a later upload adds none of them again.
    FileChange change;
    if (!rejected.isEmpty()) {
        bool badReadable = true;
        const QStringList bad = ReadWorkFile(workFile(state, BadCards), &badReadable);
        if (!badReadable) {
            showFileError(BadCards);
            return true;
        }
        change.write.append({vx::paths::resolve(workFile(state, BadCards)), bad + textsOf(rejected)});
    }
    change.remove << vx::paths::resolve(master);
    if (CommitFileChange(vx::paths::resolve(master) + JournalSuffix, change, QByteArrayLiteral("loyaltypush.cards"))
        != ApplyResult::Applied) {
        showFileError(BadCards);
        return true;
    }
    showSetAside(rejected, MasterCards, BadCards);
    return true;
}

PointsUpload UploadPoints(LoyalState &state, const QString &storeName, bool unallocatedMode)
{
    PointsUpload result;
    const auto closeBoth = [&] {
        vx::CloseConnection(state.Cn);
        vx::CloseConnection(state.Cn2);
    };
    if (!OpenAccCn(state, AccountsDatabase) || !OpenTransCn(state, AccountTransDatabase)) {
        closeBoth();
        return result;
    }
    try {
        EnsureBatchTable(*state.Cn2);
        if (!RecoverUploads(state, state.Cn2.get()))
            throw vx::db::Error(QStringLiteral("An earlier upload could not be finished: its work files could not "
                                               "be written."));
    } catch (const vx::db::Error &e) {
        closeBoth();
        showWriteError(e.description());
        return result;
    }

    // Claim the file to post.
    const QString batch = newBatchName();
    const QString unallocatedFile = vx::paths::resolve(workFile(state, UnallocatedPoints));
    const QString source = unallocatedMode ? UnallocatedPoints : MasterPoints;
    QString claimed;
    bool claimOk = true;
    if (unallocatedMode) {
        claimed = vx::paths::resolve(workFile(state, UnallocatedPointsOld));
        // Recovery has put any lines of UNALLOCATEDPOINTSOLD.TXT back; a rename never
        // replaces an existing file, so lines still there are never overwritten.
        if (QFileInfo::exists(unallocatedFile))
            claimOk = QFile::rename(unallocatedFile, claimed);
    } else {
        claimed = vx::paths::join(vx::paths::resolve(state.AppDir), ClaimedPointsPrefix + batch + ClaimedPointsSuffix);
        const QString master = vx::paths::resolve(workFile(state, MasterPoints));
        if (QFileInfo::exists(master))
            claimOk = QFile::rename(master, claimed);
    }
    if (!claimOk) {
        closeBoth();
        showFileError(source);
        return result;
    }
    if (!QFileInfo::exists(claimed)) {   // nothing to post
        closeBoth();
        result.ok = true;
        return result;
    }
    vx::failpoint("loyaltypush.points.after-claim");
    const auto unclaim = [&] {
        putBack(claimed, unallocatedMode ? unallocatedFile : workFile(state, MasterPoints));
    };

    bool readable = true;
    const QStringList lines = ReadWorkFile(claimed, &readable);
    QStringList unallocated;
    QList<SetAside> rejected;
    const QString journal = vx::paths::resolve(workFile(state, PointsBatchJournal));
    FileChange change;
    try {
        if (!readable)
            throw vx::db::Error(QStringLiteral("%1 could not be read.").arg(source));
        vx::db::Transaction transaction(*state.Cn2);
        const QString today = vx::Clock::today().toString(Qt::ISODate);
        for (int i = 0; i < lines.size(); ++i) {
            const QString &line = lines[i];
            if (!IsUploadablePointsLine(line)) {
                rejected.append({i + 1, line, TooFewFields});
                continue;
            }
            const QStringList f = SplitFields(line);
            if (!IsNumericPoints(f[1])) {
                rejected.append({i + 1, line, QStringLiteral("the points are not a number")});
                continue;
            }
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
            if (!std::isfinite(points)) {
                rejected.append({i + 1, line, QStringLiteral("the points are out of range")});
                continue;
            }
            qint64 balance = 0;
            try {
                balance = PointsBalance(previous, points);
            } catch (const vx::db::Error &) {
                rejected.append({i + 1, line, QStringLiteral("the points balance is out of range")});
                continue;
            }
            state.Cn2->execute(QStringLiteral("INSERT INTO tblTransaction (CUSTID,SDATE,SALENUMBER,POINTS,STORENAME,"
                                              "NEWPOINTS) Values (?,?,?,?,?,?)"),
                               {customerId, today, NumberText(vx::LeadingNumber(f[2])), balance, storeName, points});
            ++result.posted;
        }
        state.Cn2->execute(QStringLiteral("INSERT INTO tblLoyaltyBatch (BatchName,SourceFile,LineCount,Posted,"
                                          "UploadedAt) Values (?,?,?,?,?)"),
                           {batch, source, int(lines.size()), result.posted,
                            vx::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});

        // What the files become once the batch is recorded, journaled before the commit.
        change.batch = batch;
        if (!unallocated.isEmpty()) {
            bool ok = true;
            const QStringList current = ReadWorkFile(unallocatedFile, &ok);
            if (!ok)
                throw vx::db::Error(QStringLiteral("%1 could not be read.").arg(UnallocatedPoints));
            change.write.append({unallocatedFile, current + unallocated});
        }
        if (!rejected.isEmpty()) {
            bool ok = true;
            const QString bad = vx::paths::resolve(workFile(state, BadPoints));
            const QStringList current = ReadWorkFile(bad, &ok);
            if (!ok)
                throw vx::db::Error(QStringLiteral("%1 could not be read.").arg(BadPoints));
            change.write.append({bad, current + textsOf(rejected)});
        }
        change.remove << claimed;
        if (!WriteJournal(journal, change))
            throw vx::db::Error(QStringLiteral("%1 could not be written.").arg(PointsBatchJournal));
        vx::failpoint("loyaltypush.points.after-journal");
        transaction.commit();
    } catch (const vx::db::Error &e) {
        QFile::remove(journal);
        closeBoth();
        unclaim();
        showWriteError(e.description());
        result.posted = 0;
        return result;
    }
    vx::failpoint("loyaltypush.points.after-commit");
    closeBoth();
    result.unallocated = !unallocated.isEmpty();
    if (ApplyJournal(journal, change, false, QByteArrayLiteral("loyaltypush.points")) != ApplyResult::Applied) {
        // Posted; the files are put right at the next start or upload.
        showFileError(unallocated.isEmpty() ? BadPoints : UnallocatedPoints);
    }
    showSetAside(rejected, source, BadPoints);
    result.ok = true;
    return result;
}

} // namespace loyal
