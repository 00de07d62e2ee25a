#include "orderinbox.h"

#include "module1.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/textfile.h>

namespace kds {

namespace orderinbox {

namespace {

bool taken(const QString &folder, const QString &name)
{
    const QString path = vx::paths::join(folder, name);
    return vx::paths::fileExists(path) || vx::paths::dirExists(path);
}

} // namespace

QString freeName(const QString &folder, const QString &name)
{
    if (!taken(folder, name))
        return name;
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        if (!taken(folder, candidate))
            return candidate;
    }
}

std::optional<QString> moveInto(const QString &file, const QString &folder)
{
    if (!vx::paths::makeDir(folder))
        return QStringLiteral("the folder %1 cannot be created").arg(folder);
    QFile f(file);
    const QString target = vx::paths::join(folder, freeName(folder, QFileInfo(file).fileName()));
    if (!f.rename(target))
        return f.errorString();
    return std::nullopt;
}

bool recentlyChanged(const QString &file, int withinMs)
{
    const QDateTime changed = QFileInfo(file).lastModified();
    return changed.isValid() && std::abs(changed.msecsTo(QDateTime::currentDateTime())) < withinMs;
}

} // namespace orderinbox

namespace {

const QString ImportTitle = QStringLiteral("Order File Error");

} // namespace

OrderInbox::OrderInbox(KdsState &s, std::function<QString()> folder) : state(s), m_folder(std::move(folder)) {}

QString OrderInbox::folder() const
{
    return m_folder();
}

QString OrderInbox::failedFolder() const
{
    return vx::paths::join(folder(), QStringLiteral("\\Failed"));
}

void OrderInbox::beginPass(const QStringList &files)
{
    const auto gone = [&files](const QString &name) { return !files.contains(name); };
    m_undeletedImports.removeIf(gone);
    m_unmovedRejects.removeIf(gone);
    m_databaseDown = false;
}

bool OrderInbox::toImport(const QString &name)
{
    const QString path = vx::paths::join(folder(), name);
    if (m_undeletedImports.contains(name)) {
        if (QFile::remove(path))
            m_undeletedImports.removeAll(name);
        return false;
    }
    if (m_unmovedRejects.contains(name)) {
        if (!orderinbox::moveInto(path, failedFolder()))
            m_unmovedRejects.removeAll(name);
        return false;
    }
    return !m_databaseDown;
}

OrderInbox::Outcome OrderInbox::importFile(const QString &name,
                                           const std::function<bool(const QStringList &, QString *)> &read,
                                           const std::function<QStringList(vx::db::Connection &)> &write)
{
    const QString path = vx::paths::join(folder(), name);

    // Read and check the whole file before anything is written.
    QString reason;
    bool readable = false;
    if (const auto lines = vx::text::readLines(path))
        readable = read(*lines, &reason);
    else
        reason = QStringLiteral("the file cannot be read");
    if (!readable) {
        // Gone since the listing (another station took it, or the writer renamed it).
        if (!vx::paths::fileExists(path))
            return Outcome::Deferred;
        if (orderinbox::recentlyChanged(path, SettleMs))
            return Outcome::Deferred;
        reject(name, reason);
        return Outcome::Rejected;
    }

    // Taking the write lock or committing fails when the database cannot be written now
    // (another station holds it, read-only or missing media): the file stays for a later
    // pass. A row the database refuses fails this file alone: it goes to Failed.
    OpenConnection(state);
    vx::db::Connection &c = *state.KdsConnection;
    std::optional<vx::db::Transaction> transaction;
    try {
        transaction.emplace(c);
    } catch (const vx::db::Error &e) {
        return databaseFailed(name, e);
    }
    QStringList notes;
    try {
        notes = write(c);
    } catch (const vx::db::Error &e) {
        transaction.reset();
        vx::CloseConnection(state.KdsConnection);
        reject(name, QStringLiteral("the kitchen database refused it (") + e.description() + QLatin1Char(')'));
        return Outcome::Rejected;
    }
    try {
        transaction->commit();
    } catch (const vx::db::Error &e) {
        transaction.reset();
        return databaseFailed(name, e);
    }
    transaction.reset();
    vx::CloseConnection(state.KdsConnection);
    m_databaseFailureShown = false;

    removeImported(name, std::move(notes));
    return Outcome::Imported;
}

OrderInbox::Outcome OrderInbox::databaseFailed(const QString &name, const vx::db::Error &e)
{
    vx::CloseConnection(state.KdsConnection);
    m_databaseDown = true;
    if (!m_databaseFailureShown) {
        m_databaseFailureShown = true;
        vx::MessageService::msgBox(QStringLiteral("The order file \"") + name
                                       + QStringLiteral("\" could not be saved in the kitchen database: ")
                                       + e.description()
                                       + QStringLiteral("\r\nIt stays in KDSOrders and is imported as soon as the "
                                                        "database can be written."),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, ImportTitle);
    }
    return Outcome::DatabaseFailed;
}

void OrderInbox::removeImported(const QString &name, QStringList notes)
{
    QFile imported(vx::paths::join(folder(), name));
    if (!imported.remove()) {
        m_undeletedImports.append(name);
        notes << QStringLiteral("the imported order file \"") + name + QStringLiteral("\" could not be deleted (")
                + imported.errorString() + QStringLiteral("); it is not imported again");
    }
    for (const QString &note : std::as_const(notes))
        vx::MessageService::msgBox(QStringLiteral("Error ") + note);
}

void OrderInbox::reject(const QString &name, const QString &reason)
{
    const QString path = vx::paths::join(folder(), name);
    QString where = QStringLiteral("It has been moved to the folder ") + failedFolder() + QLatin1Char('.');
    if (const auto failure = orderinbox::moveInto(path, failedFolder())) {
        m_unmovedRejects.append(name);
        where = QStringLiteral("It could not be moved to the folder ") + failedFolder() + QStringLiteral(" (")
            + *failure + QStringLiteral(") and stays in KDSOrders, where it is not imported again.");
    }
    vx::MessageService::msgBox(QStringLiteral("The order file \"") + name + QStringLiteral("\" was not imported: ")
                                   + reason + QStringLiteral(".\r\n") + where,
                               vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, ImportTitle);
}

} // namespace kds
