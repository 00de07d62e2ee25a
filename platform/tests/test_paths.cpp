/*
 * Checks the vx::paths helpers, which map Windows-style paths such as "\Posdata\sales.mdb" onto a
 * program folder and match each part case-insensitively against what is on disk. initTestCase
 * builds a small tree in a temporary folder and points VELTRIX_APP_DIR at it, so every later slot
 * resolves against that tree. Slots that change the variable or the working folder put them back
 * before they return.
 */
#include "vx/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vx;

class TestPaths : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;

    void touch(const QString &relative)
    {
        const QString full = m_root.filePath(relative);
        // The parent folders are made first so that nested names like "Master/Database/KDS.MDB"
        // can be created.
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile f(full);
        // The file is left empty; only its existence and the spelling of its name matter to the
        // tests.
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        touch("PosData/Posconfig.ini");
        touch("Master/Database/KDS.MDB");
        // Two folders that differ only in case can exist side by side only on a case-sensitive
        // file system; the "exact spelling wins" rows rely on that.
        QVERIFY(QDir(m_root.path()).mkpath("KDSorders"));
        QVERIFY(QDir(m_root.path()).mkpath("KDSORDERS"));
        QVERIFY(QDir(m_root.path()).mkpath("Downloads"));
        qputenv("VELTRIX_APP_DIR", m_root.path().toUtf8());
    }

    void cleanupTestCase() { qunsetenv("VELTRIX_APP_DIR"); }

    void appDirFollowsEnvironment()
    {
        QTemporaryDir other;
        qputenv("VELTRIX_APP_DIR", other.path().toUtf8());
        QCOMPARE(paths::appDir(), other.path());
        qunsetenv("VELTRIX_APP_DIR");
        // With the variable unset, appDir falls back to the folder of the test executable.
        QCOMPARE(paths::appDir(), QCoreApplication::applicationDirPath());
        qputenv("VELTRIX_APP_DIR", m_root.path().toUtf8());
        QCOMPARE(paths::appDir(), m_root.path());
    }

    void relativeProgramFolderIsTakenOnce()
    {
        // The folder as a path relative to the working folder the test started in.
        const QString start = QDir::currentPath();
        // A relative value of the variable is resolved against the working folder at the time
        // appDir is called.
        const QString relative = QDir(start).relativeFilePath(m_root.path());
        QVERIFY(!QDir::isAbsolutePath(relative));
        qputenv("VELTRIX_APP_DIR", relative.toUtf8());
        const QString sales = m_root.filePath("PosData/sales.mdb");
        QCOMPARE(paths::appDir(), m_root.path());
        QCOMPARE(paths::resolve("\\Posdata\\sales.mdb"), sales);
        QCOMPARE(paths::join(paths::appDir(), "Posdata\\sales.mdb"), sales);
        QVERIFY(paths::fileExists("\\POSDATA\\posconfig.ini"));
        // A later change of the working folder moves nothing.
        QTemporaryDir elsewhere;
        // After the working folder changes, the relative variable would point elsewhere, yet
        // appDir must still give m_root.
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        QCOMPARE(paths::appDir(), m_root.path());
        QCOMPARE(paths::join(paths::appDir(), "Posdata\\sales.mdb"), sales);
        // The working folder and the absolute variable are restored, or every later slot would
        // resolve against the wrong folder.
        QVERIFY(QDir::setCurrent(start));
        qputenv("VELTRIX_APP_DIR", m_root.path().toUtf8());
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("absolute");   // prefix the input with the root folder
        QTest::addColumn<QString>("expected"); // below the root folder

        QTest::newRow("backslashes, other case") << "\\posdata\\POSCONFIG.INI" << false
                                                 << "PosData/Posconfig.ini";
        QTest::newRow("slashes, no leading separator") << "posdata/posconfig.ini" << false
                                                       << "PosData/Posconfig.ini";
        QTest::newRow("doubled separators") << "\\\\Posdata\\\\\\posconfig.ini" << false
                                            << "PosData/Posconfig.ini";
        QTest::newRow("three levels") << "master\\DATABASE\\kds.mdb" << false
                                      << "Master/Database/KDS.MDB";
        QTest::newRow("absolute") << "/POSDATA\\posconfig.INI" << true << "PosData/Posconfig.ini";
        QTest::newRow("new file keeps its spelling") << "\\POSDATA\\New.txt" << false
                                                     << "PosData/New.txt";
        QTest::newRow("matching stops at a missing folder")
            << "\\posdata\\Missing\\POSCONFIG.INI" << false << "PosData/Missing/POSCONFIG.INI";
        QTest::newRow("exact spelling wins") << "\\KDSorders" << false << "KDSorders";
        QTest::newRow("other exact spelling wins") << "\\KDSORDERS" << false << "KDSORDERS";
        // With no exact match, the tie goes to the lowest byte string: 'O' (0x4F) sorts before 'o'
        // (0x6F), so "KDSORDERS" beats "KDSorders".
        QTest::newRow("no exact: first in byte order") << "\\kdsorders" << false << "KDSORDERS";
        QTest::newRow("dot-dot kept") << "posdata\\..\\MASTER" << false << "PosData/../Master";
        QTest::newRow("trailing separator") << "posdata\\" << false << "PosData";
    }

    void resolve()
    {
        QFETCH(QString, input);
        QFETCH(bool, absolute);
        QFETCH(QString, expected);
        // For the absolute row, the input already begins with '/', so this gives
        // "<root>/POSDATA\posconfig.INI".
        const QString given = absolute ? m_root.path() + input : input;
        QCOMPARE(paths::resolve(given), m_root.path() + "/" + expected);
    }

    void resolveEmptyIsTheProgramFolder() { QCOMPARE(paths::resolve(""), m_root.path()); }

    void joinAddsOneSeparator()
    {
        // The leading backslash of the second part must not produce a doubled separator, and each
        // part takes its spelling from disk.
        QCOMPARE(paths::join(m_root.path(), "\\posdata\\posconfig.ini"),
                 m_root.filePath("PosData/Posconfig.ini"));
        // A relative base such as "posdata" is taken below the program folder.
        QCOMPARE(paths::join("posdata", "posconfig.ini"), m_root.filePath("PosData/Posconfig.ini"));
    }

    void existsIgnoresCase()
    {
        QVERIFY(paths::fileExists("\\POSDATA\\posconfig.ini"));
        QVERIFY(!paths::fileExists("\\POSDATA"));
        QVERIFY(paths::dirExists("\\POSDATA"));
        QVERIFY(!paths::dirExists("\\POSDATA\\posconfig.ini"));
        QVERIFY(!paths::fileExists("\\POSDATA\\nothing.ini"));
    }

    void makeDirUsesExistingSpelling()
    {
        // The existing "PosData" is reused, while "Accounts" and "2024" are new and are made as
        // spelled.
        QVERIFY(paths::makeDir("\\posdata\\Accounts\\2024"));
        QVERIFY(QFileInfo(m_root.filePath("PosData/Accounts/2024")).isDir());
        // On a case-sensitive file system, a lowercase "posdata" would be a second folder, so its
        // absence shows the existing one was matched.
        QVERIFY(!QFileInfo::exists(m_root.filePath("posdata")));
        // "accounts" matches the existing "Accounts", so the call succeeds without making
        // anything.
        QVERIFY(paths::makeDir("\\POSDATA\\accounts"));   // already there
        QVERIFY(!QFileInfo::exists(m_root.filePath("PosData/accounts")));
        // A file in the way: the folder cannot be made.
        QVERIFY(!paths::makeDir("\\posdata\\posconfig.ini\\sub"));
    }

    void listFilesSortedPlainFilesOnly()
    {
        QTemporaryDir dir;
        for (const char *name : {"b.txt", "B.txt", "a.txt", "_x", ".hidden"}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        // Plain files only, in byte order: 'B' 0x42, '_' 0x5F, 'a' 0x61. The hidden file and the
        // subfolder are left out.
        QCOMPARE(paths::listFiles(dir.path()), QStringList({"B.txt", "_x", "a.txt", "b.txt"}));
        // A folder that does not exist gives an empty list.
        QCOMPARE(paths::listFiles(dir.path() + "/missing"), QStringList());
    }

    void isInside_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<bool>("inside");
        QTest::newRow("file in folder") << "Downloads" << "Downloads\\a.txt" << true;
        QTest::newRow("other case") << "Downloads" << "DOWNLOADS\\sub\\a.txt" << true;
        // After ".." is folded, the candidate is "secret.txt" in the program folder, which lies
        // outside Downloads.
        QTest::newRow("escape by dot-dot") << "Downloads" << "Downloads\\..\\secret.txt" << false;
        QTest::newRow("dot-dot staying inside") << "Downloads" << "Downloads\\x\\..\\a.txt" << true;
        QTest::newRow("folder itself") << "Downloads" << "Downloads" << false;
        // Containment is decided per path component, not by string prefix.
        QTest::newRow("name prefix only") << "Downloads" << "DownloadsOld\\a.txt" << false;
    }

    void isInside()
    {
        QFETCH(QString, folder);
        QFETCH(QString, candidate);
        QFETCH(bool, inside);
        QCOMPARE(paths::isInside(folder, candidate), inside);
    }
};

QTEST_GUILESS_MAIN(TestPaths)
#include "test_paths.moc"
