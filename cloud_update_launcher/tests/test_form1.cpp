#include <QtTest>

#include "form1.h"

#include <vx/messages.h>
#include <vx/screenshot.h>
#include <vx/settings.h>
#include <vx/testfolder.h>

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

QTEST_MAIN(TestForm1)
#include "test_form1.moc"
