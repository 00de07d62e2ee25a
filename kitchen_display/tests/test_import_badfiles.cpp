// The picking station's import: entries that are no order file go to Failed with one message
// each, under a name of their own.
#include <QtTest>

#include "import_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace importtest;

// Each slot builds its own PickingStation, MessageScript and SoundCounter, so no state carries
// from one slot to the next; the assertions read what messages.shown and sound.played hold after
// p.tick().
class TestImportBadFiles : public QObject {
    Q_OBJECT
private slots:
    void badFiles_data();
    void badFiles();
    void failedNameClashGetsUniqueName();
    void unusableEntriesGoToFailed_data();
    void unusableEntriesGoToFailed();
    void oneMessagePerBadFile();
};

void TestImportBadFiles::badFiles_data()
{
    // Each row gives the bytes dropped as bad.txt and the reason expected between the quoted file
    // name and the full stop of the message.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    QTest::newRow("empty file") << QByteArray() << "the file is empty";
    // Only the first line is taken as the header: it has 5 fields, so the file fails although its
    // second line has 16.
    QTest::newRow("short first line") << QByteArray("Burger,2,,0,12\r\nChips,1,,0,12,C07,,1045,,,,77,,,,1\r\n")
                                      << "its first line has 5 fields, the order header needs at least 12";
    // Eight bytes with an explicit length, so the embedded zero byte is kept; with no comma among
    // them the whole content counts as 1 field.
    QTest::newRow("binary") << QByteArray("\x89PNG\x1a\x00\x01\x02", 8)
                            << "its first line has 1 fields, the order header needs at least 12";
}

void TestImportBadFiles::badFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    p.dropBytes("bad.txt", bytes);
    p.drop("good.txt", ExampleOrder);   // listed after the bad file: imported in the same tick
    p.tick();

    // One message only: the good file dropped beside the bad one raises none.
    QCOMPARE(int(messages.shown.size()), 1);
    const vx::ShownMessage &m = messages.shown[0];
    QCOMPARE(m.title, QString("Order File Error"));
    QCOMPARE(m.icon, vx::MsgIcon::Exclamation);
    // The reason follows the quoted file name and ends with a full stop and CRLF, before the note
    // on where the file went.
    QVERIFY2(m.text.startsWith("The order file \"bad.txt\" was not imported: " + reason + ".\r\n"), qPrintable(m.text));
    QVERIFY(m.text.contains("It has been moved to the folder "));
    QVERIFY(m.text.contains("Failed"));

    QCOMPARE(p.pending(), QStringList());
    QCOMPARE(p.failed(), QStringList{"bad.txt"});
    // Compared byte for byte, so the empty row shows that an empty file also lands in Failed
    // rather than vanishing.
    QCOMPARE(p.folder.readBytes(p.orders + "/Failed/bad.txt"), bytes);   // kept as it came
    // The bad file does not hold up the good one: one order stored, OrderNew raised and one sound
    // played for it.
    QCOMPARE(p.orderIds().size(), 1);
    QVERIFY(p.orderNewRaised());
    QCOMPARE(sound.played.size(), 1);

    // Reported once: the next tick has nothing more to say.
    messages.clear();
    p.tick();
    QVERIFY(messages.shown.empty());
}

void TestImportBadFiles::failedNameClashGetsUniqueName()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    // Failed already holds bad.txt and a file whose name differs from bad (2).txt only in letter
    // case.
    p.folder.writeBytes(p.orders + "/Failed/bad.txt", "earlier");
    p.folder.writeBytes(p.orders + "/Failed/BAD (2).txt", "earlier too");
    p.dropBytes("bad.txt", "x");
    p.tick();
    QCOMPARE(int(messages.shown.size()), 1);
    // The new copy skips bad.txt and also bad (2).txt, so taken names are matched without regard
    // to case and the counter reaches 3; the earlier files keep their contents.
    QCOMPARE(p.failed(), (QStringList{"BAD (2).txt", "bad (3).txt", "bad.txt"}));
    QCOMPARE(p.folder.readBytes(p.orders + "/Failed/bad.txt"), QByteArray("earlier"));
    QCOMPARE(p.folder.readBytes(p.orders + "/Failed/bad (3).txt"), QByteArray("x"));
}

void TestImportBadFiles::unusableEntriesGoToFailed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("failedName");   // as it lies in Failed
    QTest::addColumn<QString>("reason");

    // Links are refused whatever they point at: /dev/zero is no order file and link.txt points at
    // a valid order, yet both rows expect the same reason.
    QTest::newRow("symbolic link to /dev/zero") << "zero" << "zero.txt" << "it is not a regular file";
    QTest::newRow("symbolic link to an order file") << "link" << "link.txt" << "it is not a regular file";
    QTest::newRow("named pipe") << "fifo" << "pipe.txt" << "it is not a regular file";
    QTest::newRow("larger than 1 MB") << "big" << "big.txt" << "it is larger than 1048576 bytes";
    // In Failed the backslash becomes an underscore, giving a_b.txt.
    QTest::newRow("backslash in the name") << "backslash" << "a_b.txt" << "its name holds a \"\\\"";
    // The expected name is the raw name decoded as UTF-8, whose one bad byte becomes U+FFFD, then
    // turned into '_': caf_.txt.
    QTest::newRow("name not valid UTF-8") << "latin1" << QString::fromUtf8("caf\xef\xbf\xbd.txt").replace(QChar(0xfffd), '_')
                                          << "its name is not valid text";
}

