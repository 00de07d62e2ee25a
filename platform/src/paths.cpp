/*
 * Maps program paths, which may use backslashes and are relative to the program folder, onto the
 * file system. resolve walks the path one component at a time and takes each existing entry's real
 * spelling even when the case differs. join, fileExists, dirExists, makeDir, listFiles and
 * isInside all go through resolve, and appDir anchors relative paths.
 */
#include "vx/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace vx::paths {

namespace {

// Byte order of the UTF-8 form, the order listFiles promises.
bool byteLess(const QString &a, const QString &b)
{
    // Compares UTF-8 bytes, so uppercase sorts before lowercase, and characters beyond U+FFFF
    // order by code point rather than by UTF-16 units.
    return a.toUtf8() < b.toUtf8();
}

// The entry of `dir` that `name` means: the exact spelling when it exists, else the first
// (byte order) entry equal without regard to case; empty when nothing matches.
QString matchEntry(const QString &dir, const QString &name)
{
    const QString exact = dir.endsWith(QLatin1Char('/')) ? dir + name
                                                          : dir + QLatin1Char('/') + name;
    if (QFileInfo::exists(exact))
        return name;
    const QStringList entries = QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    QString best;
    for (const QString &e : entries) {
        // Example: for "readme" with entries "ReadMe" and "README", both match, and "README" wins
        // because 'E' (0x45) is below 'e' (0x65).
        if (e.compare(name, Qt::CaseInsensitive) == 0 && (best.isEmpty() || byteLess(e, best)))
            best = e;
    }
    return best;
}

// The working folder when the program started, before anything could change it.
const QString g_startFolder = QDir::currentPath();

} // namespace

QString appDir()
{
    const QString env = qEnvironmentVariable("VELTRIX_APP_DIR");
    if (!env.isEmpty())
        return QDir::cleanPath(QDir(g_startFolder).absoluteFilePath(env));
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object, follows the /proc/self/exe link and drops its last component:
    // "/opt/vx/app" gives "/opt/vx".
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(
        QLatin1Char('/'), 0, -2);
}

QString resolve(const QString &path)
{
    // Only "/" starts an absolute path; "\Posdata\..." is below the program folder.
    QString given = path;
    if (!given.startsWith(QLatin1Char('/')))
        given = appDir() + QLatin1Char('/') + given;
    given.replace(QLatin1Char('\\'), QLatin1Char('/'));

    // Skipping empty parts collapses doubled separators, such as the one join makes from "dir" and
    // "\vt.ico".
    const QStringList parts = given.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = QStringLiteral("/");
    bool matching = true;
    for (const QString &part : parts) {
        QString name = part;
        // "." and ".." are kept as written; after the first missing component, matching stops and
        // the remaining parts keep their given spelling.
        if (matching && part != QLatin1String(".") && part != QLatin1String("..")) {
            const QString found = matchEntry(current, part);
            if (found.isEmpty())
                matching = false;
            else
                name = found;
        }
        if (!current.endsWith(QLatin1Char('/')))
            current += QLatin1Char('/');
        current += name;
    }
    return QDir::toNativeSeparators(current);
}

QString join(const QString &base, const QString &relative)
{
    return resolve(base + QLatin1Char('\\') + relative);
}

bool fileExists(const QString &path)
{
    return QFileInfo(resolve(path)).isFile();
}

bool dirExists(const QString &path)
{
    return QFileInfo(resolve(path)).isDir();
}

bool makeDir(const QString &path)
{
    const QString resolved = resolve(path);
    if (QFileInfo(resolved).isDir())
        return true;
    // The mkpath result is not used; the answer comes from checking again whether the directory
    // exists.
    QDir().mkpath(resolved);
    return QFileInfo(resolved).isDir();
}

QStringList listFiles(const QString &folder)
{
    QStringList names = QDir(resolve(folder)).entryList(QDir::Files, QDir::NoSort);
    std::sort(names.begin(), names.end(), byteLess);
    return names;
}

bool isInside(const QString &folder, const QString &candidate)
{
    const QString base = QDir::cleanPath(resolve(folder));
    const QString item = QDir::cleanPath(resolve(candidate));
    if (base == QLatin1String("/"))
        return item.size() > 1;
    // The added '/' keeps "/data2" from counting as inside "/data", and the folder itself is not
    // inside.
    return item.startsWith(base + QLatin1Char('/'));
}

} // namespace vx::paths
