/*
 * Manages the one shared kitchen database connection and the program's fatal end, and prepares the
 * program folder's copy of the database. OpenConnection replaces KdsConnection with a new
 * connection. When that connection cannot open, it goes through ConnectionFailed to EndProgram,
 * which closes the recordset and connection, hides the open windows, hands them to
 * KdsState::release and exits with ExitFatal.
 */
#include "module1.h"

#include <QFile>
#include <cerrno>
#include <QFileInfo>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/programexit.h>
#include <vx/safefile.h>

namespace kds {

void OpenConnection(KdsState &s)
{
    // An open connection is closed before the pointer is replaced by a new one.
    if (s.KdsConnection && s.KdsConnection->isOpen())
        vx::CloseConnection(s.KdsConnection);
    s.KdsConnection = std::make_unique<vx::db::Connection>();
    try {
        s.KdsConnection->open(vx::JetConnectionText(s.databaseFile()));
    } catch (const vx::db::Error &e) {
        // ConnectionFailed does not return, so the caller only ever goes on with the connection
        // open.
        ConnectionFailed(s, e.description());
    }
}

void ConnectionFailed(KdsState &s, const QString &description)
{
    vx::MessageService::msgBox(QStringLiteral("An error occurred connecting to the server. \r\n"
                                              "Ensure it is on.\r\n\r\n")
                                   + description,
                               vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, QStringLiteral("No Connection to the server"));
    EndProgram(s);
}

void EndProgram(KdsState &s)
{
    s.KdsRecordset.close();
    s.KdsRecordset = vx::db::Recordset();
    vx::CloseConnection(s.KdsConnection);
    // The splash and dispatch windows are not in this list; they are left to the state's
    // destructor.
    for (QPointer<QWidget> *w : {&s.frmDisplay, &s.frmPrint, &s.frmOldOrders, &s.frmLargeScreen,
                                 &s.frmSetup}) {
        if (*w) {
            (*w)->hide();
            // release holds deletion back while a handler runs, since EndProgram may be reached
            // from inside one.
            s.release(*w);
            *w = nullptr;
        }
    }
    vx::ProgramExit::endProgram(vx::ExitFatal);
}

namespace {
// 2 << 30 bytes, that is 2147483648 (2 GiB).
constexpr qint64 TemplateLimit = 2LL << 30;   // the database template's largest size
} // namespace

void CheckForDtabase(KdsState &s)
{
    const QString orders = vx::paths::join(s.AppDir, QStringLiteral("\\KDSorders"));
    if (!vx::paths::dirExists(orders))
        vx::paths::makeDir(orders);

    const QString destination = vx::paths::join(s.AppDir, QStringLiteral("\\Posdata\\KDS.mdb"));
    // An existing database is never overwritten.
    if (vx::paths::fileExists(destination))
        return;
    const QString source = vx::paths::join(s.AppDir, QStringLiteral("\\Master\\Database\\KDS.MDB"));
    // The template is the technician's and may be a link: its target is copied, by temporary
    // name and rename, so that a killed start leaves no half database.
    const QByteArray resolved = vx::files::linkTarget(QFile::encodeName(source));
    // An empty link resolution is reported as ELOOP (too many levels of symbolic links).
    const vx::files::Status copied = resolved.isEmpty()
        ? vx::files::Status::fromErrno(ELOOP)
        : vx::files::copyFile(resolved, QFile::encodeName(destination), TemplateLimit);
    if (!copied) {
        QString reason = copied.text(TemplateLimit);
        // ENOENT is narrowed: a missing source reads "File not found", a missing destination
        // folder "Path not found"; otherwise the status's own text is shown.
        if (copied.error == ENOENT && !vx::paths::fileExists(source))
            reason = QStringLiteral("File not found");
        else if (copied.error == ENOENT && !vx::paths::dirExists(QFileInfo(destination).absolutePath()))
            reason = QStringLiteral("Path not found");
        // The failure is only shown; the function returns after the message.
        vx::MessageService::msgBox(QStringLiteral("An error copying the database. Error \r\n") + reason
                                       + QStringLiteral("\r\n\r\nSource file to copy: ") + source
                                       + QStringLiteral("\r\nDestination : ") + destination,
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, QStringLiteral("Error"));
    }
}

} // namespace kds