void TestImportBadFiles::unusableEntriesGoToFailed()
{
    QFETCH(QString, kind);
    QFETCH(QString, failedName);
    QFETCH(QString, reason);

    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    const QString folder = p.folder.file(p.orders);
    // Raw byte path for ::open, since a name holding a byte that is not UTF-8 cannot be built
    // through QString; O_EXCL makes the open fail if the name already exists.
    const QByteArray raw = QFile::encodeName(folder) + "/";
    if (kind == "zero") {
        QVERIFY(QFile::link("/dev/zero", folder + "/zero.txt"));
    } else if (kind == "link") {
        p.folder.writeLines("elsewhere.txt", ExampleOrder);
        QVERIFY(QFile::link(p.folder.file("elsewhere.txt"), folder + "/link.txt"));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(folder + "/pipe.txt").constData(), 0600), 0);
    } else if (kind == "big") {
        QByteArray bytes = (orderLine("Burger", "1", "0", "1") + "\r\n").toLatin1();
        // One order line repeated one time more than fits in 1 MB: with a 40-byte line, 1048576 /
        // 40 = 26214, plus 1 is 26215 copies, 1048600 bytes, just over the limit.
        p.dropBytes("big.txt", bytes.repeated(1024 * 1024 / bytes.size() + 1));
    } else {
        const QByteArray name = kind == "backslash" ? QByteArray("a\\b.txt") : QByteArray("caf\xe9.txt");
        const int fd = ::open((raw + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        const QByteArray bytes = (ExampleOrder.join("\r\n") + "\r\n").toLatin1();
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    }
    p.drop("good.txt", ExampleOrder);
    p.tick();

    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY2(messages.shown[0].text.contains("\" was not imported: " + reason + ".\r\nIt has been moved to the folder "),
             qPrintable(messages.shown[0].text));
    // QDir::System and QDir::Hidden make links and pipes show in the listing, so the check sees
    // the moved entry itself and proves nothing else is in Failed.
    QCOMPARE(QDir(folder + "/Failed").entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList{failedName});
    QCOMPARE(p.pending(), QStringList());
    QCOMPARE(p.orderIds().size(), 1);   // the good file beside it
    if (kind == "link")
        QVERIFY(p.folder.exists("elsewhere.txt"));   // the link moved, not what it points at

    // Reported once, never retried.
    p.tick();
    // messages is not cleared here, so the count staying at 1 shows the second tick added nothing.
    QCOMPARE(int(messages.shown.size()), 1);
}

void TestImportBadFiles::oneMessagePerBadFile()
{
    PickingStation p;
    vx::MessageScript messages;
    SoundCounter sound;
    // 25 files that are no order (first line too short) and 25 orders whose every line lacks
    // fields (stored, with a problem on each line; the blank line is no line).
    for (int n = 0; n < 25; ++n) {
        // A first line of 4 fields, under the 12 a header needs, so each of these files fails
        // whole; the number is padded to two digits, short00 to short24.
        p.drop(QStringLiteral("short%1.txt").arg(n, 2, 10, QLatin1Char('0')), {"Burger,2,,0", "Chips,1,,0", "Tea,1,,0"});
        // The first line has exactly 12 fields, enough for a header; the four non-blank lines each
        // become an item, so 25 files give the 100 item rows checked below, and each file yields
        // one message for all its short lines.
        p.drop(QStringLiteral("lacking%1.txt").arg(n, 2, 10, QLatin1Char('0')),
               {"Burger,2,,0,12,C07,,1045,,,,77", "Chips,1", "Tea", "", "Pie,1,,0"});
    }
    p.tick();

    QCOMPARE(int(messages.shown.size()), 50);
    QSet<QString> named;
    for (const QString &text : messages.texts()) {
        // Takes the text between the first two quotes, which is the file name: "The order file
        // \"short00.txt\" ..." gives short00.txt.
        const qsizetype open = text.indexOf('"');
        named.insert(text.mid(open + 1, text.indexOf('"', open + 1) - open - 1));
    }
    QCOMPARE(named.size(), 50);   // each file once
    QCOMPARE(p.failed().size(), 25);
    QCOMPARE(p.orderIds().size(), 25);
    QCOMPARE(p.count("SELECT COUNT(*) FROM tblOrderItems"), 25 * 4);
    QCOMPARE(p.pending(), QStringList());

    p.tick();
    // A second tick repeats none of the 50 messages.
    QCOMPARE(int(messages.shown.size()), 50);
}

QTEST_MAIN(TestImportBadFiles)
#include "test_import_badfiles.moc"
