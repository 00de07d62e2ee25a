#include <QtTest>

#include "form1.h"

#include <QLockFile>

#include <vx/messages.h>
#include <vx/screenshot.h>
#include <vx/settings.h>
#include <vx/smalldisk.h>
#include <vx/testfolder.h>
#include <vx/ticker.h>

using namespace cloud;

namespace {

// A folder put in front of PATH for as long as the object lives.
struct PathFolder {
    QTemporaryDir dir;
    QByteArray oldPath = qgetenv("PATH");
    PathFolder() { qputenv("PATH", dir.path().toLocal8Bit() + ":" + oldPath); }
    ~PathFolder() { qputenv("PATH", oldPath); }
};

// Stand-in for the web-server program, found by its bare name on PATH: notes the command
// slot as it finds it, then, as its last act, that it has ended.
void writeWebServer(const QString &path, const QString &record)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QString(R"(#!/bin/sh
comms=$(awk '{ sub(/\r$/, "") } /^\[/ { s = (tolower($0) == "[veltrix\\web]"); next }
  s && toupper(substr($0, 1, 6)) == "COMMS=" { print substr($0, 7) }' "$VELTRIX_SETTINGS")
echo "start $comms" >> '%1'
sleep 0.3
echo "end" >> '%1'
)").arg(record).toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

} // namespace

class TestForm1 : public QObject {
    Q_OBJECT
private slots:
    void window();
    void clickWritesCommandAndWaits();
    void missingProgramIsReported();
    void unwritableCommandStartsNothing_data();
    void unwritableCommandStartsNothing();
};

void TestForm1::window()
{
    vx::test::ProgramFolder folder;
    Form1 f;
    QCOMPARE(f.windowTitle(), QString("Save"));
    QCOMPARE(f.Command1->text(), QString("Save To Cloud"));
    QCOMPARE(f.size(), QSize(4560 / 15, 1680 / 15));
    vx::saveScreenshot(&f, "skyrelay", "Form1");
}

void TestForm1::clickWritesCommandAndWaits()
{
    vx::test::ProgramFolder folder;
    vx::SaveSetting("VELTRIX", "WEB", "COMMS", "GETQUOTE");
    PathFolder bin;
    const QString record = folder.file("runs.txt");
    writeWebServer(bin.dir.filePath("VELTRIX_webserver.exe"), record);
    vx::MessageScript script;
    Form1 f;
    f.show();
    f.Command1->click();
    // The command was there before the program started, and the click came back only
    // after the program had ended.
    QCOMPARE(folder.readBytes("runs.txt"), QByteArray("start WRITETOCLOUD\nend\n"));
    QVERIFY(script.shown.empty());
    QVERIFY(f.isVisible());   // the window stays for another click
    vx::SaveSetting("VELTRIX", "WEB", "COMMS", "CLEARED");
    f.Command1->click();
    QCOMPARE(folder.readBytes("runs.txt"),
             QByteArray("start WRITETOCLOUD\nend\nstart WRITETOCLOUD\nend\n"));
    QCOMPARE(vx::GetSetting("veltrix", "web", "comms"), QString("WRITETOCLOUD"));
}

void TestForm1::missingProgramIsReported()
{
    vx::test::ProgramFolder folder;
    PathFolder bin;
    qputenv("PATH", bin.dir.path().toLocal8Bit());   // nothing of that name anywhere
    vx::MessageScript script;
    QVERIFY(!WriteToCloud());
    QCOMPARE(script.shown.size(), size_t(1));
    QVERIFY(script.shown[0].text.contains("VELTRIX_webserver.exe"));
    QCOMPARE(vx::GetSetting("VELTRIX", "WEB", "COMMS"), QString("WRITETOCLOUD"));
}

void TestForm1::unwritableCommandStartsNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("read-only disk") << "read-only";
    QTest::newRow("store's lock held past the wait") << "lock held";
    QTest::newRow("store's folder is a file") << "folder is a file";
}

// The command cannot be left for the web server: that is said, and the program that would
// act on the previous command is not started. The window answers meanwhile.
void TestForm1::unwritableCommandStartsNothing()
{
    QFETCH(QString, fault);
    vx::test::ProgramFolder folder;
    PathFolder bin;
    const QString record = folder.file("runs.txt");
    writeWebServer(bin.dir.filePath("VELTRIX_webserver.exe"), record);
    std::unique_ptr<vx::test::SmallDisk> disk;
    std::unique_ptr<QLockFile> lock;
    QString store;
    if (fault == "read-only") {
        disk = std::make_unique<vx::test::SmallDisk>();
        if (!disk->mounted())
            QSKIP(qPrintable(disk->why()));
        store = disk->path() + "/settings.ini";
        QVERIFY(vx::SettingsStore(store).save("VELTRIX", "WEB", "COMMS", "GETQUOTE"));
        QVERIFY(disk->setReadOnly(true));
    } else if (fault == "lock held") {
        store = folder.file("settings.ini");
        QVERIFY(vx::SettingsStore(store).save("VELTRIX", "WEB", "COMMS", "GETQUOTE"));
        lock = std::make_unique<QLockFile>(store + ".lock");
        lock->setStaleLockTime(0);
        QVERIFY(lock->tryLock(0));
    } else {
        folder.writeBytes("notafolder", "x");
        store = folder.file("notafolder/settings.ini");
    }
    const QByteArray oldStore = qgetenv("VELTRIX_SETTINGS");
    qputenv("VELTRIX_SETTINGS", store.toLocal8Bit());
    vx::MessageScript script;
    Form1 f;
    f.show();
    const vx::test::Ticker timer;
    QElapsedTimer waited;
    waited.start();

    f.Command1->click();

    const qint64 ms = waited.elapsed();
    qputenv("VELTRIX_SETTINGS", oldStore);
    QCOMPARE(script.shown.size(), size_t(1));
    QVERIFY2(script.shown[0].text.startsWith("The command for the web server could not be written to the settings "
                                             "store"),
             qPrintable(script.shown[0].text));
    QVERIFY(script.shown[0].text.endsWith("The web server was not started."));
    QVERIFY(!QFileInfo::exists(record));
    if (fault != "folder is a file")
        QCOMPARE(vx::SettingsStore(store).get("VELTRIX", "WEB", "COMMS"), QString("GETQUOTE"));
    if (ms > 1000)
        QVERIFY2(timer.ticks() >= ms / 100 / 3, qPrintable(QString::number(timer.ticks())));   // not frozen
}

QTEST_MAIN(TestForm1)
#include "test_form1.moc"
