/*
 * Checks the INI reader and writer against files built in a throwaway program folder. The read
 * cases share one KDS.INI and use Qt's data-driven rows: each row gives a section, a key and a
 * default, and the text ReadINI must return. The write tests read the file back in one of two
 * ways. Raw bytes show that untouched lines and CRLF endings survive, and ReadINI shows the new
 * value. The last two tests use POSIX calls to build a symbolic link, a FIFO and a folder, and
 * check that reads and writes follow a link to a regular file and leave anything else in place.
 */
#include <QtTest>
#include <sys/stat.h>
#include <vx/ini.h>
#include <vx/testfolder.h>
#include <vx/textfile.h>

using namespace vx;

class TestIni : public QObject {
    Q_OBJECT
private slots:
    void readCases_data();
    void readCases();
    void numericDefault();
    void longValueIsCut();
    void writeKeepsOtherLines();
    void writeToMissingFolderFails();
    void writeCreatesFileAndSection();
    void linkedFileIsFollowed();
    void notAFileIsNeverWrittenOver();
};

void TestIni::readCases_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("def");
    QTest::addColumn<QString>("expected");
    QTest::newRow("present") << "SETTINGS" << "LOCATION" << "1" << "2";
    QTest::newRow("case of names ignored") << "settings" << "location" << "1" << "2";
    QTest::newRow("missing key gives default") << "SETTINGS" << "PICKING_AREA" << "PICKING" << "PICKING";
    QTest::newRow("missing section gives default") << "OTHER" << "LOCATION" << "9" << "9";
    QTest::newRow("empty value is not the default") << "SETTINGS" << "EMPTY" << "X" << "";
    // The written line "  PADDED =  a b  " shows that blanks around both the key and the value are
    // dropped, while the inner blank stays.
    QTest::newRow("blanks around value trimmed") << "SETTINGS" << "PADDED" << "" << "a b";
    QTest::newRow("no default gives empty") << "SETTINGS" << "NOPE" << "" << "";
    QTest::newRow("windows-1252 text") << "PRINTER_SETUP" << "NAME" << "" << QString::fromUtf8("Caf\u00e9 \u20ac");
}

void TestIni::readCases()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, def);
    QFETCH(QString, expected);
    test::ProgramFolder folder;
    folder.writeLines("KDS.INI", {"; comment", "[SETTINGS]", "LOCATION=2", "EMPTY=",
                                  "  PADDED =  a b  ", "[PRINTER_SETUP]",
                                  QString::fromUtf8("NAME=Caf\u00e9 \u20ac")});
    QCOMPARE(ReadINI(folder.file("KDS.INI"), section, key, def), expected);
}

void TestIni::numericDefault()
{
    test::ProgramFolder folder;
    // An integer default comes back as its decimal text. A call with no default gives an empty
    // string, even when the file does not exist at all.
    QCOMPARE(ReadINI(folder.file("missing.ini"), "SETTINGS", "DISPLAY_TYPE", 0), QString("0"));
    QCOMPARE(ReadINI(folder.file("missing.ini"), "SETTINGS", "DISPLAY_TYPE"), QString());
    QCOMPARE(ReadINI(folder.file("missing.ini"), "SETTINGS", "AREA", "PICKING"), QString("PICKING"));
}

void TestIni::longValueIsCut()
{
    test::ProgramFolder folder;
    const QString longValue(1500, QLatin1Char('v'));
    folder.writeLines("a.ini", {"[S]", "K=" + longValue});
    // 1500 characters are written but only the first 1023 come back, so ReadINI caps a value at
    // that length.
    QCOMPARE(ReadINI(folder.file("a.ini"), "S", "K"), longValue.left(1023));
}

