/*
 * Tests the kitchen display's start-up: reading numbers from KDS.INI, finding the order folder
 * through Posconfig.ini, copying the database template, and opening and closing the connection.
 * Each slot lays out its own files in a vx::test::ProgramFolder and runs the code on a fresh
 * KdsState. Where messages matter, a vx::MessageScript collects them in its shown list so the test
 * can count and read them. Paths that end the program are caught through ExitSeam, which turns the
 * end into a thrown vx::ProgramEnded so QVERIFY_THROWS_EXCEPTION sees it and the slot goes on.
 */
#include <QtTest>

#include "frmdisplay.h"
#include "mdmain.h"
#include "module1.h"

#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/programexit.h>
#include <vx/testfolder.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kds;

namespace {
// Makes "the program would end here" visible to the test as a ProgramEnded exception.
struct ExitSeam {
    // The throw unwinds out of the code under test at the point where it would end the program, so
    // nothing after that point runs.
    ExitSeam() { vx::ProgramExit::setHandler([](int code) { throw vx::ProgramEnded(code); }); }
    // Clears the handler when the seam goes out of scope, so the throwing handler lasts only for
    // the slot that declares the seam.
    ~ExitSeam() { vx::ProgramExit::setHandler({}); }
};
} // namespace

// QtTest runs each private slot as a test, and numericSettings_data supplies the rows for
// numericSettings.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void defaultsWithoutIni();
    void settingsFromIni();
    void kdsPathFromPosconfig();
    void badNumberStopsNamingTheKey();
    void numericSettings_data();
    void numericSettings();
    void decimalSettingsStartTheScreen();
    void checkForDatabaseCopiesTemplateOnce();
    void checkForDatabaseReportsMissingTemplate();
    void checkForDatabaseTemplateKinds();
    void openConnectionFailureEndsProgram();
    void closeConnectionOnUnopened();
};

void TestStartup::defaultsWithoutIni()
{
    vx::test::ProgramFolder folder;
    KdsState s;
    // LoadSettings makes the order folders under KdsPath, so pointing it at the program folder
    // puts them where the folder checks look.
    s.KdsPath = s.AppDir;
    LoadSettings(s);
    // With no KDS.INI, the grid settings keep their defaults.
    QCOMPARE(s.GridFontSize, std::int16_t(11));
    QCOMPARE(s.GridRowHeight, std::int16_t(28));
    QCOMPARE(s.QtyColumnWidth, std::int16_t(50));
    QCOMPARE(s.DescColumnWidth, std::int16_t(255));
    QVERIFY(folder.exists("KDSorders"));
    QVERIFY(folder.exists("KDSResult"));
}

