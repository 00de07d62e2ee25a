/*
 * Lets a test running as root run a program as another user. why() gives the reason it cannot, or
 * an empty string when it can. command() wraps a program in setpriv with the second user's ids and
 * no supplementary groups. admit() widens a folder's permissions so that user can reach it.
 */
#include <vx/seconduser.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::test {

QString SecondUser::why()
{
    if (::geteuid() != 0)
        return QStringLiteral("a second user needs root");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return QStringLiteral("a second user needs setpriv");
    return {};
}

std::pair<QString, QStringList> SecondUser::command(const QString &program, const QStringList &arguments)
{
    QStringList args{QStringLiteral("--reuid=%1").arg(Uid), QStringLiteral("--regid=%1").arg(Gid),
                     QStringLiteral("--clear-groups"), QStringLiteral("--"), program};
    return {QStringLiteral("setpriv"), args + arguments};
}

bool SecondUser::admit(const QString &folder, bool writable)
{
    bool ok = true;
    const auto add = [&ok](const QString &path, mode_t bits) {
        struct stat st{};
        const QByteArray native = QFile::encodeName(path);
        // A path that cannot be stat'ed, or whose missing bits chmod fails to add, makes the
        // result false; bits that are already present skip the chmod.
        if (::stat(native.constData(), &st) != 0 || ((st.st_mode & bits) != bits && ::chmod(native.constData(), (st.st_mode & 07777) | bits) != 0))
            ok = false;
    };
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    add(clean, writable ? 0777 : 0755);
    // Each ancestor below the root that lacks execute-for-others gets it, so the other user can
    // pass through to the folder; for /a/b/c that is /a/b, then /a.
    for (QString above = QFileInfo(clean).path(); above != QLatin1String("/") && !above.isEmpty();
         above = QFileInfo(above).path()) {
        struct stat st{};
        if (::stat(QFile::encodeName(above).constData(), &st) == 0 && (st.st_mode & S_IXOTH) == 0)
            add(above, S_IXOTH);
    }
    return ok;
}

} // namespace vx::test