void TestIni::writeKeepsOtherLines()
{
    test::ProgramFolder folder;
    folder.writeLines("ROOMLINK.ini", {"; hotel link", "[settings]", "IP=10.0.0.1", "Other=keep",
                                       "[more]", "x=1"});
    // SETTINGS and ip still find the lower-case [settings] and IP=, so the existing line is
    // replaced rather than a second section being added. Port is new and goes into that same
    // section.
    QVERIFY(WriteINI(folder.file("ROOMLINK.ini"), "SETTINGS", "ip", "127.0.0.1"));
    QVERIFY(WriteINI(folder.file("ROOMLINK.ini"), "settings", "Port", "5000"));
    const QByteArray bytes = folder.readBytes("ROOMLINK.ini");
    // The file is checked as raw bytes: after the rewrite each line ends in CRLF, and the comment
    // and the other section are kept.
    QVERIFY(bytes.contains("; hotel link\r\n"));
    QVERIFY(bytes.contains("Other=keep\r\n"));
    QVERIFY(bytes.contains("[more]\r\nx=1\r\n"));
    // The old value must be gone, not left behind as a second IP line.
    QVERIFY(!bytes.contains("10.0.0.1"));
    QCOMPARE(ReadINI(folder.file("ROOMLINK.ini"), "settings", "IP"), QString("127.0.0.1"));
    QCOMPARE(ReadINI(folder.file("ROOMLINK.ini"), "settings", "Port"), QString("5000"));
    QCOMPARE(ReadINI(folder.file("ROOMLINK.ini"), "more", "x"), QString("1"));
}

void TestIni::writeToMissingFolderFails()
{
    test::ProgramFolder folder;
    // The write does not create the folder it needs: it fails, and nofolder stays absent.
    QVERIFY(!WriteINI(folder.file("nofolder/ROOMLINK.ini"), "settings", "IP", "1"));
    QVERIFY(!folder.exists("nofolder"));
}

void TestIni::writeCreatesFileAndSection()
{
    test::ProgramFolder folder;
    // A missing file is created together with its section, and the value is found again with
    // different case in the names.
    QVERIFY(WriteINI(folder.file("new.ini"), "settings", "IP", "1.2.3.4"));
    QCOMPARE(ReadINI(folder.file("new.ini"), "SETTINGS", "ip"), QString("1.2.3.4"));
}

// An INI file linked to a shared one: read through the link, written to the shared file in
// its own folder, the link and the shared file's mode kept.
void TestIni::linkedFileIsFollowed()
{
    test::ProgramFolder folder;
    folder.writeLines("shared/Posconfig.ini", {"[KDS]", "KDSPATH=/srv/kitchen"});
    // Owner read/write plus group read is mode 0640, which the stat check below expects to survive
    // the write.
    QVERIFY(QFile::setPermissions(folder.file("shared/Posconfig.ini"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(QDir().mkpath(folder.file("Posdata")));
    QVERIFY(QFile::link("../shared/Posconfig.ini", folder.file("Posdata/Posconfig.ini")));
    QCOMPARE(ReadINI(folder.file("Posdata/Posconfig.ini"), "KDS", "KDSPATH"), QString("/srv/kitchen"));

    QVERIFY(WriteINI(folder.file("Posdata/Posconfig.ini"), "KDS", "KDSPATH", "/srv/other"));
    QVERIFY(QFileInfo(folder.file("Posdata/Posconfig.ini")).isSymLink());
    QCOMPARE(ReadINI(folder.file("shared/Posconfig.ini"), "KDS", "KDSPATH"), QString("/srv/other"));
    struct stat st{};
    QCOMPARE(::stat(QFile::encodeName(folder.file("shared/Posconfig.ini")).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, 0640u);
    // No extra entry, hidden or not, may be left beside the shared file after the write.
    QCOMPARE(QDir(folder.file("shared")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Posconfig.ini"});
}

// A FIFO or folder of the INI file's name gives the default without blocking, and a write
// fails without replacing it.
void TestIni::notAFileIsNeverWrittenOver()
{
    test::ProgramFolder folder;
    // Three things that are not files share the same checks: the FIFO itself, linked.ini as a
    // symbolic link to it, and folder.ini as a directory.
    QVERIFY(::mkfifo(QFile::encodeName(folder.file("KDS.INI")).constData(), 0644) == 0);
    QVERIFY(QFile::link("KDS.INI", folder.file("linked.ini")));
    QVERIFY(QDir().mkpath(folder.file("folder.ini")));
    for (const char *name : {"KDS.INI", "linked.ini", "folder.ini"}) {
        QCOMPARE(ReadINI(folder.file(name), "SETTINGS", "LOCATION", "1"), QString("1"));
        QVERIFY(!WriteINI(folder.file(name), "SETTINGS", "LOCATION", "2"));
    }
    struct stat st{};
    QVERIFY(::stat(QFile::encodeName(folder.file("KDS.INI")).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    QVERIFY(QFileInfo(folder.file("linked.ini")).isSymLink());
    QVERIFY(QFileInfo(folder.file("folder.ini")).isDir());
}

QTEST_GUILESS_MAIN(TestIni)
#include "test_ini.moc"
