// Large files a line at a time: lines cut across pieces, reads that refuse what is not a
// regular file, and writers that leave the file as it was when they fail or give up.
#include "vx/linefile.h"

#include <vx/filecheck.h>
#include <vx/smalldisk.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

using vx::files::Failure;
using vx::files::LineReader;
using vx::files::LineWriter;
using vx::test::fileBytes;
using vx::test::folderEntries;
using vx::test::putFile;

namespace {

// Gathers the lines of bytes [from, to) through forEachLine, whose callback returns true to go on;
// the status is handed back only when asked for.
QList<QByteArray> linesOf(const LineReader &file, qint64 from, qint64 to, vx::files::Status *status = nullptr)
{
    QList<QByteArray> lines;
    const auto s = file.forEachLine(from, to, [&](const QByteArray &line) {
        lines << line;
        return true;
    });
    if (status)
        *status = s;
    return lines;
}

} // namespace

class TestLineFile : public QObject {
    Q_OBJECT
private slots:
    // Bytes handed over in pieces of every size give the same lines.
    void splitter_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("CR LF") << QByteArray("a,1\r\nb,2\r\n") << QList<QByteArray>{"a,1", "b,2"};
        // A lone LF and a lone CR each end a line, and a last line without an end still counts.
        QTest::newRow("LF and CR") << QByteArray("a\nb\rc") << QList<QByteArray>{"a", "b", "c"};
        // A final line end does not start a further empty line: "x\n\n" gives "x" and one empty
        // line, not two.
        QTest::newRow("empty lines") << QByteArray("\r\n\r\nx\n\n") << QList<QByteArray>{"", "", "x", ""};
        // CR followed by CR LF is two line ends, the first one ending an empty line.
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QList<QByteArray>{"a", "", "b"};
        QTest::newRow("no line end") << QByteArray("5001,2026-1") << QList<QByteArray>{"5001,2026-1"};
        QTest::newRow("nothing") << QByteArray() << QList<QByteArray>{};
    }
    void splitter()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QByteArray>, lines);
        // Piece sizes run from one byte to the whole input, so at some size a CR LF falls across
        // two feeds and must not count as two line ends; the max with 1 runs empty input once.
        for (qsizetype piece = 1; piece <= std::max<qsizetype>(bytes.size(), 1); ++piece) {
            QList<QByteArray> got;
            vx::files::LineSplitter split([&](const QByteArray &line) {
                got << line;
                return true;
            });
            for (qsizetype at = 0; at < bytes.size(); at += piece)
                split.feed(bytes.constData() + at, std::min(piece, bytes.size() - at));
            // finish hands over a last line that has no line end.
            split.finish();
            QCOMPARE(got, lines);
        }
        // A stop is kept: no more lines after it.
        QList<QByteArray> first;
        vx::files::LineSplitter stop([&](const QByteArray &line) {
            first << line;
            return false;
        });
        stop.feed(bytes.constData(), bytes.size());
        stop.finish();
        // For empty input no line is seen, so mid(0, 1) is empty as well.
        QCOMPARE(first, lines.mid(0, 1));
    }

    void reader()
    {
        QTemporaryDir dir;
        QByteArray big;
        // Each line is "card" plus its number and ",10" with CR LF, so the file spans more than
        // one read chunk.
        for (int i = 0; i < 40000; ++i)
            big += "card" + QByteArray::number(i) + ",10\r\n";   // more than one chunk
        putFile(dir.filePath("points.txt"), big + "last");
        const LineReader file(dir.filePath("points.txt"));
        QVERIFY(file.isOpen());
        const qint64 size = file.look().size;
        // The four extra bytes are the "last" line, which has no line end.
        QCOMPARE(size, big.size() + 4);
        const QList<QByteArray> lines = linesOf(file, 0, size);
        QCOMPARE(lines.size(), 40001);
        QCOMPARE(lines[39999], QByteArray("card39999,10"));
        QCOMPARE(lines.last(), QByteArray("last"));
        // lastLineEnd gives the offset just after the last line end inside the range: big.size()
        // for the whole file, and the range start, 0, when bytes 0 to 3 hold no line end.
        QCOMPARE(file.lastLineEnd(0, size), qint64(big.size()));
        QCOMPARE(file.lastLineEnd(0, 3), qint64(0));
        // Bytes 4 to 14 are "0,10\r\ncard1": the range starts inside the first line and ends
        // inside the second, and both pieces are reported.
        QCOMPARE(linesOf(file, 4, 15), (QList<QByteArray>{"0,10", "card1"}));
        int seen = 0;
        // The callback stops after the third line; a stop asked for by the callback still counts
        // as success.
        QVERIFY(file.forEachLine([&](const QByteArray &) { return ++seen < 3; }));
        QCOMPARE(seen, 3);

        // A range past the limit, and a file that became shorter.
        const LineReader small(dir.filePath("points.txt"), size);
        vx::files::Status s;
        // Asking for one byte beyond the limit is refused as TooLarge.
        linesOf(small, 0, size + 1, &s);
        QCOMPARE(s.failure, Failure::TooLarge);
        QVERIFY(::truncate(QFile::encodeName(dir.filePath("points.txt")).constData(), 100) == 0);
        linesOf(file, 0, size, &s);
        // The reader opened earlier still expects the old size, so reading past the new 100-byte
        // end reports Io.
        QCOMPARE(s.failure, Failure::Io);
    }

    void readerRefuses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("follow");
        QTest::addColumn<int>("failure");
        QTest::newRow("missing") << "missing" << false << int(Failure::Missing);
        QTest::newRow("symlink") << "symlink" << false << int(Failure::NotRegular);
        QTest::newRow("symlink followed") << "symlink" << true << int(Failure::None);
        QTest::newRow("FIFO") << "fifo" << false << int(Failure::NotRegular);
        // Following the link still ends at a FIFO, which is refused as not being a regular file.
        QTest::newRow("FIFO, linked and followed") << "fifolink" << true << int(Failure::NotRegular);
        QTest::newRow("too large") << "large" << false << int(Failure::TooLarge);
    }
    void readerRefuses()
    {
        QFETCH(QString, kind);
        QFETCH(bool, follow);
        QFETCH(int, failure);
        QTemporaryDir dir;
        putFile(dir.filePath("file"), "line\r\n");
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0644) == 0);
        // The link targets are relative names, resolved inside the temporary folder.
        QVERIFY(QFile::link("file", dir.filePath("symlink")));
        QVERIFY(QFile::link("fifo", dir.filePath("fifolink")));
        putFile(dir.filePath("large"), QByteArray(11, 'x'));
        // The limit is 10 bytes: "file" holds 6 and fits, "large" holds 11 and is refused; the
        // third argument lets symlinks be followed.
        const LineReader file(dir.filePath(kind), 10, follow);
        QCOMPARE(int(file.status().failure), failure);
        QCOMPARE(file.isOpen(), failure == int(Failure::None));
        // A reader refused when opened gives the same failure again from forEachLine.
        if (!file.isOpen())
            QCOMPARE(int(file.forEachLine([](const QByteArray &) { return true; }).failure), failure);
    }

    // An append starts on its own line after a fragment; a writer given up (or destroyed
    // unfinished) leaves the file as it was.
    void appendWriter()
    {
        QTemporaryDir dir;
        const QString merged = dir.filePath("MASTERPOINTS.TXT");
        {
            LineWriter out(merged, LineWriter::Mode::Append);
            out.writeLine("a,1");
            // finish reports success through the status it returns, which converts to true.
            QVERIFY(out.finish());
        }
        QCOMPARE(fileBytes(merged), QByteArray("a,1\r\n"));
        putFile(merged, "a,1\r\nb,");   // a fragment
        {
            LineWriter out(merged, LineWriter::Mode::Append);
            // startSize is the file's length when the writer opened it, here the 7 bytes of
            // "a,1\r\nb,".
            QCOMPARE(out.startSize(), 7);
            // With no line written, no line end is added after the fragment either.
            QVERIFY(out.finish());   // no line: nothing written
        }
        QCOMPARE(fileBytes(merged), QByteArray("a,1\r\nb,"));
        {
            LineWriter out(merged, LineWriter::Mode::Append);
            out.writeLine("c,3");
            QVERIFY(out.finish());
        }
        // The new line starts on its own: CR LF is put after the fragment "b," before "c,3".
        QCOMPARE(fileBytes(merged), QByteArray("a,1\r\nb,\r\nc,3\r\n"));
        {
            LineWriter out(merged, LineWriter::Mode::Append);
            // The writer is destroyed without finish, so even the lines already flushed to disk
            // are cut away again.
            for (int i = 0; i < 30000; ++i)   // past the buffer: some of it on disk already
                out.writeLine("d," + QByteArray::number(i));
        }
        QCOMPARE(fileBytes(merged), QByteArray("a,1\r\nb,\r\nc,3\r\n"));

        QVERIFY(QFile::link(merged, dir.filePath("link")));
        LineWriter linked(dir.filePath("link"), LineWriter::Mode::Append);
        // Append mode will not open a file through a symlink.
        QCOMPARE(linked.status().failure, Failure::NotRegular);
    }

    void createAndReplaceWriters()
    {
        QTemporaryDir dir;
        const QString batch = dir.filePath("batch.txt");
        putFile(batch, "old\r\n");
        // The owner-only permissions let the test check later that Replace carries them over.
        QVERIFY(QFile::setPermissions(batch, QFile::ReadOwner | QFile::WriteOwner));
        {
            LineWriter create(batch, LineWriter::Mode::Create);
            // Create refuses an existing file straight away; the later write is ignored and finish
            // reports the same failure.
            QCOMPARE(create.status().failure, Failure::Exists);
            create.writeLine("x");
            QCOMPARE(create.finish().failure, Failure::Exists);
        }
        QCOMPARE(fileBytes(batch), QByteArray("old\r\n"));
        {
            LineWriter create(dir.filePath("new.txt"), LineWriter::Mode::Create);
            create.writeLine("n");
        }   // given up: the file it made is gone
        QVERIFY(!QFile::exists(dir.filePath("new.txt")));

        {
            LineWriter replace(batch, LineWriter::Mode::Replace);
            replace.writeLine("new");
            // Replace writes into a temporary beside the file, so the folder shows two entries
            // until finish.
            QCOMPARE(folderEntries(dir.path()).size(), 2);   // the file and its temporary
            // The temporary in use is locked, so removeStaleTemporaries leaves it and counts 0
            // removed.
            QCOMPARE(vx::files::removeStaleTemporaries(dir.path()), 0);   // locked while written
            QVERIFY(replace.finish());
        }
        QCOMPARE(fileBytes(batch), QByteArray("new\r\n"));
        struct stat st{};
        QCOMPARE(::stat(QFile::encodeName(batch).constData(), &st), 0);
        // The replacement keeps the 0600 mode set on the file it replaced.
        QCOMPARE(st.st_mode & 0777, 0600u);
        {
            LineWriter replace(batch, LineWriter::Mode::Replace);
            replace.writeLine("dropped");
            // abandon drops the written line, and the temporary goes with it, leaving only
            // batch.txt.
            replace.abandon();
        }
        QCOMPARE(fileBytes(batch), QByteArray("new\r\n"));
        QCOMPARE(folderEntries(dir.path()), QStringList{"batch.txt"});
    }

    // On a full disk every writer fails as a condition and leaves the file as it was.
    void fullDisk_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("append") << int(LineWriter::Mode::Append);
        QTest::newRow("create") << int(LineWriter::Mode::Create);
        QTest::newRow("replace") << int(LineWriter::Mode::Replace);
    }
    void fullDisk()
    {
        QFETCH(int, mode);
        // A 256 KiB disk is mounted for the test, which is skipped with the reason when that
        // cannot be done.
        vx::test::SmallDisk disk(256 * 1024);
        if (!disk.mounted())
            QSKIP(qPrintable(disk.why()));
        const QString file = disk.path() + "/MASTERCARDS.TXT";
        const bool create = mode == int(LineWriter::Mode::Create);
        if (!create)
            putFile(file, "kept,1\r\n");
        // fill takes the remaining space with the .filler file, so the writes below run out of
        // room.
        disk.fill();
        LineWriter out(file, LineWriter::Mode(mode));
        for (int i = 0; i < 20000; ++i)
            out.writeLine("card" + QByteArray::number(i) + ",1");
        const auto s = out.finish();
        QCOMPARE(s.failure, Failure::NoSpace);
        // fragmentLeft is false: no partial line stays behind on disk.
        QVERIFY(!s.fragmentLeft);
        if (create)
            QVERIFY(!QFile::exists(file));
        else
            QCOMPARE(fileBytes(file), QByteArray("kept,1\r\n"));
        // No temporary is left behind in any mode; only the filler and, unless in Create mode, the
        // kept file remain.
        QCOMPARE(folderEntries(disk.path()), create ? QStringList{".filler"} : (QStringList{".filler", "MASTERCARDS.TXT"}));
    }

    // The content of one file goes behind another's whole or not at all; a repeat of a copy
    // that was interrupted drops first what that one left. Neither file is taken through a
    // symlink.
    void appendContent_data()
    {
        QTest::addColumn<QString>("target");   // "file", "link" (to a file) or "missing"
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("source");   // the same kinds
        // limit is the largest source size allowed; cutTo of -1 means no cut, otherwise the target
        // is first cut back to cutTo bytes.
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<qint64>("cutTo");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QByteArray>("after");
        const QByteArray ab("a\r\nb\r\n"), abcd("a\r\nb\r\nc\r\nd\r\n");
        QTest::newRow("appended") << "file" << ab << "file" << qint64(6) << qint64(-1) << int(Failure::None) << abcd;
        QTest::newRow("onto an empty file") << "file" << QByteArray() << "file" << qint64(6) << qint64(-1)
                                            << int(Failure::None) << QByteArray("c\r\nd\r\n");
        // The earlier copy left "c\r" after the first 6 bytes; cutting back to 6 and copying again
        // gives the full four lines.
        QTest::newRow("repeat, part copied") << "file" << QByteArray("a\r\nb\r\nc\r") << "file" << qint64(6)
                                             << qint64(6) << int(Failure::None) << abcd;
        // The copy had finished, so cutting back to 6 and copying again gives the same 12 bytes,
        // not a doubled tail.
        QTest::newRow("repeat, all copied") << "file" << abcd << "file" << qint64(6) << qint64(6) << int(Failure::None)
                                            << abcd;
        // A target only 2 bytes long cannot be cut back to 6, so the call fails as NotRegular and
        // the target stays as it was.
        QTest::newRow("target shorter than the cut") << "file" << QByteArray("a\r") << "file" << qint64(6) << qint64(6)
                                                     << int(Failure::NotRegular) << QByteArray("a\r");
        // The 6-byte source is over the 5-byte limit, so nothing is appended.
        QTest::newRow("source over the limit") << "file" << ab << "file" << qint64(5) << qint64(-1)
                                               << int(Failure::TooLarge) << ab;
        QTest::newRow("source missing") << "file" << ab << "missing" << qint64(6) << qint64(-1) << int(Failure::Missing)
                                        << ab;
        QTest::newRow("source a symlink") << "file" << ab << "link" << qint64(6) << qint64(-1)
                                          << int(Failure::NotRegular) << ab;
        QTest::newRow("target missing") << "missing" << QByteArray() << "file" << qint64(6) << qint64(-1)
                                        << int(Failure::Missing) << QByteArray();
        QTest::newRow("target a symlink") << "link" << ab << "file" << qint64(6) << qint64(-1)
                                          << int(Failure::NotRegular) << ab;
    }
    void appendContent()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, before);
        QFETCH(QString, source);
        QFETCH(qint64, limit);
        QFETCH(qint64, cutTo);
        QFETCH(int, failure);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        // A symlink names a real file beside it, which must stay as it is.
        const auto make = [&](const QString &name, const QString &kind, const QByteArray &bytes) {
            if (kind == "file")
                putFile(dir.filePath(name), bytes);
            else if (kind == "link") {
                putFile(dir.filePath(name + ".real"), bytes);
                QVERIFY(QFile::link(dir.filePath(name + ".real"), dir.filePath(name)));
            }
        };
        make("target", target, before);
        make("source", source, "c\r\nd\r\n");
        const auto s = vx::files::appendFileContent(dir.filePath("source"), dir.filePath("target"), limit, cutTo);
        QCOMPARE(int(s.failure), failure);
        QVERIFY(!s.fragmentLeft);
        // For a linked target the real file must be the one left unchanged.
        const QString written = dir.filePath(target == "link" ? "target.real" : "target");
        QCOMPARE(QFile::exists(written), target != "missing");
        if (target != "missing")
            QCOMPARE(fileBytes(written), after);
        // A linked source must not be read through or changed.
        if (source == "link")
            QCOMPARE(fileBytes(dir.filePath("source.real")), QByteArray("c\r\nd\r\n"));
    }

    // A source of many pieces is copied whole; on a full disk the target is cut back to its
    // size before.
    void appendContentInPieces()
    {
        QTemporaryDir dir;
        // 13 bytes past 700 KiB, so the copy takes several pieces and the last one is short.
        QByteArray big(700 * 1024 + 13, Qt::Uninitialized);
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = char(i * 31 % 251);
        putFile(dir.filePath("big"), big);
        putFile(dir.filePath("target"), "kept,1\r\n");
        // A limit equal to the source size is allowed.
        QVERIFY(vx::files::appendFileContent(dir.filePath("big"), dir.filePath("target"), big.size()));
        QCOMPARE(fileBytes(dir.filePath("target")), "kept,1\r\n" + big);

        vx::test::SmallDisk disk(256 * 1024);
        if (!disk.mounted())
            QSKIP(qPrintable(disk.why()));
        const QString file = disk.path() + "/MASTERCARDS.TXT";
        putFile(file, "kept,1\r\n");
        disk.fill();
        // The 700 KiB source cannot fit on the filled 256 KiB disk.
        const auto s = vx::files::appendFileContent(dir.filePath("big"), file, big.size());
        QCOMPARE(s.failure, Failure::NoSpace);
        QVERIFY(!s.fragmentLeft);
        // The target is cut back to its size from before the copy.
        QCOMPARE(fileBytes(file), QByteArray("kept,1\r\n"));
    }

    void truncate()
    {
        QTemporaryDir dir;
        putFile(dir.filePath("f"), "0123456789");
        QVERIFY(vx::files::truncateFile(dir.filePath("f"), 4));
        QCOMPARE(fileBytes(dir.filePath("f")), QByteArray("0123"));
        // A size larger than the file leaves it as it is rather than making it longer.
        QVERIFY(vx::files::truncateFile(dir.filePath("f"), 8));   // shorter already
        QCOMPARE(fileBytes(dir.filePath("f")), QByteArray("0123"));
        QVERIFY(QFile::link(dir.filePath("f"), dir.filePath("l")));
        // truncateFile will not work through a symlink, so the file behind it stays 4 bytes long.
        QCOMPARE(vx::files::truncateFile(dir.filePath("l"), 0).failure, Failure::NotRegular);
        QCOMPARE(vx::files::truncateFile(dir.filePath("none"), 0).failure, Failure::Missing);
        QCOMPARE(fileBytes(dir.filePath("f")), QByteArray("0123"));
    }
};

QTEST_GUILESS_MAIN(TestLineFile)
#include "test_linefile.moc"
