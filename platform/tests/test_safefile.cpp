// Files in shared folders: reads that refuse what is not a regular file of bounded size and
// never block, writes through a temporary name that never write through a symlink, appends,
// the rename that never replaces, and the causes a full or read-only disk reports.
#include "vx/safefile.h"
#include "vx/textfile.h"

#include <vx/smalldisk.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using vx::files::Failure;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

bool isSymlink(const QString &path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Entries of a folder, hidden ones too.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestSafeFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("VELTRIX_APP_DIR", QFile::encodeName(m_dir.path()));
        put(path("elsewhere.txt"), QByteArray(1400, 'k'));
        QVERIFY(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0644) == 0);
        QVERIFY(QFile::link(path("elsewhere.txt"), path("link")));
        QVERIFY(QFile::link("/dev/zero", path("zero")));
        QVERIFY(QFile::link(path("fifo"), path("fifolink")));
        QVERIFY(QDir(m_dir.path()).mkdir("folder"));
        put(path("ten.txt"), "0123456789");
        put(path("empty.txt"), {});
    }

    // Only a regular file of at most the limit is read; nothing else blocks or is followed.
    void read_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("regular") << "ten.txt" << qint64(100) << int(Failure::None) << QByteArray("0123456789");
        QTest::newRow("exactly the limit") << "ten.txt" << qint64(10) << int(Failure::None) << QByteArray("0123456789");
        QTest::newRow("one byte over") << "ten.txt" << qint64(9) << int(Failure::TooLarge) << QByteArray();
        QTest::newRow("empty") << "empty.txt" << qint64(0) << int(Failure::None) << QByteArray();
        QTest::newRow("missing") << "nothing.txt" << qint64(100) << int(Failure::Missing) << QByteArray();
        QTest::newRow("missing folder") << "nofolder/x.txt" << qint64(100) << int(Failure::Missing) << QByteArray();
        QTest::newRow("symlink to a file") << "link" << qint64(1 << 20) << int(Failure::NotRegular) << QByteArray();
        QTest::newRow("symlink to /dev/zero") << "zero" << qint64(1 << 20) << int(Failure::NotRegular) << QByteArray();
        QTest::newRow("FIFO without writer") << "fifo" << qint64(100) << int(Failure::NotRegular) << QByteArray();
        QTest::newRow("symlink to a FIFO") << "fifolink" << qint64(100) << int(Failure::NotRegular) << QByteArray();
        QTest::newRow("folder") << "folder" << qint64(100) << int(Failure::NotRegular) << QByteArray();
        QTest::newRow("device") << "/dev/zero" << qint64(100) << int(Failure::NotRegular) << QByteArray();
    }
    void read()
    {
        QFETCH(QString, name);
        QFETCH(qint64, limit);
        QFETCH(int, failure);
        QFETCH(QByteArray, bytes);
        const auto r = vx::files::readFile(name.startsWith('/') ? name : path(name), limit);
        QCOMPARE(int(r.status.failure), failure);
        QCOMPARE(r.bytes, bytes);
        QCOMPARE(r.status.isCondition(), false);
    }

    void failureTexts_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("condition");
        QTest::addColumn<QString>("text");
        QTest::newRow("full") << ENOSPC << int(Failure::NoSpace) << true << "the disk is full (No space left on device)";
        QTest::newRow("quota") << EDQUOT << int(Failure::NoSpace) << true << "the disk is full (Disk quota exceeded)";
        QTest::newRow("read-only") << EROFS << int(Failure::ReadOnly) << true
                                   << "the disk is read-only (Read-only file system)";
        QTest::newRow("denied") << EACCES << int(Failure::Permission) << true << "permission is denied (Permission denied)";
        QTest::newRow("i/o") << EIO << int(Failure::Io) << true << "a system error occurred (Input/output error)";
        QTest::newRow("symlink") << ELOOP << int(Failure::NotRegular) << false << "it is not a regular file";
        QTest::newRow("taken") << EEXIST << int(Failure::Exists) << false << "a file of that name exists already";
        QTest::newRow("missing") << ENOENT << int(Failure::Missing) << false << "the file does not exist";
    }
    void failureTexts()
    {
        QFETCH(int, error);
        QFETCH(int, failure);
        QFETCH(bool, condition);
        QFETCH(QString, text);
        const auto s = vx::files::Status::fromErrno(error);
        QCOMPARE(int(s.failure), failure);
        QCOMPARE(s.isCondition(), condition);
        QCOMPARE(s.text(), text);
        const vx::files::Status tooLarge{Failure::TooLarge, 0};
        QCOMPARE(tooLarge.text(1024), QString("it is larger than 1024 bytes"));
    }

    // The write replaces a symlink of the target's name; the file it pointed to is untouched.
    void writeReplacesASymlink()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("target.txt");
        put(target, QByteArray(1400, 't'));
        const QString link = dir.filePath("OrderNew");
        QVERIFY(QFile::link(target, link));
        QVERIFY(vx::files::writeFile(link, "new"));
        QVERIFY(!isSymlink(link));
        QCOMPARE(bytesOf(link), QByteArray("new"));
        QCOMPARE(bytesOf(target), QByteArray(1400, 't'));
        QCOMPARE(entries(dir.path()), QStringList({"OrderNew", "target.txt"}));

        // The text routines write the same way: an empty file over a symlink.
        QVERIFY(QFile::remove(link));
        QVERIFY(QFile::link(target, link));
        QVERIFY(vx::text::createEmpty(link));
        QVERIFY(!isSymlink(link));
        QCOMPARE(bytesOf(link), QByteArray());
        QCOMPARE(bytesOf(target), QByteArray(1400, 't'));
        QCOMPARE(entries(dir.path()), QStringList({"OrderNew", "target.txt"}));
    }

    void writeKeepsPermissionsAndLongNames()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("kept.txt");
        put(file, "old");
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(vx::files::writeFile(file, "new"));
        struct stat st{};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        QCOMPARE(bytesOf(file), QByteArray("new"));

        // A name of 255 bytes: the temporary name stays within the limit.
        const QString longName = dir.filePath(QString(127, QChar(0xE9)) + "x");
        QCOMPARE(QFile::encodeName(QFileInfo(longName).fileName()).size(), 255);
        QVERIFY(vx::files::writeFile(longName, "long"));
        QCOMPARE(bytesOf(longName), QByteArray("long"));

        const auto missing = vx::files::writeFile(dir.filePath("nofolder/x.txt"), "x");
        QCOMPARE(missing.failure, Failure::Missing);
        QCOMPARE(entries(dir.path()).size(), 2);
    }

    void appendNeverThroughASymlink()
    {
        QTemporaryDir dir;
        const QString journal = dir.filePath("journal.txt");
        QVERIFY(vx::files::appendFile(journal, "a\r\n"));
        QVERIFY(vx::files::appendFile(journal, "b\r\n"));
        QCOMPARE(bytesOf(journal), QByteArray("a\r\nb\r\n"));

        const QString target = dir.filePath("target.txt");
        put(target, "kept");
        QVERIFY(QFile::link(target, dir.filePath("link.txt")));
        QCOMPARE(vx::files::appendFile(dir.filePath("link.txt"), "x").failure, Failure::NotRegular);
        QVERIFY(!vx::text::appendLine(dir.filePath("link.txt"), "x"));
        QCOMPARE(bytesOf(target), QByteArray("kept"));

        // A FIFO, with or without a reader, is refused without blocking.
        const QByteArray fifo = QFile::encodeName(dir.filePath("fifo"));
        QVERIFY(::mkfifo(fifo.constData(), 0644) == 0);
        QCOMPARE(vx::files::appendFile(fifo, "x").failure, Failure::NotRegular);
        const int fd = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        QCOMPARE(vx::files::appendFile(fifo, "x").failure, Failure::NotRegular);
        ::close(fd);
    }

    void renameNeverReplaces_data()
    {
        QTest::addColumn<QString>("target");   // what the target name holds: "", "file", "symlink", "folder"
        QTest::addColumn<int>("failure");
        QTest::newRow("free name") << "" << int(Failure::None);
        QTest::newRow("onto a file") << "file" << int(Failure::Exists);
        QTest::newRow("onto a dangling symlink") << "symlink" << int(Failure::Exists);
        QTest::newRow("onto a folder") << "folder" << int(Failure::Exists);
    }
    void renameNeverReplaces()
    {
        QFETCH(QString, target);
        QFETCH(int, failure);
        QTemporaryDir dir;
        const QString from = dir.filePath("from.txt"), to = dir.filePath("to.txt");
        put(from, "from");
        if (target == "file")
            put(to, "to");
        else if (target == "symlink")
            QVERIFY(QFile::link(dir.filePath("nowhere"), to));
        else if (target == "folder")
            QVERIFY(QDir(dir.path()).mkdir("to.txt"));
        const auto s = vx::files::renameNoReplace(from, to);
        QCOMPARE(int(s.failure), failure);
        if (s) {
            QVERIFY(!QFile::exists(from));
            QCOMPARE(bytesOf(to), QByteArray("from"));
        } else {
            QCOMPARE(bytesOf(from), QByteArray("from"));
            if (target == "file")
                QCOMPARE(bytesOf(to), QByteArray("to"));
            QCOMPARE(isSymlink(to), target == "symlink");
        }
        QCOMPARE(vx::files::renameNoReplace(dir.filePath("gone"), dir.filePath("other")).failure, Failure::Missing);
    }

    // A full disk: the write fails as a condition, the old file is whole, no temporary is left.
    void fullDisk()
    {
        vx::test::SmallDisk disk(256 * 1024);
        if (!disk.mounted())
            QSKIP(qPrintable(disk.why()));
        const QString file = disk.path() + "/Order.txt";
        QVERIFY(vx::files::writeFile(file, "old"));
        disk.fill();
        const auto s = vx::files::writeFile(file, QByteArray(64 * 1024, 'n'));
        QCOMPARE(s.failure, Failure::NoSpace);
        QVERIFY(s.isCondition());
        QVERIFY(s.text().startsWith("the disk is full"));
        QCOMPARE(bytesOf(file), QByteArray("old"));
        QCOMPARE(entries(disk.path()), QStringList({".filler", "Order.txt"}));
        QCOMPARE(vx::files::appendFile(file, QByteArray(64 * 1024, 'a')).failure, Failure::NoSpace);
        QVERIFY(!vx::text::writeLines(file, {QString(64 * 1024, 'n')}));

        disk.freeSpace();
        QVERIFY(vx::files::writeFile(file, QByteArray(64 * 1024, 'n')));
    }

    void readOnlyDisk()
    {
        vx::test::SmallDisk disk(256 * 1024);
        if (!disk.mounted())
            QSKIP(qPrintable(disk.why()));
        const QString file = disk.path() + "/Order.txt";
        QVERIFY(vx::files::writeFile(file, "old"));
        QVERIFY(disk.setReadOnly(true));
        const auto s = vx::files::writeFile(file, "new");
        QCOMPARE(s.failure, Failure::ReadOnly);
        QVERIFY(s.isCondition());
        QCOMPARE(vx::files::appendFile(file, "x").failure, Failure::ReadOnly);
        QCOMPARE(vx::files::readFile(file, 100).bytes, QByteArray("old"));
        QVERIFY(disk.setReadOnly(false));
    }

    // Text reads take the same checks, with a default limit and one given.
    void textReadsAreChecked()
    {
        QVERIFY(!vx::text::readAll(path("link")));
        QVERIFY(!vx::text::readLines(path("zero")));
        QVERIFY(!vx::text::readFirstLine(path("fifo")));
        QCOMPARE(vx::text::readAll(path("ten.txt")).value_or("?"), QString("0123456789"));
        QVERIFY(!vx::text::readAll(path("ten.txt"), 9));
        QVERIFY(vx::text::DefaultLimit >= 64 * 1024 * 1024);
    }
};

QTEST_GUILESS_MAIN(TestSafeFile)
#include "test_safefile.moc"
