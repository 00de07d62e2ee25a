// The KDSOrders inbox: a free name in a folder, moving a file into a folder, when a file is
// whole, and the station's own working folder.
#include <QtTest>

#include "orderinbox.h"
#include "kdsstate.h"

#include <vx/messages.h>
#include <vx/testfolder.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestOrderInbox : public QObject {
    Q_OBJECT
private slots:
    void freeName_data();
    void freeName();
    void moveInto_data();
    void moveInto();
    void openFileWaitsForItsWritersClose();
    void unknownWriterNeedsAFullTickUnchanged();
    void vanishedFileIsSkippedSilently();
    void stationIsTheProgramFolder();
};

void TestOrderInbox::freeName_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing of that name") << QStringList{"other.txt"} << QStringList{} << "order.txt" << "order.txt";
    QTest::newRow("taken") << QStringList{"order.txt"} << QStringList{} << "order.txt" << "order (2).txt";
    QTest::newRow("taken in another case") << QStringList{"ORDER.TXT"} << QStringList{} << "order.txt"
                                           << "order (2).txt";
    QTest::newRow("second name taken too") << QStringList{"order.txt", "Order (2).txt"} << QStringList{} << "order.txt"
                                           << "order (3).txt";
    QTest::newRow("first gap is used") << QStringList{"order.txt", "order (3).txt"} << QStringList{} << "order.txt"
                                       << "order (2).txt";
    QTest::newRow("no extension") << QStringList{"OrderNew"} << QStringList{} << "OrderNew" << "OrderNew (2)";
    QTest::newRow("only the last extension moves") << QStringList{"a.b.txt"} << QStringList{} << "a.b.txt"
                                                   << "a.b (2).txt";
    QTest::newRow("a folder takes the name") << QStringList{} << QStringList{"bad.txt"} << "bad.txt" << "bad (2).txt";
}

void TestOrderInbox::freeName()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    for (const QString &f : files)
        writeFile(dir.filePath(f), "x");
    for (const QString &d : folders)
        QVERIFY(QDir(dir.path()).mkdir(d));
    QCOMPARE(kds::orderinbox::freeName(dir.path(), name), expected);
    QCOMPARE(kds::orderinbox::freeName(dir.filePath("missing"), name), name);   // no folder yet
}

void TestOrderInbox::moveInto_data()
{
    QTest::addColumn<QStringList>("before");   // files already in the target folder
    QTest::addColumn<bool>("targetIsFile");    // a file stands where the folder would go
    QTest::addColumn<bool>("sourceExists");
    QTest::addColumn<QStringList>("after");    // the target folder afterwards
    QTest::addColumn<QString>("failure");      // start of the reason; empty when moved

    QTest::newRow("folder made") << QStringList{} << false << true << QStringList{"bad.txt"} << QString();
    QTest::newRow("into an existing folder") << QStringList{"other.txt"} << false << true
                                             << QStringList{"bad.txt", "other.txt"} << QString();
    QTest::newRow("name clash") << QStringList{"BAD.txt"} << false << true << QStringList{"BAD.txt", "bad (2).txt"}
                                << QString();
    QTest::newRow("folder cannot be made") << QStringList{} << true << true << QStringList{}
                                           << QString("the folder ");
    QTest::newRow("file gone") << QStringList{} << false << false << QStringList{} << QString("Source file does not exist");
}

void TestOrderInbox::moveInto()
{
    QFETCH(QStringList, before);
    QFETCH(bool, targetIsFile);
    QFETCH(bool, sourceExists);
    QFETCH(QStringList, after);
    QFETCH(QString, failure);

    QTemporaryDir dir;
    const QString source = dir.filePath("KDSOrders/bad.txt");
    const QString target = dir.filePath("KDSOrders/Failed");
    QDir().mkpath(dir.filePath("KDSOrders"));
    if (sourceExists)
        writeFile(source, "TABLE 4,,,");
    if (targetIsFile)
        writeFile(target, "not a folder");
    for (const QString &f : before)
        writeFile(target + "/" + f, "earlier");

    const std::optional<QString> reason = kds::orderinbox::moveInto(source, target);
    if (failure.isEmpty()) {
        QVERIFY2(!reason, qPrintable(reason.value_or(QString())));
        QVERIFY(!QFile::exists(source));
        const QString moved = after.contains("bad (2).txt") ? "bad (2).txt" : "bad.txt";
        QCOMPARE(readFile(target + "/" + moved), QByteArray("TABLE 4,,,"));
        for (const QString &f : before)
            QCOMPARE(readFile(target + "/" + f), QByteArray("earlier"));   // nothing overwritten
    } else {
        QVERIFY(reason);
        QVERIFY2(reason->startsWith(failure), qPrintable(*reason));
        QCOMPARE(QFile::exists(source), sourceExists);   // a file that cannot move stays
    }
    if (!targetIsFile)
        QCOMPARE(entries(target), after);
}

