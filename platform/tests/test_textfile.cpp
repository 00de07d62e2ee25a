/*
 * Tests the vx text-file helpers. decode1252 and encode1252 map bytes to Windows-1252 characters
 * and back, and splitLines breaks text at CR, LF or CR LF. The read and write functions resolve
 * paths, given with either kind of slash and in any letter case, against the folder named by
 * VELTRIX_APP_DIR. Written lines are encoded in the code page and each ends in CR LF. initTestCase
 * must run first so that every file lands in the temporary folder.
 */
#include "vx/textfile.h"

#include <vx/filecheck.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vx;

using vx::test::fileBytes;

namespace {
} // namespace

class TestTextFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Every relative path below resolves under this folder, so it is set before any text::
        // call.
        qputenv("VELTRIX_APP_DIR", m_dir.path().toUtf8());
    }

    // Each of the 256 byte values must decode to exactly one character and encode back to the same
    // byte.
    void everyByteRoundTrips()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = text::decode1252(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(text::encode1252(text), all);
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("Table 5") << QString("Table 5");
        QTest::newRow("euro") << QByteArray("\x80") << QString(QChar(0x20AC));
        QTest::newRow("quotes") << QByteArray("\x93x\x94") << u"\u201Cx\u201D"_qs;
        QTest::newRow("dashes") << QByteArray("\x96\x97") << u"\u2013\u2014"_qs;
        QTest::newRow("Y diaeresis") << QByteArray("\x9F") << QString(QChar(0x0178));
        // Bytes the code page leaves without a character decode to the control code of the same
        // value, which keeps the round trip exact.
        QTest::newRow("undefined bytes") << QByteArray("\x81\x8D\x8F\x90\x9D")
                                         << u"\u0081\u008D\u008F\u0090\u009D"_qs;
        QTest::newRow("latin-1 range") << QByteArray("Cr\xE8me br\xFBl\xE9\x65 \xA3")
                                       << u"Crème brûlée £"_qs;
    }

    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(text::decode1252(bytes), text);
        // Each row is checked in both directions: bytes to text, then text back to the same bytes.
        QCOMPARE(text::encode1252(text), bytes);
    }

    void encodeOutsideCodePage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // A character outside the code page becomes one '?'. The emoji row shows that a surrogate
        // pair gives one '?', not two.
        QTest::newRow("cjk") << u"a中b"_qs << QByteArray("a?b");
        QTest::newRow("check mark") << u"\u2713"_qs << QByteArray("?");
        QTest::newRow("emoji is one character") << u"x😀y"_qs << QByteArray("x?y");
        // The code page gives these byte values to other characters, so the control codes
        // themselves have no byte and become '?'.
        QTest::newRow("C1 control the code page uses") << u"\u0080\u0095"_qs
                                                       << QByteArray("??");
    }

    void encodeOutsideCodePage()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(text::encode1252(text), bytes);
    }

    void splitLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // A final line end adds no empty line, and empty text gives no lines. In "a\r\r\nb" the CR
        // ends "a" and the CR LF ends an empty line, giving three lines.
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("one line, no end") << "a" << QStringList{"a"};
        QTest::newRow("final CR LF adds nothing") << "a\r\n" << QStringList{"a"};
        QTest::newRow("mixed ends") << "a\rb\nc\r\nd" << QStringList{"a", "b", "c", "d"};
        QTest::newRow("blank lines kept") << "a\n\nb\n\n" << QStringList{"a", "", "b", ""};
        QTest::newRow("lone line end") << "\r\n" << QStringList{""};
        QTest::newRow("CR then CR LF") << "a\r\r\nb" << QStringList{"a", "", "b"};
    }

    void splitLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(text::splitLines(text), lines);
    }

    void writeLinesThenRead()
    {
        // The folder is created as "PosData" but written to as "\\posdata", so the file must land
        // in the existing folder whatever the case.
        QVERIFY(QDir(m_dir.path()).mkpath("PosData"));
        const QStringList lines{u"Crème brûlée €5"_qs, "", "last"};
        QVERIFY(text::writeLines("\\posdata\\Menu.txt", lines));
        // The file is in the code page, with € as one byte, and has CR LF after every line
        // including the last.
        QCOMPARE(fileBytes(m_dir.filePath("PosData/Menu.txt")),
                 QByteArray("Cr\xE8me br\xFBl\xE9\x65 \x80\x35\r\n\r\nlast\r\n"));
        // The file is read back under other letter cases and slashes. value_or supplies a value
        // that cannot match, so a failed read fails the comparison.
        QCOMPARE(text::readLines("\\POSDATA\\menu.TXT").value_or(QStringList{"?"}), lines);
        QCOMPARE(text::readFirstLine("posdata/menu.txt").value_or("?"), lines.first());
        // readAll returns the raw text, line ends included.
        QCOMPARE(text::readAll("posdata/menu.txt").value_or("?"), lines.join("\r\n") + "\r\n");
        // Replacing leaves no temporary file behind.
        QVERIFY(text::writeLines("\\posdata\\Menu.txt", {"new"}));
        QCOMPARE(fileBytes(m_dir.filePath("PosData/Menu.txt")), QByteArray("new\r\n"));
        // QDir::Hidden is included so that a hidden temporary file left by the replace would show
        // up in the list.
        QCOMPARE(QDir(m_dir.filePath("PosData")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"Menu.txt"});
    }

    void writeTextKeepsLineEnds()
    {
        // writeText writes the string as it is: it does not turn LF or CR into CR LF.
        QVERIFY(text::writeText("raw.txt", "a\nb\rc"));
        QCOMPARE(fileBytes(m_dir.filePath("raw.txt")), QByteArray("a\nb\rc"));
    }

    void unreadableAndUnwritable()
    {
        // A file that does not exist gives an empty optional, and so does a folder read as a file.
        QVERIFY(!text::readAll("nothing.txt"));
        QVERIFY(!text::readLines("nothing.txt"));
        QVERIFY(!text::readFirstLine("nothing.txt"));
        QVERIFY(QDir(m_dir.path()).mkpath("AFolder"));
        QVERIFY(!text::readAll("afolder"));
        // None of the writers creates a missing folder, as the check on the folder shows.
        QVERIFY(!text::writeLines("NoFolder\\x.txt", {"x"}));
        QVERIFY(!text::appendLine("NoFolder\\x.txt", "x"));
        QVERIFY(!text::createEmpty("NoFolder\\x.txt"));
        QVERIFY(!QFileInfo::exists(m_dir.filePath("NoFolder")));
    }

    void emptyFileReadsAsNoLines()
    {
        QVERIFY(text::writeText("empty.txt", "x"));
        // Because names match whatever their case, this empties "empty.txt" instead of making a
        // second file, which the check on "EMPTY.TXT" confirms.
        QVERIFY(text::createEmpty("EMPTY.TXT"));   // replaces the file of that name
        QCOMPARE(fileBytes(m_dir.filePath("empty.txt")), QByteArray());
        QCOMPARE(text::readLines("empty.txt").value_or(QStringList{"?"}), QStringList());
        QCOMPARE(text::readFirstLine("empty.txt").value_or("?"), QString());
        QVERIFY(!QFileInfo::exists(m_dir.filePath("EMPTY.TXT")));
    }

    void appendLineCreatesThenAppends()
    {
        // The first call creates the file. The second, under another case, appends to the same
        // file, with each line ending in CR LF.
        QVERIFY(text::appendLine("Journal.txt", u"first €"_qs));
        QVERIFY(text::appendLine("journal.TXT", "second"));
        QCOMPARE(fileBytes(m_dir.filePath("Journal.txt")), QByteArray("first \x80\r\nsecond\r\n"));
        QCOMPARE(text::readLines("journal.txt").value_or(QStringList{"?"}),
                 QStringList({u"first €"_qs, "second"}));
    }
};

QTEST_GUILESS_MAIN(TestTextFile)
#include "test_textfile.moc"
