/*
 * Tests an INI document that parses text into sections and keys looked up without regard to case,
 * with blanks trimmed and one matched pair of quotes removed from values. Edits through setValue
 * and removeKey change only the lines they touch, and toText writes every line back with CR LF
 * endings. save and load go through disk in a single-byte code page, and load finds the file
 * whatever case its name is given in. Missing files and missing folders make load report failure
 * and save refuse.
 */
#include "vx/inifile.h"

#include <vx/filecheck.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vx;

using vx::test::fileBytes;

namespace {

// Each line covers one parsing case: a comment, a key before any section, padded key and value,
// quoted values, a line with no '=', a key whose value itself holds '=', two keys that differ only
// in case, and a section name with blanks inside its brackets.
const char *const kDocument =
    "; station settings\n"
    "top=before any section\n"
    "[Settings]\n"
    "  Port = 8080  \n"
    "Name=\"  quoted  \"\n"
    "Single='x'\n"
    "Half=\"abc\n"
    "Inner=a \"b\" c\n"
    "Empty=\n"
    "Blank =   \n"
    ";Commented=1\n"
    "not a key line\n"
    "Equals=a=b\n"
    "Dup=first\n"
    "DUP=second\n"
    "\n"
    "[ Printer_Setup ]\n"
    "KDSPATH=D:\\POS\n";

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void value_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blanks trimmed") << "Settings" << "Port" << true << "8080";
        QTest::newRow("names ignore case") << "SETTINGS" << "port" << true << "8080";
        QTest::newRow("double quotes removed") << "settings" << "name" << true << "  quoted  ";
        QTest::newRow("single quotes removed") << "settings" << "single" << true << "x";
        // One opening quote without a matching closing one is kept as part of the value.
        QTest::newRow("unmatched quote kept") << "settings" << "half" << true << "\"abc";
        QTest::newRow("inner quotes kept") << "settings" << "inner" << true << "a \"b\" c";
        QTest::newRow("empty value is present") << "settings" << "empty" << true << "";
        QTest::newRow("blank value is present") << "settings" << "blank" << true << "";
        QTest::newRow("first '=' splits") << "settings" << "equals" << true << "a=b";
        // Keys compare without regard to case, so "Dup" and "DUP" are the same key and the first
        // line wins.
        QTest::newRow("first of a doubled key") << "settings" << "dup" << true << "first";
        QTest::newRow("comment is no key") << "settings" << "Commented" << false << "";
        QTest::newRow("comment text is no key") << "settings" << ";Commented" << false << "";
        QTest::newRow("blanks around section name") << "printer_setup" << "kdspath" << true
                                                    << "D:\\POS";
        QTest::newRow("key of another section") << "settings" << "kdspath" << false << "";
        // A key above the first section header belongs to no section, so it is not found under
        // Settings.
        QTest::newRow("line before any section") << "settings" << "top" << false << "";
        QTest::newRow("missing section") << "Other" << "Port" << false << "";
    }

    void value()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(bool, present);
        QFETCH(QString, expected);
        const auto doc = IniDocument::parse(kDocument);
        const auto v = doc.value(section, key);
        QCOMPARE(v.has_value(), present);
        if (present) {
            QCOMPARE(*v, expected);
            // A present but empty value is an empty, non-null QString, so callers can tell it
            // apart from a missing key.
            QVERIFY(!v->isNull());
        }
    }

    void sectionsAndKeys()
    {
        const auto doc = IniDocument::parse(kDocument);
        QCOMPARE(doc.sections(), QStringList({"Settings", "Printer_Setup"}));
        // Keys come in file order, spelled as written; the second "DUP" is left out, and so are
        // the comment line and the line without '='.
        QCOMPARE(doc.keys("SETTINGS"), QStringList({"Port", "Name", "Single", "Half", "Inner",
                                                    "Empty", "Blank", "Equals", "Dup"}));
        QCOMPARE(doc.keys("missing"), QStringList());
    }

    void writesKeepOtherLines()
    {
        auto doc = IniDocument::parse(kDocument);
        doc.setValue("settings", "PORT", "9090");          // existing key, its own spelling kept
        doc.setValue("SETTINGS", "NewKey", "new value");   // after the section's last line
        doc.setValue("Comms", "Store", "Main");            // new section at the end
        QVERIFY(doc.removeKey("settings", "single"));
        QVERIFY(!doc.removeKey("settings", "single"));
        QVERIFY(!doc.removeKey("nowhere", "x"));
        // Only the edited line is rebuilt: the padded "  Port = 8080  " becomes "Port=9090", while
        // the padded "Blank =   " stays as it was. The new key goes before the section's trailing
        // blank line.
        const QString expected =
            "; station settings\r\n"
            "top=before any section\r\n"
            "[Settings]\r\n"
            "Port=9090\r\n"
            "Name=\"  quoted  \"\r\n"
            "Half=\"abc\r\n"
            "Inner=a \"b\" c\r\n"
            "Empty=\r\n"
            "Blank =   \r\n"
            ";Commented=1\r\n"
            "not a key line\r\n"
            "Equals=a=b\r\n"
            "Dup=first\r\n"
            "DUP=second\r\n"
            "NewKey=new value\r\n"
            "\r\n"
            "[ Printer_Setup ]\r\n"
            "KDSPATH=D:\\POS\r\n"
            "[Comms]\r\n"
            "Store=Main\r\n";
        QCOMPARE(doc.toText(), expected);
        QCOMPARE(doc.value("comms", "store").value_or("?"), QString("Main"));
    }

    void setEmptyValueStaysPresent()
    {
        IniDocument doc;
        doc.setValue("S", "K", "");
        QCOMPARE(doc.value("s", "k").value_or("?"), QString(""));
        // An empty value is still written as "K=", so it reads back as present.
        QCOMPARE(doc.toText(), QString("[S]\r\nK=\r\n"));
    }

    void saveAndLoad()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("KDS.INI");
        auto doc = IniDocument::parse("[SETTINGS]\nLOCATION=2\n");
        doc.setValue("SETTINGS", "Title", u"Cuisine — Café"_qs);
        QVERIFY(doc.save(path));
        // The em dash and é are each saved as one byte, 0x97 and 0xE9.
        QCOMPARE(fileBytes(path), QByteArray("[SETTINGS]\r\nLOCATION=2\r\nTitle=Cuisine \x97 Caf\xE9\r\n"));

        bool ok = false;
        // The file was saved as KDS.INI and is opened here as kds.ini.
        const auto loaded = IniDocument::load(dir.filePath("kds.ini"), &ok);   // case ignored
        QVERIFY(ok);
        QCOMPARE(loaded.value("settings", "title").value_or("?"), u"Cuisine — Café"_qs);
        // Loading the saved bytes gives back exactly the text that was saved.
        QCOMPARE(loaded.toText(), doc.toText());
    }

    void missingFilesAndFolders()
    {
        QTemporaryDir dir;
        // ok starts true so the test proves load sets it to false.
        bool ok = true;
        const auto doc = IniDocument::load(dir.filePath("none.ini"), &ok);
        QVERIFY(!ok);
        QCOMPARE(doc.sections(), QStringList());
        QVERIFY(!doc.value("a", "b"));
        // save does not create the missing folder, and fails instead of writing.
        QVERIFY(!IniDocument::parse("[a]\nb=1\n").save(dir.filePath("NoFolder/x.ini")));
        QVERIFY(!QFileInfo::exists(dir.filePath("NoFolder")));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"