void TestStartup::settingsFromIni()
{
    vx::test::ProgramFolder folder;
    // A lower-case section and key and a value padded with blanks (" 30 ") are still read.
    folder.writeLines("kds.ini", {"[settings]", "GRID_FONTSIZE=14", "rowheight= 30 ", "COLQTY_WIDTH=40",
                                  "COLDESC_WIDTH=300"});
    QDir(folder.path()).mkdir("kdsorders"); // exists in another letter case: not created again
    KdsState s;
    s.KdsPath = s.AppDir;
    LoadSettings(s);
    QCOMPARE(s.GridFontSize, std::int16_t(14));
    QCOMPARE(s.GridRowHeight, std::int16_t(30));
    QCOMPARE(s.QtyColumnWidth, std::int16_t(40));
    QCOMPARE(s.DescColumnWidth, std::int16_t(300));
    const QStringList entries = QDir(folder.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QVERIFY(entries.contains("kdsorders"));
    QVERIFY(!entries.contains("KDSOrders"));
}

void TestStartup::kdsPathFromPosconfig()
{
    vx::test::ProgramFolder folder;
    QTemporaryDir shared;
    folder.writeLines("Posdata/Posconfig.ini", {"[PRINTER_SETUP]", "KDSPATH=" + shared.path()});
    folder.writeLines("KDS.INI", {"[SETTINGS]", "DISPLAY_TYPE=2"});
    // Main must show no message on this path; the check at the end of this slot relies on this
    // script.
    vx::MessageScript messages;
    KdsState s;
    Main(s);
    QCOMPARE(s.KdsPath, shared.path());
    QCOMPARE(s.DisplayType, std::int16_t(2));
    QVERIFY(QDir(shared.path()).exists("KDSorders"));
    QVERIFY(QDir(shared.path()).exists("KDSResult"));
    // DISPLAY_TYPE=2 from KDS.INI is read after KDSPATH is taken from Posconfig.ini's
    // PRINTER_SETUP section.
    QVERIFY(s.frmSplash);          // display type 2: the splash window alone
    QVERIFY(!s.frmDisplay);
    QVERIFY(!s.frmDispatch);
    QVERIFY(messages.shown.empty());
}

void TestStartup::badNumberStopsNamingTheKey()
{
    vx::test::ProgramFolder folder;
    folder.writeLines("KDS.INI", {"[SETTINGS]", "ROWHEIGHT=tall"});
    vx::MessageScript messages;
    ExitSeam exitSeam;
    KdsState s;
    s.KdsPath = s.AppDir;
    // A value with no number makes LoadSettings show exactly one message naming the key, then end
    // the program.
    QVERIFY_THROWS_EXCEPTION(vx::ProgramEnded, LoadSettings(s));
    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY(messages.shown[0].text.contains("ROWHEIGHT"));
}

void TestStartup::numericSettings_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");   // -99999: the program ends naming the key
    // The marker lies outside the 16-bit range the rows test (-32768 to 32767), so no successful
    // read can return it.
    constexpr int Stops = -99999;
    QTest::newRow("whole") << "2" << 2;
    QTest::newRow("decimal location") << "1.0" << 1;
    QTest::newRow("decimal font size") << "11.25" << 11;
    QTest::newRow("rounded up") << "11.75" << 12;
    // Halves round to the even neighbour: 11.5 goes to 12, and 12.5 also goes to 12.
    QTest::newRow("half to even, up") << "11.5" << 12;
    QTest::newRow("half to even, down") << "12.5" << 12;
    QTest::newRow("negative") << "-1.6" << -2;
    // Blanks inside are dropped, so " 1 4 " reads as 14, and the number ends at the first other
    // character: "14pt" gives 14.
    QTest::newRow("blanks inside") << " 1 4 " << 14;
    QTest::newRow("text after the number") << "14pt" << 14;
    QTest::newRow("decimal comma ends the number") << "3,5" << 3;
    QTest::newRow("leading point") << ".6" << 1;
    // &H marks hexadecimal: 1C is 1×16+12 = 28.
    QTest::newRow("hexadecimal") << "&H1C" << 28;
    QTest::newRow("exponent") << "1.2e1" << 12;
    QTest::newRow("largest") << "32767.4" << 32767;
    // 32767.5 rounds half to even to 32768, one past the largest 16-bit value, so the read ends
    // the program.
    QTest::newRow("rounds beyond the range") << "32767.5" << Stops;
    // -32769 is one below the smallest 16-bit value, -32768.
    QTest::newRow("below the range") << "-32769" << Stops;
    QTest::newRow("no number") << "tall" << Stops;
    QTest::newRow("empty") << "" << Stops;
    QTest::newRow("a point alone") << "." << Stops;
    QTest::newRow("hex marker alone") << "&H" << Stops;
}

void TestStartup::numericSettings()
{
    QFETCH(QString, value);
    QFETCH(int, expected);
    vx::test::ProgramFolder folder;
    folder.writeLines("KDS.INI", {"[SETTINGS]", "LOCATION=" + value});
    vx::MessageScript messages;
    ExitSeam exitSeam;
    KdsState s;
    // The literal repeats Stops, which is local to the data slot.
    if (expected == -99999) {
        QVERIFY_THROWS_EXCEPTION(vx::ProgramEnded, ReadNumberSetting(s, "LOCATION", 1));
        QCOMPARE(int(messages.shown.size()), 1);
        QVERIFY(messages.shown[0].text.contains("LOCATION"));
        // The message quotes the raw value, so the empty row must show "" in it.
        QVERIFY(messages.shown[0].text.contains('"' + value + '"'));
    } else {
        QCOMPARE(int(ReadNumberSetting(s, "LOCATION", 1)), expected);
        QVERIFY(messages.shown.empty());
    }
}

// Decimal values in KDS.INI start the order screen like whole ones: a picking station with
// a font of 11 points.
void TestStartup::decimalSettingsStartTheScreen()
{
    vx::test::ProgramFolder folder;
    folder.createDatabase("Posdata/KDS.mdb", "KDS");
    folder.writeLines("KDS.INI", {"[SETTINGS]", "LOCATION=1.0", "GRID_FONTSIZE=11.25", "ROWHEIGHT=28.0"});
    vx::MessageScript messages;
    ExitSeam exitSeam;
    KdsState s;
    s.KdsPath = s.AppDir;
    // The form is built on the state LoadSettings filled, so the settings must be loaded before
    // it.
    LoadSettings(s);
    kds::frmDisplay form(s);
    form.Form_Load();
    QCOMPARE(s.StationLocation, std::int16_t(1));
    QCOMPARE(s.GridFontSize, std::int16_t(11));
    QCOMPARE(s.GridRowHeight, std::int16_t(28));
    QVERIFY(form.Timer1.isActive());   // the picking station's import timer
    QVERIFY(messages.shown.empty());
}

