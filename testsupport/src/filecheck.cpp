/*
 * Thin wrappers over QFile, QDir and lstat for test checks.
 */
#include "vx/filecheck.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <sys/stat.h>

namespace vx::test {

QByteArray fileBytes(const QString &path, qint64 most)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    return most < 0 ? f.readAll() : f.read(most);
}

void putFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // QVERIFY2 and QCOMPARE record a failure and return from putFile only; the calling test goes
    // on unless it checks QTest::currentTestFailed().
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path + ": " + f.errorString()));
    QCOMPARE(f.write(bytes), bytes.size());
}

QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool isSymlink(const QString &path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

mode_t modeOf(const QString &path)
{
    struct stat st{};
    // The mask drops the file-type bits: a regular file with st_mode 0100644 gives 0644.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace vx::test
