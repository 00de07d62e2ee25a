#include "saveticket.h"

#include "busywait.h"
#include "opendatabase.h"

#include <QUrl>
#include <vx/dbconnect.h>
#include <vx/failpoint.h>
#include <vx/journal.h>
#include <vx/runtimeerror.h>
#include <vx/safefile.h>

namespace pawn {

const QString AccountsBusyMessage =
    QStringLiteral("The accounts are in use by another program. Nothing was saved: press Save to try again.");

namespace {

const QString DatabaseMessage = QStringLiteral("Error opening the database.");

// The steps of the transaction, each with its own report.
enum class Step { Begin, GetNum, SaveData, GetBal, CalcBal, UpdateBal, IncrementNum, Commit };

struct Attached {
    QString error;   // why it cannot take part; empty when attached
    QString mode;    // its journal mode, in lower case
};

QString journalMode(vx::db::Connection &db, const QString &schema)
{
    return db.query(QStringLiteral("PRAGMA %1.journal_mode").arg(schema)).text(QStringLiteral("journal_mode")).toLower();
}

// Attaches an existing database file (ATTACH would create a missing one) as `schema` and
// reads its journal mode, which also tells whether it can be read at all. A lock held
// elsewhere is thrown on; any other failure is kept for the step that needs the file.
Attached attach(vx::db::Connection &db, const QString &path, const QString &schema)
{
    Attached a;
    try {
        if (!vx::files::stampOf(path, vx::files::Follow::Yes).isRegular())
            throw vx::db::Error(QStringLiteral("Could not find file '%1'.").arg(path));
        db.execute(QStringLiteral("ATTACH DATABASE ? AS ") + schema,
                   {QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw")});
    } catch (const vx::db::Error &e) {
        if (e.isBusy())
            throw;
        a.error = e.description();
        return a;
    }
    try {
        a.mode = journalMode(db, schema);
    } catch (const vx::db::Error &e) {
        if (e.isBusy())
            throw;
        a.error = e.description();
        try {
            db.execute(QStringLiteral("DETACH DATABASE ") + schema);
        } catch (const vx::db::Error &) {
        }
    }
    return a;
}

// One commit is atomic across the files only when each keeps a rollback journal (SQLite then
// writes a super-journal naming them all); in WAL mode each file would commit on its own.
QString journalModeRefusal(const QString &file, const QString &mode)
{
    if (mode == QLatin1String("delete") || mode == QLatin1String("truncate") || mode == QLatin1String("persist"))
        return {};
    return QStringLiteral("Nothing was saved: %1 is in the journal mode %2, in which the ticket and the account "
                          "posting cannot be stored together.")
        .arg(file, mode.toUpper());
}

// The report of a failed step: journal line (posting steps) and messages.
void report(SaveOutcome &out, Step step, const QString &description)
{
    const auto stage = [&](const char *title, const QString &text) {
        out.messages.append({text + description, vx::MsgIcon::Exclamation, QString::fromLatin1(title)});
    };
    const auto posting = [&](const QString &module, const QString &message) {
        vx::AppendJournalDetail(QStringLiteral("Error in module ") + module + QStringLiteral(". Error ") + description);
        out.messages.append({message, vx::MsgIcon::None, QString()});
    };
    switch (step) {
    case Step::Begin:
        stage("ERR1", QStringLiteral("Error opening the database. Module GetNum.  Error "));
        break;
    case Step::GetNum:
        stage("ERR2", QStringLiteral("Error opening the database table. . Module GetNum. Error "));
        break;
    case Step::SaveData:
    case Step::Commit:
        stage("ERR3", QStringLiteral("Error updating the database.    Module SaveData.  Error "));
        break;
    case Step::GetBal:
        posting(QStringLiteral("GetBalFromAccountDB"), DatabaseMessage);
        out.endProgram = true;
        break;
    case Step::CalcBal:
        posting(QStringLiteral("CalculateBalancesandAddtoTrans"),
                QStringLiteral("Error in module CalculateBalancesandAddtoTrans .  Error \r\n") + description);
        break;
    case Step::UpdateBal:
        posting(QStringLiteral("UpdateWithNewBalance"), DatabaseMessage);
        break;
    case Step::IncrementNum:
        stage("ERR2", QStringLiteral("Error opening the database table.    Module IncrementNum. Error "));
        break;
    }
}

// One attempt at the whole Save, from opening the pawn database to the commit. A lock held
// elsewhere at any point ends it with every connection closed (so nothing is stored and no
// lock is kept) and is thrown on, for the caller's wait to try again; any other failure is
// reported in out.
void attemptSave(PawnState &state, SummaryRow row, PostingRequest posting, SaveOutcome &out)
{
    out = SaveOutcome();
    Step step = Step::GetNum;
    QString failure;
    bool failed = false;
    try {
        // A lock that another program holds is waited for while the windows' events are
        // served, not in the engine.
        state.PawnConnection = ConnectPawnDatabase(state, QStringLiteral("PAWNDATA"), TryBusyMs);
        vx::db::Connection &db = *state.PawnConnection;
        // A file that cannot be attached is reported at the step that needs it, in the order
        // of the steps.
        const Attached accounts =
            attach(db, AccountDatabasePath(state, QStringLiteral("Accounts.mdb")), QStringLiteral("acc"));
        const Attached trans =
            attach(db, AccountDatabasePath(state, QStringLiteral("AccountTrans.mdb")), QStringLiteral("trans"));

        // Refused before anything is stored.
        step = Step::Begin;
        QString refusal = journalModeRefusal(QStringLiteral("PAWNDATA.mdb"), journalMode(db, QStringLiteral("main")));
        if (refusal.isEmpty() && accounts.error.isEmpty())
            refusal = journalModeRefusal(QStringLiteral("Accounts.mdb"), accounts.mode);
        if (refusal.isEmpty() && trans.error.isEmpty())
            refusal = journalModeRefusal(QStringLiteral("AccountTrans.mdb"), trans.mode);
        if (!refusal.isEmpty()) {
            vx::CloseConnection(state.PawnConnection);
            out.messages.append({refusal, vx::MsgIcon::Exclamation, QString()});
            return;
        }

        // Every file's write lock is taken here and held to the commit: no other program
        // changes the number or the balance in between.
        db.beginTrans();
        step = Step::GetNum;
        const QString number = ReadTicketNumber(db);
        row.BuyNumber = number;
        posting.SaleNumber = number;
        step = Step::SaveData;
        InsertSummary(db, row);
        vx::failpoint("pledgebook.after-summary");

        step = Step::CalcBal;   // the sale value's conversion
        PostingValues values = PrepareAccountPosting(posting);
        step = Step::GetBal;
        if (!accounts.error.isEmpty()) {
            out.messages.append({AccountsWritingMessage, vx::MsgIcon::None, QString()});
            throw vx::db::Error(accounts.error);
        }
        GetBalFromAccountDB(db, values);
        step = Step::CalcBal;
        if (!trans.error.isEmpty()) {
            out.messages.append({AccountsWritingMessage, vx::MsgIcon::None, QString()});
            throw vx::db::Error(trans.error);
        }
        CalculateBalancesandAddtoTrans(db, values);
        vx::failpoint("pledgebook.after-row");
        step = Step::UpdateBal;
        UpdateWithNewBalance(db, values, state.AppDir);
        vx::failpoint("pledgebook.after-balance");
        step = Step::IncrementNum;
        AdvanceTicketNumber(db, number);
        vx::failpoint("pledgebook.before-commit");
        step = Step::Commit;
        WhileBusy([&] { db.commitTrans(); });   // a reader of a file still reading
        out.saved = true;
        out.ticketNumber = number;
    } catch (const vx::db::Error &e) {
        if (e.isBusy()) {
            vx::CloseConnection(state.PawnConnection);
            throw;
        }
        failure = e.description();
        failed = true;
    } catch (const vx::RuntimeError &e) {
        failure = e.description();
        failed = true;
    } catch (const TicketNumberError &) {
        vx::CloseConnection(state.PawnConnection);
        out = SaveOutcome();
        out.messages.append({TicketNumberMessage, vx::MsgIcon::Exclamation, QString()});
        return;
    }
    // Closing rolls back what was not committed and ends the attachments: every lock is
    // released before a message is shown.
    vx::CloseConnection(state.PawnConnection);
    if (failed)
        report(out, step, failure);
    else
        vx::failpoint("pledgebook.after-commit");
}

} // namespace

SaveOutcome SaveTicket(PawnState &state, SummaryRow row, PostingRequest posting)
{
    SaveOutcome out;
    try {
        WhileBusy([&] { attemptSave(state, row, posting, out); });
    } catch (const vx::db::Error &) {   // only a lock held elsewhere past the wait gets here
        vx::CloseConnection(state.PawnConnection);
        out = SaveOutcome();
        out.messages.append({AccountsBusyMessage, vx::MsgIcon::Exclamation, QString()});
    }
    return out;
}

} // namespace pawn
