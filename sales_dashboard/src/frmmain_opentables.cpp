// The open tables of the master station (tab "Open Tables/Orders" of frmMain).
#include "dashstate.h"
#include "frmmain.h"
#include "stationfiles.h"

#include <QDir>
#include <QFileInfo>
#include <vx/button.h>
#include <vx/failpoint.h>
#include <vx/grid.h>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/safefile.h>

namespace dash {

namespace {

constexpr int OpenTableFieldCount = 11;
constexpr int NameColumn = 12;

// Copies the folder's plain files and subfolders into target (made when missing, 0777 less
// the umask). Symbolic links, FIFOs and devices are left out unopened. False with the reason.
bool copyFolder(const QString &source, const QString &target, QString *error)
{
    QDir from(source);
    if (!from.exists()) {
        *error = QStringLiteral("%1 is gone.").arg(source);
        return false;
    }
    if (!QDir().mkpath(target)) {
        *error = QStringLiteral("The folder %1 cannot be made.").arg(target);
        return false;
    }
    const QFileInfoList entries =
        from.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString to = target + QLatin1Char('/') + entry.fileName();
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            if (!copyFolder(entry.absoluteFilePath(), to, error))
                return false;
        } else if (entry.isFile()) {
            // A file gone meanwhile, or one that is not a plain file of a sensible size, is left
            // out; a disk that cannot take the copy fails it.
            const vx::files::Status copied = vx::files::copyFile(entry.absoluteFilePath(), to, OpenTableFileLimit);
            if (!copied && copied.isCondition()) {
                *error = QStringLiteral("%1: %2").arg(to, copied.text());
                return false;
            }
        }
    }
    return true;
}

bool sameOrNested(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).absoluteFilePath();
    const QString cb = QFileInfo(b).absoluteFilePath();
    const QString ra = QFileInfo(a).canonicalFilePath();
    const QString rb = QFileInfo(b).canonicalFilePath();
    if (ca == cb || (!ra.isEmpty() && ra == rb))
        return true;
    return vx::paths::isInside(a, b) || vx::paths::isInside(b, a);
}

// The same test on the names alone, touching no folder.
bool sameOrNestedByName(const QString &a, const QString &b)
{
    const QString ca = QDir::cleanPath(QFileInfo(a).absoluteFilePath());
    const QString cb = QDir::cleanPath(QFileInfo(b).absoluteFilePath());
    return ca == cb || ca.startsWith(cb + QLatin1Char('/')) || cb.startsWith(ca + QLatin1Char('/'));
}

// What reading the master's Resdat folder yields.
struct MasterTables {
    bool sameAsLocal = false;   // the master's folder is (inside) the local copy, or holds it
    bool found = false;         // the master's folder exists (and, unless sameAsLocal, was copied)
    WorkFolderPtr work;         // holds the copy, as work->filePath("Resdat")
    QString error;              // why the master's folder that exists was not copied
};

} // namespace

bool IsListedOpenTable(const QString &fileName)
{
    return !fileName.endsWith(QLatin1Char('F'));
}

bool OpenTableFields(const QString &fileName, QStringList *fields, QString *error)
{
    const QStringList parts = fileName.split(QLatin1Char('_'));
    *fields = parts.mid(0, OpenTableFieldCount);
    if (parts.size() >= OpenTableFieldCount)
        return true;
    if (error)
        *error = QStringLiteral("The file name \"%1\" has %2 fields separated by \"_\"; %3 are needed.")
                     .arg(fileName)
                     .arg(parts.size())
                     .arg(OpenTableFieldCount);
    return false;
}

bool CopyTheResdatFromMaster(DashState &state, const QString &masterFolder, const ShareWait &wait, QString *error,
                             QStringList *names)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (error)
        error->clear();
    if (masterFolder.isEmpty())
        return false;   // no master station named: nothing to copy, and the local folder stays
    const QString appDir = state.AppDir;
    const QString local = vx::paths::join(appDir, QStringLiteral("\\Resdat"));
    vx::OffThreadResult<MasterTables> read = ReadFromShare<MasterTables>(
        state, masterFolder,
        [appDir, local, masterFolder] {
            MasterTables t;
            const QString master = vx::paths::join(masterFolder, QStringLiteral("\\Resdat"));
            t.sameAsLocal = sameOrNested(local, master);
            t.found = vx::paths::dirExists(master);
            if (t.sameAsLocal || !t.found)
                return t;
            t.work = std::make_shared<vx::files::LockedTempDir>(appDir, OpenTablesPrefix);
            if (!t.work->isValid()) {
                t.error = t.work->status().text();
                t.work.reset();
            } else if (!copyFolder(master, t.work->filePath(QStringLiteral("Resdat")), &t.error)) {
                t.work.reset();
            } else {
                vx::failpoint("tillview.tables-copied");
            }
            return t;
        },
        wait, [](MasterTables &late) { late.work.reset(); });
    if (read.done() && read.value.sameAsLocal) {
        if (names && read.value.found)
            *names = vx::paths::listFiles(local);
        return read.value.found;   // the master's own folder: never deleted
    }
    if (!read.done() && sameOrNestedByName(local, masterFolder + QStringLiteral("/Resdat")))
        return false;
    // The old copy goes first: a master that is missing or does not answer leaves none. It is
    // moved aside before it is removed, so the new copy never mixes with its remains.
    auto removeOld = [&] {
        using vx::files::Follow;
        if (!vx::files::stampOf(local, Follow::Yes).isDirectory())
            return true;
        vx::files::LockedTempDir aside(appDir, OpenTablesPrefix);   // removed with what it holds
        if (!aside.isValid() || !vx::files::renameNoReplace(local, aside.filePath(QStringLiteral("Resdat"))))
            vx::files::removeTree(local);
        return !vx::files::stampOf(local, Follow::Yes).exists();
    };
    if (!removeOld())
        return fail(QStringLiteral("The old copy %1 cannot be removed.").arg(local));
    if (!read.done())
        return false;
    if (!read.value.work)
        return read.value.found ? fail(read.value.error) : false;
    const WorkFolderPtr work = std::move(read.value.work);
    const QString copy = work->filePath(QStringLiteral("Resdat"));
    // Listed here, in this run's own folder: another copy of the program may replace the
    // local copy at any time.
    if (names)
        *names = vx::paths::listFiles(copy);
    for (int attempt = 0; attempt < ReplaceTries; ++attempt) {
        const vx::files::Status moved = vx::files::renameNoReplace(copy, local);
        if (moved)
            return true;
        // Another copy of the program put its own copy there meanwhile: that one goes.
        if (moved.failure != vx::files::Failure::Exists || !removeOld())
            break;
    }
    return fail(QStringLiteral("The copy cannot be moved to %1.").arg(local));
}

