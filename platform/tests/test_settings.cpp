/*
 * Tests SettingsStore, a store of values under a pair of section names and a key, kept in an INI
 * file, along with the GetSetting and SaveSetting wrappers and SettingsStore::defaultPath. Most
 * tests use their own file in the temporary folder held by the test object. The cross-process
 * tests call startChild, which runs this same executable with three environment variables set. In
 * that copy, initTestCase sees the variables, writes its values and skips. The parent then calls
 * finishChild before it reads the results. Names are matched without regard to case, and each test
 * checks the exact file contents or values it reads back.
 */
#include "vx/settings.h"

#include <vx/filecheck.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace vx;

// The test starts copies of itself as other programs sharing the store. Such a copy has
// VX_SETTINGS_CHILD_STORE set: it saves VX_SETTINGS_CHILD_COUNT values under
// VELTRIX\CHILD, keys "<prefix><n>" with value "<prefix> value <n>", then skips every test.
using vx::test::fileBytes;

namespace {

// Names of the variables that startChild sets and that initTestCase in the copy reads back.
constexpr const char *kChildStore = "VX_SETTINGS_CHILD_STORE";
constexpr const char *kChildPrefix = "VX_SETTINGS_CHILD_PREFIX";
constexpr const char *kChildCount = "VX_SETTINGS_CHILD_COUNT";

QString childKey(const QString &prefix, int n) { return prefix + QString::number(n); }
QString childValue(const QString &prefix, int n)
{
    return prefix + " value " + QString::number(n) + "\nsecond line \\ end";
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The QProcess has the test object as its parent, so it is freed with it. It inherits the
    // whole environment plus the three child variables. Merged channels let finishChild show both
    // output streams if the copy fails. The call returns as soon as the process starts, so the
    // caller must pass it to finishChild before reading the store.
    QProcess *startChild(const QString &store, const QString &prefix, int count)
    {
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildStore, store);
        env.insert(kChildPrefix, prefix);
        env.insert(kChildCount, QString::number(count));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(), {"-silent"});
        return p;
    }

    static void finishChild(QProcess *p)
    {
        // Waits up to 120000 ms. On a crash or a nonzero exit, the failure message is everything
        // the copy printed.
        QVERIFY2(p->waitForFinished(120000), "the second process did not end");
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                 p->readAll().constData());
    }

