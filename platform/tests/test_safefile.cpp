// Files in shared folders: reads that refuse what is not a regular file of bounded size and
// never block, writes through a temporary name that never write through a symlink, appends,
// the rename that never replaces, and the causes a full or read-only disk reports. Files the
// technician links are followed; temporaries and temporary folders of a killed writer are
// removed, those of a live one kept.
#include "vx/safefile.h"
#include "vx/textfile.h"

#include <vx/filecheck.h>
#include <vx/scopedstate.h>
#include <vx/selfchild.h>
#include <vx/smalldisk.h>
#include <vx/stalledshare.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using vx::files::Failure;
using vx::test::fileBytes;
using vx::test::folderEntries;
using vx::test::isSymlink;
using vx::test::modeOf;
using vx::test::putFile;
using vx::test::Umask;

namespace {

// Set only in a child's environment; main checks it and runs child() instead of the tests.
constexpr char ChildVariable[] = "VX_SAFEFILE_CHILD";

// The child (vx::test::SelfChild): VX_SAFEFILE_CHILD is "write:<path>" (writes the file, then says "written") or
// "tempdir:<parent>" (makes a LockedTempDir "Resdat" there and says its path); then it waits
// until standard input closes or it is killed.
int child(const QByteArray &what)
{
    // The rest of the value after the prefix is the path; 6 and 8 are the lengths of "write:" and
    // "tempdir:".
    if (what.startsWith("write:")) {
        // Exit code 2 marks a failed write, so the parent never sees "written".
        if (!vx::files::writeFile(QFile::decodeName(what.mid(6)), "content"))
            return 2;
        std::printf("written\n");
    } else if (what.startsWith("tempdir:")) {
        // static, so the folder and its lock outlive this block and stay held while stay() waits;
        // a local would be destroyed before the parent could use the path.
        static vx::files::LockedTempDir dir(QFile::decodeName(what.mid(8)), QStringLiteral("Resdat"));
        if (!dir.isValid())
            return 2;
        std::printf("%s\n", QFile::encodeName(dir.path()).constData());
    }
    // Output to a pipe is block-buffered, so without the flush the parent waiting for the line
    // would not get it.
    std::fflush(stdout);
    return vx::test::SelfChild::stay();
}

// Sets a file's change time back by seconds.
bool age(const QString &path, int seconds)
{
    // Both the access and modification times are set to now minus the given seconds; lutimes acts
    // on a symlink itself, not on its target.
    struct timeval times[2];
    ::gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    return ::lutimes(QFile::encodeName(path).constData(), times) == 0;
}

} // namespace

class TestSafeFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // A path inside the shared folder made in initTestCase.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("VELTRIX_APP_DIR", QFile::encodeName(m_dir.path()));
        // 1400 bytes, so a limit of 1399 in readLinked falls short by exactly one byte.
        putFile(path("elsewhere.txt"), QByteArray(1400, 'k'));
        QVERIFY(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0644) == 0);
        QVERIFY(QFile::link(path("elsewhere.txt"), path("link")));
        // A link to an endless device: following it and reading would never stop, so refusing it
        // must depend on the file's type, not its size.
        QVERIFY(QFile::link("/dev/zero", path("zero")));
        QVERIFY(QFile::link(path("fifo"), path("fifolink")));
        QVERIFY(QDir(m_dir.path()).mkdir("folder"));
        putFile(path("ten.txt"), "0123456789");
        putFile(path("empty.txt"), {});
        // Relative targets resolve against the link's own folder: chain leads to middle, and
        // middle to ten.txt.
        QVERIFY(QFile::link("ten.txt", path("middle")));
        QVERIFY(QFile::link("middle", path("chain")));
        QVERIFY(QFile::link("nothing.txt", path("dangling")));
        // loop1 and loop2 point at each other, so following them never reaches a file.
        QVERIFY(QFile::link("loop2", path("loop1")));
        QVERIFY(QFile::link("loop1", path("loop2")));
        QVERIFY(QFile::link("folder", path("folderlink")));
    }

    // Only a regular file of at most the limit is read; nothing else blocks or is followed.
    void read_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("regular") << "ten.txt" << qint64(100) << int(Failure::None) << QByteArray("0123456789");
        // A size equal to the limit is accepted; only a larger one is refused.
        QTest::newRow("exactly the limit") << "ten.txt" << qint64(10) << int(Failure::None) << QByteArray("0123456789");
        QTest::newRow("one byte over") << "ten.txt" << qint64(9) << int(Failure::TooLarge) << QByteArray();
        // A limit of 0 still admits an empty file.
        QTest::newRow("empty") << "empty.txt" << qint64(0) << int(Failure::None) << QByteArray();
        QTest::newRow("missing") << "nothing.txt" << qint64(100) << int(Failure::Missing) << QByteArray();
        // A missing parent folder is reported as Missing, the same as a missing file.
        QTest::newRow("missing folder") << "nofolder/x.txt" << qint64(100) << int(Failure::Missing) << QByteArray();
        // readFile refuses any symlink, even one to a regular file; readLinkedFile is the call
        // that follows links.
        QTest::newRow("symlink to a file") << "link" << qint64(1 << 20) << int(Failure::NotRegular) << QByteArray();
        QTest::newRow("symlink to /dev/zero") << "zero" << qint64(1 << 20) << int(Failure::NotRegular) << QByteArray();
        // Opening a FIFO for reading with no writer would block; getting NotRegular back shows it
        // is refused without waiting.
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
        // Absolute names such as /dev/zero are used as they are; the others are looked up in the
        // shared folder.
        const auto r = vx::files::readFile(name.startsWith('/') ? name : path(name), limit);
        QCOMPARE(int(r.status.failure), failure);
        QCOMPARE(r.bytes, bytes);
        // None of these failures is a condition; failureTexts shows the conditions are disk-level
        // errors such as a full, read-only or denied disk.
        QCOMPARE(r.status.isCondition(), false);
    }

    // The end of a file, read as a read reads.
    void readTail_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QByteArray>("bytes");
        // A size of 4 on the 10-byte file gives its last four bytes.
        QTest::newRow("its end") << "ten.txt" << qint64(4) << int(Failure::None) << QByteArray("6789");
        // Asking for more than the file holds returns the whole file rather than failing.
        QTest::newRow("shorter than asked") << "ten.txt" << qint64(100) << int(Failure::None) << QByteArray("0123456789");
        QTest::newRow("missing") << "nothing.txt" << qint64(4) << int(Failure::Missing) << QByteArray();
        // Symlinks are refused the same way readFile refuses them.
        QTest::newRow("symlink") << "link" << qint64(4) << int(Failure::NotRegular) << QByteArray();
        QTest::newRow("FIFO without writer") << "fifo" << qint64(4) << int(Failure::NotRegular) << QByteArray();
    }
    void readTail()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(int, failure);
        QFETCH(QByteArray, bytes);
        const auto r = vx::files::readTail(path(name), size);
        QCOMPARE(int(r.status.failure), failure);
        QCOMPARE(r.bytes, bytes);
    }

    // Entries are looked at, and removed, without following a symlink.
    void entryLookAndRemoval_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("removal");
        QTest::newRow("regular") << "ten.txt" << true << qint64(10) << int(Failure::None);
        QTest::newRow("empty") << "empty.txt" << true << qint64(0) << int(Failure::None);
        QTest::newRow("missing") << "nothing.txt" << false << qint64(0) << int(Failure::None);
        QTest::newRow("missing folder") << "nofolder/x.txt" << false << qint64(0) << int(Failure::None);
        // fileSize gives -1 for anything that is not a regular file, a link to one included;
        // entryExists looks at the link itself, so a dangling link exists.
        QTest::newRow("symlink to a file") << "link" << true << qint64(-1) << int(Failure::None);
        QTest::newRow("dangling symlink") << "dangling" << true << qint64(-1) << int(Failure::None);
        QTest::newRow("FIFO") << "fifo" << true << qint64(-1) << int(Failure::None);
        // removeFile refuses a folder with NotRegular and leaves it in place.
        QTest::newRow("folder") << "folder" << true << qint64(-1) << int(Failure::NotRegular);
    }
    void entryLookAndRemoval()
    {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QFETCH(qint64, size);
        QFETCH(int, removal);
        // A folder of its own: the shared entries stay for the other tests.
        QTemporaryDir dir;
        putFile(dir.filePath("ten.txt"), "0123456789");
        putFile(dir.filePath("empty.txt"), {});
        QVERIFY(QFile::link(dir.filePath("ten.txt"), dir.filePath("link")));
        QVERIFY(QFile::link("nothing.txt", dir.filePath("dangling")));
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0644) == 0);
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        const QString at = dir.filePath(name);
        // A missing name reads as absent, and removing it still succeeds.
        QCOMPARE(vx::files::entryExists(at), exists);
        QCOMPARE(vx::files::fileSize(at), size);
        QCOMPARE(int(vx::files::removeFile(at).failure), removal);
        // After removal the entry is gone exactly when the removal succeeded.
        QCOMPARE(vx::files::entryExists(at), removal != int(Failure::None));
        // Checks the other file: in the link row ten.txt survives, so only the link was removed;
        // in the ten.txt row empty.txt is checked instead.
        QCOMPARE(fileBytes(dir.filePath(name == "ten.txt" ? "empty.txt" : "ten.txt")),
                 name == "ten.txt" ? QByteArray() : QByteArray("0123456789"));   // a link's target stays
    }

    // Kinds and identities as stamped, with and without following links; a tree removed
    // whole, a link inside it removed and never followed.
    void stampsAndTrees()
    {
        using vx::files::Follow;
        using vx::files::Kind;
        QTemporaryDir dir;
        putFile(dir.filePath("ten.txt"), "0123456789");
        QVERIFY(QDir(dir.path()).mkpath("tree/below"));
        putFile(dir.filePath("tree/below/x.txt"), "x");
        QVERIFY(QFile::link(dir.filePath("ten.txt"), dir.filePath("tree/link")));
        QVERIFY(QFile::link(dir.filePath("tree"), dir.filePath("treelink")));
        QVERIFY(QFile::link("nothing", dir.filePath("dangling")));

        // The stamp holds the kind, the size and an identity; comparing stamps later detects that
        // the file changed.
        const vx::files::Stamp ten = vx::files::stampOf(dir.filePath("ten.txt"));
        QCOMPARE(int(ten.kind), int(Kind::Regular));
        QCOMPARE(ten.size, qint64(10));
        // Without Follow, a link is stamped as a link.
        QCOMPARE(int(vx::files::stampOf(dir.filePath("tree/link")).kind), int(Kind::Link));
        // Followed, the link's stamp equals the stamp of the file it points to.
        QVERIFY(vx::files::stampOf(dir.filePath("tree/link"), Follow::Yes) == ten);
        QVERIFY(vx::files::stampOf(dir.filePath("treelink"), Follow::Yes).isDirectory());
        // sameEntry compares identity, so the folder reached through the link matches the real
        // folder.
        QVERIFY(vx::files::stampOf(dir.filePath("treelink"), Follow::Yes)
                    .sameEntry(vx::files::stampOf(dir.filePath("tree"))));
        // A dangling link, followed, stamps as not existing.
        QVERIFY(!vx::files::stampOf(dir.filePath("dangling"), Follow::Yes).exists());
        QVERIFY(!vx::files::stampOf(dir.filePath("nothing")).exists());
        putFile(dir.filePath("ten.txt"), "01234567890");
        // The size went from 10 to 11 bytes, so the new stamp no longer equals the old one.
        QVERIFY(!(vx::files::stampOf(dir.filePath("ten.txt")) == ten));

        QVERIFY(vx::files::removeTree(dir.filePath("treelink")).ok());   // the link, not the tree
        QVERIFY(QFileInfo::exists(dir.filePath("tree/below/x.txt")));
        // The whole tree goes, tree/link included, while the ten.txt that link pointed to stays.
        QVERIFY(vx::files::removeTree(dir.filePath("tree")).ok());
        QVERIFY(!vx::files::entryExists(dir.filePath("tree")));
        QCOMPARE(fileBytes(dir.filePath("ten.txt")), QByteArray("01234567890"));
        QVERIFY(vx::files::removeTree(dir.filePath("tree")).ok());   // missing counts as removed
    }

    // A copy takes what a read takes and refuses what a read refuses, leaving nothing behind.
    void copy_data() { read_data(); }
    void copy()
    {
        QFETCH(QString, name);
        QFETCH(qint64, limit);
        QFETCH(int, failure);
        QFETCH(QByteArray, bytes);
        QTemporaryDir out;
        const QString target = out.filePath("copy.mdb");
        // copyFile takes source, target and size limit, and applies the same checks to the source
        // as readFile.
        const auto s = vx::files::copyFile(name.startsWith('/') ? name : path(name), target, limit);
        QCOMPARE(int(s.failure), failure);
        if (s)
            QCOMPARE(fileBytes(target), bytes);
        // After a failure the target folder is empty: no partial copy and no temporary.
        QCOMPARE(folderEntries(out.path()), s ? QStringList{"copy.mdb"} : QStringList());
    }

    // A copy of many pieces replaces the target whole; a file that grows past the limit is
    // too large.
    void copyInPiecesReplacesTarget()
    {
        QTemporaryDir out;
        // 300 KiB plus 7 bytes, so the size is no round multiple; the pattern repeats only every
        // 251 bytes, so a piece out of place would change the content.
        QByteArray big(300 * 1024 + 7, Qt::Uninitialized);
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = char(i * 31 % 251);
        putFile(out.filePath("big.mdb"), big);
        // The target already holds "old", so a correct result shows it was replaced.
        putFile(out.filePath("copy.mdb"), "old");
        QVERIFY(vx::files::copyFile(out.filePath("big.mdb"), out.filePath("copy.mdb"), big.size()));
        QCOMPARE(fileBytes(out.filePath("copy.mdb")), big);
        // A limit one byte under the size gives TooLarge.
        QCOMPARE(int(vx::files::copyFile(out.filePath("big.mdb"), out.filePath("copy.mdb"), big.size() - 1).failure),
                 int(Failure::TooLarge));
        // The failed copy left the earlier full copy whole.
        QCOMPARE(fileBytes(out.filePath("copy.mdb")), big);
        // No temporary is left beside the two files.
        QCOMPARE(folderEntries(out.path()), (QStringList{"big.mdb", "copy.mdb"}));
    }

    void failureTexts_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("condition");
        QTest::addColumn<QString>("text");
        // ENOSPC and EDQUOT both map to NoSpace; a condition's text is a plain reason followed by
        // the system's message in parentheses.
        QTest::newRow("full") << ENOSPC << int(Failure::NoSpace) << true << "the disk is full (No space left on device)";
        QTest::newRow("quota") << EDQUOT << int(Failure::NoSpace) << true << "the disk is full (Disk quota exceeded)";
        QTest::newRow("read-only") << EROFS << int(Failure::ReadOnly) << true
                                   << "the disk is read-only (Read-only file system)";
        QTest::newRow("denied") << EACCES << int(Failure::Permission) << true << "permission is denied (Permission denied)";
        QTest::newRow("i/o") << EIO << int(Failure::Io) << true << "a system error occurred (Input/output error)";
        // Errors that are not conditions get a plain reason with no system message.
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
        // A Status built from a failure and errno 0; text() takes the limit and puts it into the
        // message.
        const vx::files::Status tooLarge{Failure::TooLarge, 0};
        QCOMPARE(tooLarge.text(1024), QString("it is larger than 1024 bytes"));
    }

    // The write replaces a symlink of the target's name; the file it pointed to is untouched.
    void writeReplacesASymlink()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("target.txt");
        putFile(target, QByteArray(1400, 't'));
        const QString link = dir.filePath("OrderNew");
        QVERIFY(QFile::link(target, link));
        // The write replaces the link with a regular file of that name.
        QVERIFY(vx::files::writeFile(link, "new"));
        QVERIFY(!isSymlink(link));
        QCOMPARE(fileBytes(link), QByteArray("new"));
        QCOMPARE(fileBytes(target), QByteArray(1400, 't'));
        // Only two entries: the link's name, now a file, and the untouched target; no temporary is
        // left.
        QCOMPARE(folderEntries(dir.path()), QStringList({"OrderNew", "target.txt"}));

        // The text routines write the same way: an empty file over a symlink.
        QVERIFY(QFile::remove(link));
        QVERIFY(QFile::link(target, link));
        // createEmpty replaces the link the same way, with an empty file.
        QVERIFY(vx::text::createEmpty(link));
        QVERIFY(!isSymlink(link));
        QCOMPARE(fileBytes(link), QByteArray());
        QCOMPARE(fileBytes(target), QByteArray(1400, 't'));
        QCOMPARE(folderEntries(dir.path()), QStringList({"OrderNew", "target.txt"}));
    }

    void writeKeepsPermissionsAndLongNames()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("kept.txt");
        putFile(file, "old");
        // The mode is set to 0600 before the write, and it is still 0600 afterwards.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(vx::files::writeFile(file, "new"));
        struct stat st{};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        QCOMPARE(fileBytes(file), QByteArray("new"));

        // A name of 255 bytes: the temporary name stays within the limit.
        const QString longName = dir.filePath(QString(127, QChar(0xE9)) + "x");
        QCOMPARE(QFile::encodeName(QFileInfo(longName).fileName()).size(), 255);
        QVERIFY(vx::files::writeFile(longName, "long"));
        QCOMPARE(fileBytes(longName), QByteArray("long"));

        // A missing folder gives Missing.
        const auto missing = vx::files::writeFile(dir.filePath("nofolder/x.txt"), "x");
        QCOMPARE(missing.failure, Failure::Missing);
        // Only kept.txt and the long name: the failed write left nothing behind.
        QCOMPARE(folderEntries(dir.path()).size(), 2);
    }

    void appendNeverThroughASymlink()
    {
        QTemporaryDir dir;
        const QString journal = dir.filePath("journal.txt");
        // appendFile creates the file when it is missing.
        QVERIFY(vx::files::appendFile(journal, "a\r\n"));
        QVERIFY(vx::files::appendFile(journal, "b\r\n"));
        // Appended bytes go in exactly as given, line ends included.
        QCOMPARE(fileBytes(journal), QByteArray("a\r\nb\r\n"));

        const QString target = dir.filePath("target.txt");
        putFile(target, "kept");
        QVERIFY(QFile::link(target, dir.filePath("link.txt")));
        // Both appendFile and appendLine refuse a symlink, and its target keeps "kept".
        QCOMPARE(vx::files::appendFile(dir.filePath("link.txt"), "x").failure, Failure::NotRegular);
        QVERIFY(!vx::text::appendLine(dir.filePath("link.txt"), "x"));
        QCOMPARE(fileBytes(target), QByteArray("kept"));

        // A FIFO, with or without a reader, is refused without blocking.
        const QByteArray fifo = QFile::encodeName(dir.filePath("fifo"));
        QVERIFY(::mkfifo(fifo.constData(), 0644) == 0);
        // With no reader, opening a FIFO for writing would block or fail; it is refused as
        // NotRegular instead.
        QCOMPARE(vx::files::appendFile(fifo, "x").failure, Failure::NotRegular);
        // A non-blocking read end gives the FIFO a reader, so an open for writing could succeed;
        // the refusal must come from the type check.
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
        // A dangling link still takes the name, even though nothing exists where it points.
        QTest::newRow("onto a dangling symlink") << "symlink" << int(Failure::Exists);
        QTest::newRow("onto a folder") << "folder" << int(Failure::Exists);
    }
    void renameNeverReplaces()
    {
        QFETCH(QString, target);
        QFETCH(int, failure);
        QTemporaryDir dir;
        const QString from = dir.filePath("from.txt"), to = dir.filePath("to.txt");
        putFile(from, "from");
        if (target == "file")
            putFile(to, "to");
        else if (target == "symlink")
            QVERIFY(QFile::link(dir.filePath("nowhere"), to));
        else if (target == "folder")
            QVERIFY(QDir(dir.path()).mkdir("to.txt"));
        const auto s = vx::files::renameNoReplace(from, to);
        QCOMPARE(int(s.failure), failure);
        // On success the source name is gone and the target holds its content.
        if (s) {
            QVERIFY(!QFile::exists(from));
            QCOMPARE(fileBytes(to), QByteArray("from"));
        } else {
            QCOMPARE(fileBytes(from), QByteArray("from"));
            if (target == "file")
                QCOMPARE(fileBytes(to), QByteArray("to"));
            QCOMPARE(isSymlink(to), target == "symlink");
        }
        // Renaming a name that does not exist gives Missing.
        QCOMPARE(vx::files::renameNoReplace(dir.filePath("gone"), dir.filePath("other")).failure, Failure::Missing);
    }

    // A full disk: the write fails as a condition, the old file is whole, no temporary is left.
    void fullDisk()
    {
        vx::test::SmallDisk disk(256 * 1024);
        // Skipped, with the reason, where the small disk could not be mounted.
        if (!disk.mounted())
            QSKIP(qPrintable(disk.why()));
        const QString file = disk.path() + "/Order.txt";
        QVERIFY(vx::files::writeFile(file, "old"));
        disk.fill();
        // 64 KiB no longer fits on the filled disk, so the write fails as NoSpace, a condition.
        const auto s = vx::files::writeFile(file, QByteArray(64 * 1024, 'n'));
        QCOMPARE(s.failure, Failure::NoSpace);
        QVERIFY(s.isCondition());
        QVERIFY(s.text().startsWith("the disk is full"));
        QCOMPARE(fileBytes(file), QByteArray("old"));
        // Only the filler and the file remain; the failed write left no temporary.
        QCOMPARE(folderEntries(disk.path()), QStringList({".filler", "Order.txt"}));
        QCOMPARE(vx::files::appendFile(file, QByteArray(64 * 1024, 'a')).failure, Failure::NoSpace);
        // The text layer fails on a full disk too.
        QVERIFY(!vx::text::writeLines(file, {QString(64 * 1024, 'n')}));

        disk.freeSpace();
        // Once space is freed, the same write goes through.
        QVERIFY(vx::files::writeFile(file, QByteArray(64 * 1024, 'n')));
    }

    void readOnlyDisk()
    {
        vx::test::SmallDisk disk(256 * 1024);
        if (!disk.mounted())
            QSKIP(qPrintable(disk.why()));
        const QString file = disk.path() + "/Order.txt";
        QVERIFY(vx::files::writeFile(file, "old"));
        // On a read-only disk writes and appends fail as ReadOnly, but reading still works.
        QVERIFY(disk.setReadOnly(true));
        const auto s = vx::files::writeFile(file, "new");
        QCOMPARE(s.failure, Failure::ReadOnly);
        QVERIFY(s.isCondition());
        QCOMPARE(vx::files::appendFile(file, "x").failure, Failure::ReadOnly);
        QCOMPARE(vx::files::readFile(file, 100).bytes, QByteArray("old"));
        QVERIFY(disk.setReadOnly(false));
    }

    // Files the technician places are followed through symlinks, to regular files only.
    void readLinked_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("regular") << "ten.txt" << qint64(100) << int(Failure::None) << QByteArray("0123456789");
        // Followed, the link gives the 1400-byte file.
        QTest::newRow("symlink to a file") << "link" << qint64(1 << 20) << int(Failure::None) << QByteArray(1400, 'k');
        // Each relative link is resolved against its own folder until the regular file is reached.
        QTest::newRow("chain of relative symlinks") << "chain" << qint64(100) << int(Failure::None) << QByteArray("0123456789");
        // The limit applies to the target's size: 1400 is over 1399.
        QTest::newRow("over the limit through a symlink") << "link" << qint64(1399) << int(Failure::TooLarge) << QByteArray();
        // A dangling link reports Missing rather than NotRegular.
        QTest::newRow("dangling symlink") << "dangling" << qint64(100) << int(Failure::Missing) << QByteArray();
        // A loop never reaches a file and is reported as NotRegular.
        QTest::newRow("symlink loop") << "loop1" << qint64(100) << int(Failure::NotRegular) << QByteArray();
        QTest::newRow("symlink to /dev/zero") << "zero" << qint64(1 << 20) << int(Failure::NotRegular) << QByteArray();
        QTest::newRow("symlink to a FIFO") << "fifolink" << qint64(100) << int(Failure::NotRegular) << QByteArray();
        // A plain FIFO is refused too.
        QTest::newRow("FIFO") << "fifo" << qint64(100) << int(Failure::NotRegular) << QByteArray();
        QTest::newRow("symlink to a folder") << "folderlink" << qint64(100) << int(Failure::NotRegular) << QByteArray();
    }
    void readLinked()
    {
        QFETCH(QString, name);
        QFETCH(qint64, limit);
        QFETCH(int, failure);
        QFETCH(QByteArray, bytes);
        const auto r = vx::files::readLinkedFile(path(name), limit);
        QCOMPARE(int(r.status.failure), failure);
        QCOMPARE(r.bytes, bytes);
    }

    // A write through a symlink replaces its target in the target's folder: the symlink
    // stays, the target keeps its mode, nothing is left beside either.
    void writeLinked_data()
    {
        QTest::addColumn<QString>("kind");   // "relative", "absolute", "chain", "dangling", "plain"
        QTest::newRow("relative symlink") << "relative";
        QTest::newRow("absolute symlink") << "absolute";
        QTest::newRow("chain of symlinks") << "chain";
        QTest::newRow("dangling symlink") << "dangling";
        QTest::newRow("no symlink") << "plain";
    }
    void writeLinked()
    {
        QFETCH(QString, kind);
        // Fixing the umask at 022 means a newly created file gets 0644, which the dangling row
        // checks.
        const Umask umask(022);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("shared"));
        QVERIFY(QDir(dir.path()).mkpath("Posdata"));
        const QString target = dir.filePath("shared/Posconfig.ini");
        const QString link = dir.filePath("Posdata/Posconfig.ini");
        if (kind != "dangling") {
            putFile(target, "[OLD]\r\n");
            // The existing target gets 0640, which must survive the write.
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        }
        if (kind == "relative" || kind == "dangling") {
            // From Posdata the link climbs to shared/Posconfig.ini; in the dangling row that file
            // does not exist yet, so the write creates it.
            QVERIFY(QFile::link("../shared/Posconfig.ini", link));
        } else if (kind == "absolute") {
            QVERIFY(QFile::link(target, link));
        } else if (kind == "chain") {
            // The chain runs Posdata/Posconfig.ini, shared/middle.ini, shared/Posconfig.ini,
            // shared/real.ini; the rename keeps the file's 0640 mode.
            QVERIFY(QFile::link("Posconfig.ini", dir.filePath("shared/middle.ini")));
            QVERIFY(::rename(QFile::encodeName(target).constData(), QFile::encodeName(dir.filePath("shared/real.ini")).constData()) == 0);
            QVERIFY(QFile::link("real.ini", target));
            QVERIFY(QFile::link("../shared/middle.ini", link));
        }
        // In the plain row the target itself is written, with no link involved.
        const QString written = kind == "plain" ? target : link;
        QVERIFY(vx::files::writeLinkedFile(written, "[NEW]\r\n"));
        QCOMPARE(vx::files::readLinkedFile(written, 100).bytes, QByteArray("[NEW]\r\n"));
        if (kind == "plain")
            return;
        QVERIFY(isSymlink(link));
        const QString real = kind == "chain" ? dir.filePath("shared/real.ini") : target;
        QVERIFY(!isSymlink(real));
        QCOMPARE(fileBytes(real), QByteArray("[NEW]\r\n"));
        // An existing target keeps 0640; a new one gets 0666 & ~022 = 0644.
        QCOMPARE(modeOf(real), kind == "dangling" ? mode_t(0644) : mode_t(0640));
        // Nothing was left beside the link.
        QCOMPARE(folderEntries(dir.filePath("Posdata")), QStringList{"Posconfig.ini"});
        // shared holds only the target, or in the chain row middle.ini, the Posconfig.ini link and
        // real.ini, three entries.
        QCOMPARE(folderEntries(dir.filePath("shared")).size(), kind == "chain" ? 3 : 1);
    }

    // A symlink to something that is not a regular file is refused, and it stays as it was.
    void writeLinkedRefusesOtherKinds()
    {
        QTemporaryDir dir;
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0644) == 0);
        QVERIFY(QFile::link(dir.filePath("fifo"), dir.filePath("tofifo")));
        // A link to a folder, here the folder it sits in.
        QVERIFY(QFile::link(dir.path(), dir.filePath("tofolder")));
        QVERIFY(QFile::link("loop2", dir.filePath("loop1")));
        QVERIFY(QFile::link("loop1", dir.filePath("loop2")));
        for (const char *name : {"tofifo", "tofolder", "loop1"}) {
            // Each kind is refused with NotRegular, and the link is not replaced.
            QCOMPARE(vx::files::writeLinkedFile(dir.filePath(name), "x").failure, Failure::NotRegular);
            QVERIFY(isSymlink(dir.filePath(name)));
        }
        // No temporary was left by any of the refusals.
        QCOMPARE(folderEntries(dir.path()), (QStringList{"fifo", "loop1", "loop2", "tofifo", "tofolder"}));
    }

    // New files are 0666 and folders 0777 less the umask; a replaced file keeps its mode.
    void modesFollowTheUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 002") << 002;
        QTest::newRow("umask 077") << 077;
    }
    void modesFollowTheUmask()
    {
        QFETCH(int, mask);
        // Masking with 0777 keeps the value a valid umask.
        const Umask umask(mode_t(mask & 0777));
        QTemporaryDir dir;
        putFile(dir.filePath("source"), "s");
        QVERIFY(vx::files::writeFile(dir.filePath("written"), "w"));
        QVERIFY(vx::files::copyFile(dir.filePath("source"), dir.filePath("copied"), 10));
        QVERIFY(vx::files::appendFile(dir.filePath("appended"), "a"));
        QVERIFY(vx::files::writeLinkedFile(dir.filePath("linked"), "l"));
        for (const char *name : {"written", "copied", "appended", "linked"})
            QCOMPARE(modeOf(dir.filePath(name)), mode_t(0666 & ~mask));
        const vx::files::LockedTempDir temp(dir.path(), "Resdat");
        QVERIFY(temp.isValid());
        // For example 0777 & ~077 = 0700.
        QCOMPARE(modeOf(temp.path()), mode_t(0777 & ~mask));

        QVERIFY(QFile::setPermissions(dir.filePath("written"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        QVERIFY(vx::files::writeFile(dir.filePath("written"), "again"));
        // 0604 is kept after the rewrite, even under umask 077, where a new file would get 0600.
        QCOMPARE(modeOf(dir.filePath("written")), mode_t(0604));
    }

    // Only temporaries of this layer's naming whose lock is free go; SQLite's files, other
    // names, symlinks and folders stay.
    void removeStaleTemporaries()
    {
        QTemporaryDir dir;
        const QStringList kept{".OrderNew.held0a1b2c.tmp", "KDS.mdb", "KDS.mdb-journal", "KDS.mdb-wal", "KDS.mdb-shm",
                               "KDS.mdb-mj0A1B2C3D9E4z", "Order.txt.0a1b2c3d4e.tmp", ".Order.tmp", ".notes.txt",
                               ".config.backup.tmp", ".Order.txt.0A1B2C3D4E.tmp"};
        for (const QString &name : kept)
            putFile(dir.filePath(name), "x");
        putFile(dir.filePath(".OrderNew.0x1y2z3abc.tmp"), "stale");
        putFile(dir.filePath(".Sales.mdb.restoring.4k2j9abc.tmp"), "stale");
        putFile(dir.filePath("elsewhere"), "kept");
        QVERIFY(QFile::link(dir.filePath("elsewhere"), dir.filePath(".link.0a1b2c3d4e.tmp")));
        QVERIFY(QDir(dir.path()).mkdir(".folder.0a1b2c3d4e.tmp"));
        // The exclusive flock on this descriptor plays a live writer; while it is held, the file
        // is not taken as stale.
        const int held = ::open(QFile::encodeName(dir.filePath(".OrderNew.held0a1b2c.tmp")).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX), 0);

        // 2: the two stale files; the held one, the kept names, the link and the folder all stay.
        QCOMPARE(vx::files::removeStaleTemporaries(dir.path()), 2);
        QStringList expected = kept;
        // Names shaped like temporaries stay when the entry is a link or a folder, and the link's
        // target is untouched.
        expected << "elsewhere" << ".link.0a1b2c3d4e.tmp" << ".folder.0a1b2c3d4e.tmp";
        expected.sort();
        QCOMPARE(folderEntries(dir.path()), expected);
        QCOMPARE(fileBytes(dir.filePath("elsewhere")), QByteArray("kept"));

        ::close(held);
        // Closing the descriptor releases the lock, so the held temporary is now removed.
        QCOMPARE(vx::files::removeStaleTemporaries(dir.path()), 1);
        QVERIFY(!QFile::exists(dir.filePath(".OrderNew.held0a1b2c.tmp")));
        // A missing folder gives 0 rather than a failure.
        QCOMPARE(vx::files::removeStaleTemporaries(dir.filePath("missing")), 0);
    }

    // A writer holds its temporary's lock until the rename: while its rename hangs (a share
    // that stops answering) the temporary stays; once the writer is killed it is removed.
    void temporaryOfALiveWriterStays()
    {
        QTemporaryDir dir, marks;
        const QString mark = marks.filePath("mark");
        vx::test::Stall stall(dir.path());
        // The writer's rename calls under dir hang, so it stays between writing its temporary and
        // renaming it over Order.txt.
        stall.calls = QStringList{"rename", "renameat", "renameat2"};
        stall.mark = mark;
        vx::test::SelfChild writer;
        writer.start(ChildVariable, "write:" + dir.filePath("Order.txt"),
                     vx::test::withStalledShare(QProcessEnvironment::systemEnvironment(), stall));
        // Waits up to 20 seconds for the mark to hold something readable, that is, for the writer
        // to reach the stalled rename.
        QTRY_VERIFY_WITH_TIMEOUT(!fileBytes(mark).startsWith("<unreadable>") && !fileBytes(mark).isEmpty(), 20000);
        const QStringList during = folderEntries(dir.path());
        // One entry, the temporary; Order.txt does not exist yet.
        QCOMPARE(during.size(), 1);
        QVERIFY(vx::files::isTemporaryName(during.first()));
        // The live writer still holds the temporary's lock, so nothing is removed.
        QCOMPARE(vx::files::removeStaleTemporaries(dir.path()), 0);
        QCOMPARE(folderEntries(dir.path()), during);

        writer.kill();
        // The system drops a killed process's flock, so the temporary is now stale and removed.
        QCOMPARE(vx::files::removeStaleTemporaries(dir.path()), 1);
        QCOMPARE(folderEntries(dir.path()), QStringList());
    }

    // A temporary folder is held while its object lives and removed with it; one whose holder
    // was killed is removed by removeStaleTempDirs, as is an old one without a lock.
    void lockedTempDirs()
    {
        QTemporaryDir parent, outside;
        putFile(outside.filePath("kept"), "kept");
        {
            vx::files::LockedTempDir mine(parent.path(), "Resdat");
            QVERIFY(mine.isValid());
            QVERIFY(QFileInfo(mine.path()).fileName().startsWith("Resdat."));
            // 13 characters: "Resdat." is 7, so the random part is 6.
            QCOMPARE(QFileInfo(mine.path()).fileName().size(), 13);
            QVERIFY(QDir().mkpath(mine.filePath("sub/deeper")));
            putFile(mine.filePath("sub/deeper/Sales.mdb"), "db");
            // A link out of the folder: removal must delete the link and not follow it, which the
            // check on "kept" confirms.
            QVERIFY(QFile::link(outside.path(), mine.filePath("out")));
            // Its own lock is held, so the folder is not stale.
            QCOMPARE(vx::files::removeStaleTempDirs(parent.path(), "Resdat"), 0);
            QVERIFY(QFileInfo::exists(mine.filePath("sub/deeper/Sales.mdb")));
            vx::files::LockedTempDir moved;
            QVERIFY(!moved.isValid());
            // Moving hands over the folder; only moved is valid afterwards, so the folder is
            // removed once, when moved goes out of scope.
            moved = std::move(mine);
            QVERIFY(moved.isValid() && !mine.isValid());
        }
        // The folder, its subfolders and the link are gone after moved is destroyed.
        QCOMPARE(folderEntries(parent.path()), QStringList());
        QCOMPARE(fileBytes(outside.filePath("kept")), QByteArray("kept"));

        vx::test::SelfChild killed;
        killed.start(ChildVariable, "tempdir:" + parent.path());
        // The child prints the path only after creating the folder, so the folder exists once the
        // line arrives.
        const QString left = QFile::decodeName(killed.firstLine());
        QVERIFY2(QFileInfo(left).isDir(), qPrintable(left));
        putFile(left + "/Sales.mdb", "db");
        vx::test::SelfChild live;
        live.start(ChildVariable, "tempdir:" + parent.path());
        const QString held = QFile::decodeName(live.firstLine());
        QVERIFY(QFileInfo(held).isDir());
        // Both children are alive and hold their locks, so nothing is removed yet.
        QCOMPARE(vx::files::removeStaleTempDirs(parent.path(), "Resdat"), 0);
        killed.kill();

        // Left by an older program: no lock file. Kept while young (it may be being made).
        QVERIFY(QDir(parent.path()).mkpath("Resdat.Old123/x"));
        // Resdat.Old123 is an hour old with no lock and is removed; Resdat.New123 is young and
        // kept; Resdat.toolong1 has 8 characters after the dot instead of 6; the link and the
        // other prefix are never touched.
        QVERIFY(age(parent.filePath("Resdat.Old123"), 3600));
        QVERIFY(QDir(parent.path()).mkpath("Resdat.New123"));
        QVERIFY(QDir(parent.path()).mkpath("Resdat.toolong1"));
        QVERIFY(QDir(parent.path()).mkpath("Other.abc123"));
        QVERIFY(QFile::link(outside.path(), parent.filePath("Resdat.Link12")));
        // 2: the killed child's folder and Resdat.Old123.
        QCOMPARE(vx::files::removeStaleTempDirs(parent.path(), "Resdat"), 2);
        QStringList after = folderEntries(parent.path()), expected{"Other.abc123", QFileInfo(held).fileName(), "Resdat.Link12",
                                                                   "Resdat.New123", "Resdat.toolong1"};
        after.sort();
        expected.sort();
        QCOMPARE(after, expected);
        QCOMPARE(fileBytes(outside.filePath("kept")), QByteArray("kept"));
        live.kill();
        // With the live child killed, its folder goes as well.
        QCOMPARE(vx::files::removeStaleTempDirs(parent.path(), "Resdat"), 1);
    }

    // A failed append on a full disk leaves the file as it was; the next append starts its
    // own line, also after a fragment another writer left.
    void appendOnAFullDisk()
    {
        vx::test::SmallDisk disk(256 * 1024);
        if (!disk.mounted())
            QSKIP(qPrintable(disk.why()));
        const QString journal = disk.path() + "/JournalDetail.txt";
        // appendLine ends the line with \r\n.
        QVERIFY(vx::text::appendLine(journal, "5000,2026-12-12"));
        disk.fill();
        const QString line = "5001,2026-12-13," + QString(20000, 'x');
        vx::files::Status why;
        // A line of over 20000 characters does not fit on the filled disk, so it fails as NoSpace.
        QVERIFY(!vx::text::appendLine(journal, line, &why));
        QCOMPARE(why.failure, Failure::NoSpace);
        // No fragment is reported and the file is unchanged, so the bytes that were written were
        // cut back.
        QVERIFY(!why.fragmentLeft);
        QCOMPARE(fileBytes(journal), QByteArray("5000,2026-12-12\r\n"));
        disk.freeSpace();
        // After space is freed the same line goes in whole, and why reads as ok again.
        QVERIFY(vx::text::appendLine(journal, line, &why));
        QVERIFY(why.ok());
        QCOMPARE(fileBytes(journal), "5000,2026-12-12\r\n" + line.toLatin1() + "\r\n");

        // A fragment at the end (from a writer that could not cut it back): never glued onto.
        QVERIFY(vx::files::appendFile(journal, "5002,2026-1"));
        QVERIFY(vx::text::appendLine(journal, "5003,2026-12-14"));
        // appendLine first ends the fragment with \r\n, so the new line starts on its own.
        QVERIFY(fileBytes(journal).endsWith("\r\n5002,2026-1\r\n5003,2026-12-14\r\n"));
        // The third field marks a fragment as left, and the text adds a clause saying so.
        const vx::files::Status fragment{Failure::NoSpace, ENOSPC, true};
        QCOMPARE(fragment.text(), QString("the disk is full (No space left on device); part of it was left at the end of the file"));
    }

    // Text reads take the same checks, with a default limit and one given.
    void textReadsAreChecked()
    {
        // The link, the device link and the FIFO are each refused with an empty result.
        QVERIFY(!vx::text::readAll(path("link")));
        QVERIFY(!vx::text::readLines(path("zero")));
        QVERIFY(!vx::text::readFirstLine(path("fifo")));
        // value_or gives "?" only if the read failed.
        QCOMPARE(vx::text::readAll(path("ten.txt")).value_or("?"), QString("0123456789"));
        // A limit of 9 under a 10-byte file fails.
        QVERIFY(!vx::text::readAll(path("ten.txt"), 9));
        QVERIFY(vx::text::DefaultLimit >= 64 * 1024 * 1024);

        // The cause of a failure, for the caller who asks.
        vx::files::Status why;
        // Passing a Status pointer gives the caller the cause of the failure.
        QVERIFY(!vx::text::readLines(path("fifo"), vx::text::DefaultLimit, &why));
        QCOMPARE(why.failure, Failure::NotRegular);
        QVERIFY(!vx::text::readFirstLine(path("ten.txt"), 9, &why));
        QCOMPARE(why.failure, Failure::TooLarge);
        QVERIFY(!vx::text::writeLines(path("nofolder/x.txt"), {"x"}, &why));
        QCOMPARE(why.failure, Failure::Missing);
        QVERIFY(!vx::text::appendLine(path("link"), "x", &why));
        QCOMPARE(why.failure, Failure::NotRegular);
        // A success resets why to ok, over the failure the previous call left there.
        QVERIFY(vx::text::readAll(path("ten.txt"), 100, &why));
        QVERIFY(why.ok());
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The same program serves as its own child: with the variable set it runs child() and returns
    // that exit code instead of running the tests.
    if (qEnvironmentVariableIsSet(ChildVariable))
        return child(qgetenv(ChildVariable));
    TestSafeFile t;
    // qExec runs the slots in declaration order, so initTestCase builds the shared folder before
    // any test uses it.
    return QTest::qExec(&t, argc, argv);
}
#include "test_safefile.moc"