void frmMain::ShowNoOpenTables()
{
    GridTab->hide();
    cmdDelete->hide();
    cmdView->hide();
    lblOpenTables->hide();
    Label1->move(lblOpenTables->x(), Label1->y());
    Label1->show();
}

void frmMain::ShowOpenTables()
{
    Label1->hide();
    lblOpenTables->show();
    cmdDelete->show();
    cmdView->show();
    GridTab->show();
}

void frmMain::LoadTheOpenTables()
{
    LoadTheOpenTables(vx::paths::listFiles(vx::paths::join(state.AppDir, QStringLiteral("\\Resdat"))));
}

void frmMain::LoadTheOpenTables(const QStringList &files)
{
    GridTab->setCols(13);
    GridTab->setRows(1);
    int row = 1;
    for (const QString &name : files) {
        if (!IsListedOpenTable(name))
            continue;
        QStringList fields;
        QString error;
        const bool complete = OpenTableFields(name, &fields, &error);
        GridTab->setRows(row + 1);
        for (int c = 0; c < fields.size(); ++c)
            GridTab->setCellText(row, c + 1, fields.at(c));
        if (!complete) {
            vx::MessageService::msgBox(QStringLiteral("An error occurred loading the tables. Error ") + error,
                                       vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
            return;
        }
        GridTab->setCellText(row, NameColumn, name);
        ++row;
    }
}

void frmMain::SetupTableGrid()
{
    static const char *const captions[] = {nullptr,         "TABLE No.",        "Cashier",         "Date Open",
                                           "Time Open",     "Table Name",       "Covers",          "Times Printed",
                                           "Date Last Served", "Time Last Served", nullptr,         "Balance"};
    for (int c = 1; c <= 11; ++c)
        if (captions[c])
            GridTab->setCellText(0, c, QString::fromLatin1(captions[c]));
    GridTab->setColumnWidthUnits(2, 150);
    GridTab->setColumnWidthUnits(5, 150);
    for (int c : {0, 10, NameColumn})
        GridTab->setColumnWidthUnits(c, 0);
    GridTab->setRowHeightUnits(0, 40);
    GridTab->setWordWrap(true);   // the long captions of columns 8 and 9 take two lines
    for (int c : {1, 3, 4, 6, 7, 8, 9, 11})
        GridTab->setColumnAlignment(c, 10);
    GridTab->setAutoRedraw(true);
}

void frmMain::cmdView_Click()
{
    if (isClosed())
        return;
    const vx::WindowLife::Handler running(m_life);
    ViewTabDetail();
}

void frmMain::ViewTabDetail()
{
    const int r = GridTab->activeRow();
    if (r <= 0 || r >= GridTab->rows())
        return;
    const QString name = GridTab->cellText(r, NameColumn);
    if (name.isEmpty())
        return;
    const QString folder = vx::paths::join(state.AppDir, QStringLiteral("\\resdat"));
    const QString source = vx::paths::join(folder, QStringLiteral("\\") + name);
    const QString target = vx::paths::join(state.AppDir, QStringLiteral("\\") + name);
    const bool plainName = !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
    bool copied = false;
    if (plainName && vx::paths::isInside(folder, source) && vx::paths::fileExists(source)) {
        copied = bool(vx::files::copyFile(source, target, OpenTableFileLimit));
    }
    if (!copied)
        vx::MessageService::msgBox(QStringLiteral("The table file ") + name + QStringLiteral(" could not be copied from ")
                                       + folder + QStringLiteral("."),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
}

void frmMain::cmdDelete_Click()
{
    if (isClosed())
        return;
    const vx::WindowLife::Handler running(m_life);
    vx::MessageService::msgBox(QStringLiteral("This will remove the table from the system. Are you sure?"),
                               vx::MsgButtons::YesNo, vx::MsgIcon::Exclamation, QStringLiteral("Table Remove"));
}

} // namespace dash