private slots:
    void initTestCase()
    {
        // An empty value means this is the parent run. In a copy, an unset or unreadable count
        // gives 0, so nothing is saved.
        const QString childStore = qEnvironmentVariable(kChildStore);
        if (!childStore.isEmpty()) {
            SettingsStore store(childStore);
            const QString prefix = qEnvironmentVariable(kChildPrefix);
            const int count = qEnvironmentVariableIntValue(kChildCount);
            for (int n = 0; n < count; ++n)
                QVERIFY(store.save("VELTRIX", "CHILD", childKey(prefix, n), childValue(prefix, n)));
            // Skipping in initTestCase skips every test, so the copy exits with code 0 only if all
            // its saves succeeded.
            QSKIP("second process: values saved");
        }
        QVERIFY(m_dir.isValid());
    }

    // Checks the order of precedence. VELTRIX_SETTINGS is used as given, then XDG_CONFIG_HOME plus
    // "/VELTRIX/settings.ini", then the home folder's ".config". Both variables are put back at
    // the end.
    void defaultPathFollowsEnvironment()
    {
        const QByteArray oldSettings = qgetenv("VELTRIX_SETTINGS");
        const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("VELTRIX_SETTINGS", "/somewhere/store.ini");
        QCOMPARE(SettingsStore::defaultPath(), QString("/somewhere/store.ini"));
        qunsetenv("VELTRIX_SETTINGS");
        qputenv("XDG_CONFIG_HOME", "/xdg");
        QCOMPARE(SettingsStore::defaultPath(), QString("/xdg/VELTRIX/settings.ini"));
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(SettingsStore::defaultPath(), QDir::homePath() + "/.config/VELTRIX/settings.ini");
        qputenv("VELTRIX_SETTINGS", oldSettings);
        qputenv("XDG_CONFIG_HOME", oldXdg);
    }

    // Each row holds text that an INI writer could garble: blanks at the ends, quotes,
    // backslashes, bare CR and LF, section syntax, and characters outside one-byte code pages.
    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "GETQUOTE";
        QTest::newRow("empty") << "";
        QTest::newRow("blanks at both ends") << "  padded  ";
        QTest::newRow("tab only") << "\t";
        QTest::newRow("double-quoted") << "\"quoted\"";
        QTest::newRow("single-quoted") << "'quoted'";
        QTest::newRow("one quote") << "\"";
        QTest::newRow("Windows path") << "D:\\POS\\Posdata\\";
        QTest::newRow("escape-like text") << "\\n is not a line break, \\\\ neither";
        QTest::newRow("line breaks") << "one\r\ntwo\nthree\rfour\n";
        QTest::newRow("INI syntax") << "[VELTRIX\\COMMS]\r\nkey=value ;x";
        QTest::newRow("beyond Windows-1252") << u"Café € 中文 😀"_qs;
    }

    // "After" is written after "Value" and must still read back as "next". A value that spilled
    // onto the following lines would break it. All rows share one file, so each row overwrites
    // "Value". The separate reader object shows the value came from the file.
    void valuesRoundTrip()
    {
        QFETCH(QString, value);
        const QString path = m_dir.filePath("roundtrip.ini");
        SettingsStore writer(path);
        QVERIFY(writer.save("VELTRIX", "TEST", "Value", value));
        QVERIFY(writer.save("VELTRIX", "TEST", "After", "next"));
        const SettingsStore reader(path);
        QCOMPARE(reader.get("VELTRIX", "TEST", "Value", "<missing>"), value);
        QCOMPARE(reader.get("VELTRIX", "TEST", "After"), QString("next"));
    }

    // Pins the exact bytes. Sections appear in first-write order and lines end in CRLF. A save
    // with other letter case updates the existing entry and keeps its first spelling. A value with
    // a backslash, a line break or edge blanks is written in double quotes with \\, \r and \n
    // escapes.
    void fileLayout()
    {
        const QString path = m_dir.filePath("layout.ini");
        SettingsStore store(path);
        QVERIFY(store.save("VELTRIX", "COMMS", "STORENAME", "Main Street"));
        QVERIFY(store.save("WEB", "COMMS", "LISTQUOTE", "ALL"));
        QVERIFY(store.save("veltrix", "comms", "storename", "Harbour"));   // same name
        QVERIFY(store.save("VELTRIX", "COMMS", "Note", "a\\b\r\n c "));
        QCOMPARE(fileBytes(path), QByteArray("[VELTRIX\\COMMS]\r\n"
                                             "STORENAME=Harbour\r\n"
                                             "Note=\"a\\\\b\\r\\n c \"\r\n"
                                             "[WEB\\COMMS]\r\n"
                                             "LISTQUOTE=ALL\r\n"));
        // No ".lock" file is left beside the store once the saves return.
        QVERIFY(!QFileInfo::exists(path + ".lock"));
    }

    void missingAndEmpty()
    {
        const QString path = m_dir.filePath("missing.ini");
        const SettingsStore store(path);
        QCOMPARE(store.get("VELTRIX", "COMMS", "STORENAME", "dflt"), QString("dflt"));
        QVERIFY(!QFileInfo::exists(path));   // reading creates nothing
        // The temporary store saves the value, and the earlier store object sees it at once. An
        // empty value reads back as "" rather than as the default.
        SettingsStore(path).save("VELTRIX", "COMMS", "STORENAME", "");
        QCOMPARE(store.get("VELTRIX", "COMMS", "STORENAME", "dflt"), QString(""));
        QCOMPARE(store.get("VELTRIX", "COMMS", "OTHER", "dflt"), QString("dflt"));
        QCOMPARE(store.get("VELTRIX", "OTHER", "STORENAME", "dflt"), QString("dflt"));
    }

    // The file is written by hand after the store object exists. The LF-only endings, mixed case,
    // blanks around "=" and the trailing blank must all be accepted.
    void readsSeeTheFileAsItIsNow()
    {
        const QString path = m_dir.filePath("handmade.ini");
        const SettingsStore store(path);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Web\\Comms]\nListQuote = ALL \nPath=D:\\POS\n");
        }
        QCOMPARE(store.get("WEB", "COMMS", "LISTQUOTE"), QString("ALL"));
        QCOMPARE(store.get("WEB", "COMMS", "PATH"), QString("D:\\POS"));   // lone "\" kept
        {
            QFile f(path);
            // The file is rewritten under the same store object, and the next read must show the
            // new value.
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("[WEB\\COMMS]\r\nLISTQUOTE=NONE\r\n");
        }
        QCOMPARE(store.get("WEB", "COMMS", "LISTQUOTE"), QString("NONE"));
    }

    void writeCreatesFolders()
    {
        // None of the parent folders exist yet; save must create them.
        const QString path = m_dir.filePath("deep/er/VELTRIX/settings.ini");
        QVERIFY(SettingsStore(path).save("A", "B", "C", "d"));
        QCOMPARE(SettingsStore(path).get("a", "b", "c"), QString("d"));
    }

    void removeKeepsTheRest()
    {
        const QString path = m_dir.filePath("remove.ini");
        SettingsStore store(path);
        QVERIFY(store.save("VELTRIX", "COMMS", "A", "1"));
        QVERIFY(store.save("VELTRIX", "COMMS", "B", "2"));
        // Removing matches names without regard to case. The call returns true when the key is
        // absent too.
        QVERIFY(store.remove("veltrix", "COMMS", "a"));
        QVERIFY(store.remove("veltrix", "COMMS", "a"));   // already gone: still fine
        QCOMPARE(store.get("VELTRIX", "COMMS", "A", "gone"), QString("gone"));
        QCOMPARE(store.get("VELTRIX", "COMMS", "B"), QString("2"));
    }

    void storePathThatIsAFolder()
    {
        // Nothing can be written there; saving says so and reading gives the default.
        const QString path = m_dir.filePath("folder.ini");
        // A folder stands where the file should be.
        QVERIFY(QDir().mkpath(path));
        SettingsStore store(path);
        QVERIFY(!store.save("A", "B", "C", "d"));
        QCOMPARE(store.get("A", "B", "C", "dflt"), QString("dflt"));
        // The failed save leaves the folder in place.
        QVERIFY(QFileInfo(path).isDir());
    }

    // A store linked to a shared file: read through the link, written to the shared file,
    // the link and the file's mode kept.
    void linkedStore()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("shared")));
        const QString shared = dir.filePath("shared/settings.ini");
        QVERIFY(SettingsStore(shared).save("VELTRIX", "WEB", "COMMS", "FIRST"));
        // Mode 0640 is set here, so the final check shows that save kept the file's mode.
        QVERIFY(QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        // The link target is relative and resolves against the link's own folder.
        QVERIFY(QFile::link("shared/settings.ini", dir.filePath("settings.ini")));
        SettingsStore store(dir.filePath("settings.ini"));
        QCOMPARE(store.get("veltrix", "web", "comms"), QString("FIRST"));
        QVERIFY(store.save("VELTRIX", "WEB", "COMMS", "WRITETOCLOUD"));
        // After saving, the path is still a link and has not been replaced by a regular file.
        QVERIFY(QFileInfo(dir.filePath("settings.ini")).isSymLink());
        QCOMPARE(SettingsStore(shared).get("VELTRIX", "WEB", "COMMS"), QString("WRITETOCLOUD"));
        struct stat st{};
        QCOMPARE(::stat(QFile::encodeName(shared).constData(), &st), 0);
        // Masking with 07777 keeps only the permission bits and drops the file-type bits.
        QCOMPARE(st.st_mode & 07777, 0640u);
    }

    // The wrappers use defaultPath, which VELTRIX_SETTINGS points at this test's file.
    void defaultStoreFunctions()
    {
        const QByteArray old = qgetenv("VELTRIX_SETTINGS");
        const QString path = m_dir.filePath("default.ini");
        qputenv("VELTRIX_SETTINGS", path.toUtf8());
        QVERIFY(SaveSetting("WEB", "COMMS", "COMMS", "GETPURCH"));
        QCOMPARE(GetSetting("web", "comms", "comms"), QString("GETPURCH"));
        QCOMPARE(SettingsStore(path).get("WEB", "COMMS", "COMMS"), QString("GETPURCH"));
        QCOMPARE(GetSetting("web", "comms", "none", "x"), QString("x"));
        qputenv("VELTRIX_SETTINGS", old);
    }

    void anotherProgramsWriteIsSeen()
    {
        const QString path = m_dir.filePath("shared.ini");
        SettingsStore store(path);
        QVERIFY(store.save("VELTRIX", "CHILD", "Mine", "kept"));
        // The copy saves "Other0" into the file where "Mine" already exists. Afterwards both keys
        // must be there, so the copy merged its write into the file rather than replacing it.
        QProcess *child = startChild(path, "Other", 1);
        finishChild(child);
        QCOMPARE(store.get("veltrix", "child", "other0"), childValue("Other", 0));
        QCOMPARE(store.get("VELTRIX", "CHILD", "Mine"), QString("kept"));
    }

    // Two copies and this process each save 25 keys into one file at the same time. All 75 must
    // survive, so each save's read-modify-write cannot drop another writer's keys. The copies are
    // started before this process writes, so that the writes overlap.
    void concurrentWritersLoseNothing()
    {
        const QString path = m_dir.filePath("concurrent.ini");
        constexpr int perWriter = 25;
        QProcess *a = startChild(path, "A", perWriter);
        QProcess *b = startChild(path, "B", perWriter);
        SettingsStore store(path);
        for (int n = 0; n < perWriter; ++n)
            QVERIFY(store.save("VELTRIX", "CHILD", childKey("Main", n), childValue("Main", n)));
        finishChild(a);
        finishChild(b);
        for (const QString prefix : {"A", "B", "Main"}) {
            for (int n = 0; n < perWriter; ++n)
                QCOMPARE(store.get("VELTRIX", "CHILD", childKey(prefix, n)), childValue(prefix, n));
        }
    }
};

// The non-GUI main creates a QCoreApplication, which applicationFilePath in startChild needs.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