namespace {

// An inbox on a real KDSOrders and kitchen database whose reader takes every file and whose
// writer notes the files it is given with their line counts.
struct Inbox {
    vx::test::ProgramFolder folder;
    kds::KdsState state;
    std::unique_ptr<kds::OrderInbox> inbox;
    vx::MessageScript messages;
    QString reading;
    int readingLines = 0;
    QStringList written;   // "name:lines"

    Inbox()
    {
        folder.createDatabase("Posdata/KDS.mdb", "KDS");
        QDir(folder.path()).mkdir("KDSOrders");
        state.KdsPath = state.AppDir;
    }
    void open() { inbox = std::make_unique<kds::OrderInbox>(state, [this] { return state.ordersFolder(); }); }
    QString path(const QString &name) const { return folder.file("KDSOrders/" + name); }
    int pass()
    {
        if (!inbox->look())
            return 0;
        return inbox->importReady(
            [this](const QString &name, const QStringList &lines, QString *) {
                reading = name;
                readingLines = int(lines.size());
                return true;
            },
            [this](vx::db::Connection &) {
                written << reading + ":" + QString::number(readingLines);
                return QStringList();
            });
    }
};

} // namespace

// A writer that still has the file open is waited for however long it pauses; its close
// makes the file whole.
void TestOrderInbox::openFileWaitsForItsWritersClose()
{
    Inbox in;
    in.open();
    QFile writer(in.path("slow.txt"));
    QVERIFY(writer.open(QIODevice::WriteOnly));
    writer.write("first line\r\n");
    writer.flush();
    QCOMPARE(in.pass(), 0);
    QTest::qWait(kds::OrderInbox::SettleMs + 100);
    QCOMPARE(in.pass(), 0);   // unchanged over a tick, but its writer has not closed it
    writer.write("second line\r\nthird line\r\n");
    writer.close();
    QCOMPARE(in.pass(), 1);
    QCOMPARE(in.written, QStringList{"slow.txt:3"});
    QVERIFY(in.messages.shown.empty());
}

// A file whose writer was not seen (there before the watch, or written by another machine)
// is whole once its size and time stay unchanged over a full tick.
void TestOrderInbox::unknownWriterNeedsAFullTickUnchanged()
{
    Inbox in;
    writeFile(in.path("a.txt"), "one\r\n");
    in.open();
    QCOMPARE(in.pass(), 0);
    QCOMPARE(in.pass(), 0);   // seen twice, but not a tick apart
    QTest::qWait(kds::OrderInbox::SettleMs + 100);

    // Its time changes (no write this station could see): the wait starts again.
    const QByteArray path = QFile::encodeName(in.path("a.txt"));
    const timespec times[2] = {{1000, 0}, {1000, 0}};   // both times: seen as a change of attributes only
    QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    QCOMPARE(in.pass(), 0);
    QTest::qWait(kds::OrderInbox::SettleMs + 100);
    QCOMPARE(in.pass(), 1);
    QCOMPARE(in.written, QStringList{"a.txt:1"});
}

// A file listed but gone before it is claimed (another station took it) is no failure:
// nothing is reported, nothing is written, nothing moves to Failed.
void TestOrderInbox::vanishedFileIsSkippedSilently()
{
    Inbox in;
    in.open();
    writeFile(in.path("gone.txt"), "x");
    QVERIFY(in.inbox->look());
    QVERIFY(QFile::remove(in.path("gone.txt")));
    QCOMPARE(in.inbox->importReady([](const QString &, const QStringList &, QString *) { return true; },
                                   [](vx::db::Connection &) { return QStringList(); }),
             0);
    QVERIFY(in.messages.shown.empty());
    QVERIFY(!in.folder.exists("KDSOrders/Failed"));
}

// The working folder is the station's own: another program folder is another station.
void TestOrderInbox::stationIsTheProgramFolder()
{
    kds::KdsState a, b;
    a.AppDir = "/srv/kitchen/one";
    b.AppDir = "/srv/kitchen/two";
    const auto folder = [] { return QStringLiteral("/nonexistent"); };
    kds::OrderInbox inA(a, folder), inA2(a, folder), inB(b, folder);
    QCOMPARE(inA.station(), inA2.station());
    QVERIFY(inA.station() != inB.station());
    QVERIFY(inA.workingFolder().startsWith("/nonexistent/Working/"));
}

QTEST_MAIN(TestOrderInbox)
#include "test_orderinbox.moc"