void TestStartup::checkForDatabaseCopiesTemplateOnce()
{
    vx::test::ProgramFolder folder;
    folder.createDatabase("Master/Database/KDS.MDB", "KDS");
    vx::MessageScript messages;
    KdsState s;
    CheckForDtabase(s);
    QVERIFY(folder.exists("KDSorders"));
    // With no Posdata/KDS.mdb, the template is copied byte for byte, and the order folder is made
    // too.
    QCOMPARE(folder.readBytes("Posdata/KDS.mdb"), folder.readBytes("Master/Database/KDS.MDB"));

    // Different bytes in the existing copy show that a second call leaves an existing database as
    // it is.
    folder.writeBytes("Posdata/KDS.mdb", "keep me");
    CheckForDtabase(s);
    QCOMPARE(folder.readBytes("Posdata/KDS.mdb"), QByteArray("keep me"));
    QVERIFY(messages.shown.empty());
}

void TestStartup::checkForDatabaseReportsMissingTemplate()
{
    vx::test::ProgramFolder folder;
    vx::MessageScript messages;
    KdsState s;
    // With no template in Master/Database, the call shows one "Error" message whose lines are
    // split by CR LF, and it makes no database.
    CheckForDtabase(s);
    QCOMPARE(int(messages.shown.size()), 1);
    QCOMPARE(messages.shown[0].title, QString("Error"));
    QVERIFY(messages.shown[0].text.startsWith("An error copying the database. Error \r\n"));
    QVERIFY(messages.shown[0].text.contains("Source file to copy: "));
    QVERIFY(messages.shown[0].text.contains("\r\nDestination : "));
    QVERIFY(!folder.exists("Posdata/KDS.mdb"));
}

// The template a technician linked is copied from the link's target; a FIFO in its place is
// refused at once with the message (never waited on), and no database is made.
void TestStartup::checkForDatabaseTemplateKinds()
{
    vx::test::ProgramFolder folder;
    const QString real = folder.createDatabase("Shared/KDS-template.MDB", "KDS");
    QVERIFY(QDir().mkpath(folder.file("Master/Database")));
    // The template is a symbolic link; the copy must hold the target's bytes and be a regular
    // file, not a link.
    QVERIFY(QFile::link(real, folder.file("Master/Database/KDS.MDB")));
    vx::MessageScript messages;
    KdsState s;
    CheckForDtabase(s);
    QVERIFY(messages.shown.empty());
    QCOMPARE(folder.readBytes("Posdata/KDS.mdb"), folder.readBytes("Shared/KDS-template.MDB"));
    QVERIFY(!QFileInfo(folder.file("Posdata/KDS.mdb")).isSymLink());

    QVERIFY(QFile::remove(folder.file("Posdata/KDS.mdb")));
    QVERIFY(QFile::remove(folder.file("Master/Database/KDS.MDB")));
    const QByteArray fifo = QFile::encodeName(folder.file("Master/Database/KDS.MDB"));
    // 0600 gives the owner read and write; the FIFO now stands where the template is looked for.
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    // Should the start wait on the FIFO, a writer that comes and goes after 10 s ends the wait.
    std::atomic<bool> done{false};
    // Polls done every 50 ms for at most 200 rounds (10 s). It then opens the FIFO write-only
    // without blocking, which fails when no reader is waiting, hence the check on fd.
    std::thread unblock([&] {
        for (int i = 0; i < 200 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    });
    CheckForDtabase(s);
    // Set once the call returns, so the helper thread stops within 50 ms rather than running out
    // its 10 s.
    done = true;
    unblock.join();
    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY2(messages.shown[0].text.startsWith("An error copying the database. Error \r\nit is not a regular file"),
             qPrintable(messages.shown[0].text));
    QVERIFY(!folder.exists("Posdata/KDS.mdb"));
}

void TestStartup::openConnectionFailureEndsProgram()
{
    vx::test::ProgramFolder folder;
    vx::MessageScript messages;
    ExitSeam exitSeam;
    KdsState s;
    s.KdsPath = s.AppDir;
    // In an empty folder the connection cannot open: one exclamation message, the end of the
    // program, and KdsConnection left empty.
    QVERIFY_THROWS_EXCEPTION(vx::ProgramEnded, OpenConnection(s));
    QCOMPARE(int(messages.shown.size()), 1);
    QCOMPARE(messages.shown[0].title, QString("No Connection to the server"));
    QVERIFY(messages.shown[0].text.startsWith("An error occurred connecting to the server. \r\nEnsure it is on.\r\n\r\n"));
    QCOMPARE(messages.shown[0].icon, vx::MsgIcon::Exclamation);
    QVERIFY(!s.KdsConnection);
}

void TestStartup::closeConnectionOnUnopened()
{
    vx::ConnectionPtr c = std::make_unique<vx::db::Connection>();
    // Closing a connection that was never opened still empties the pointer.
    vx::CloseConnection(c);
    QVERIFY(!c);
    vx::CloseConnection(c); // empty: nothing happens
    QVERIFY(!c);
}

// QTEST_MAIN supplies main. The .moc include is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
