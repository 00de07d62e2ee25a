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
    void unseenWriterIsGivenTheSettlePeriod();
    void settleRules_data();
    void settleRules();
    void overflowMakesClosesHints();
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
    QTest::newRow("file gone") << QStringList{} << false << false << QStringList{} << QString("the file does not exist");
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
    qint64 now = 1000;   // the monotonic clock, when the test sets it
    void open(bool ownClock = false)
    {
        inbox = std::make_unique<kds::OrderInbox>(
            kds::OrderInbox::Place{state.AppDir, state.KdsPath, state.KdsPath});
        if (ownClock)
            inbox->setClock([this] { return now; });
    }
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

// A writer that still has the file open is waited for however long it pauses, up to
// WriterSettleMs; its close makes the file whole.
void TestOrderInbox::openFileWaitsForItsWritersClose()
{
    Inbox in;
    in.open(true);
    QFile writer(in.path("slow.txt"));
    QVERIFY(writer.open(QIODevice::WriteOnly));
    writer.write("first line\r\n");
    writer.flush();
    QCOMPARE(in.pass(), 0);
    in.now += 2500;   // a writer's pause between two lines
    QCOMPARE(in.pass(), 0);
    in.now += kds::OrderInbox::WriterSettleMs - 2500 - 1;
    QCOMPARE(in.pass(), 0);
    writer.write("second line\r\n");
    writer.flush();
    in.now += kds::OrderInbox::WriterSettleMs - 1;
    QCOMPARE(in.pass(), 0);   // a write starts the wait again
    writer.write("third line\r\n");
    writer.close();
    QCOMPARE(in.pass(), 1);
    QCOMPARE(in.written, QStringList{"slow.txt:3"});
    QVERIFY(in.messages.shown.empty());
}

// A file whose writer was not seen (there before the watch, or written by another machine)
// is whole once its size and time stay unchanged for SettleMs: a pause of a second between
// two lines does not cut it.
void TestOrderInbox::unseenWriterIsGivenTheSettlePeriod()
{
    Inbox in;
    writeFile(in.path("a.txt"), "one\r\n");
    in.open(true);
    QCOMPARE(in.pass(), 0);
    QCOMPARE(in.pass(), 0);   // seen twice, but not a settle period apart
    in.now += 1000;            // a writer's pause between two lines
    QCOMPARE(in.pass(), 0);
    in.now += kds::OrderInbox::SettleMs - 1000 - 1;
    QCOMPARE(in.pass(), 0);

    // Its time changes (no write this station could see): the wait starts again.
    const QByteArray path = QFile::encodeName(in.path("a.txt"));
    const timespec times[2] = {{1000, 0}, {1000, 0}};   // both times: seen as a change of attributes only
    QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    in.now += 1;
    QCOMPARE(in.pass(), 0);
    in.now += kds::OrderInbox::SettleMs - 1;
    QCOMPARE(in.pass(), 0);
    in.now += 1;
    QCOMPARE(in.pass(), 1);
    QCOMPARE(in.written, QStringList{"a.txt:1"});
}

void TestOrderInbox::settleRules_data()
{
    QTest::addColumn<QString>("how");          // how the file came
    QTest::addColumn<qint64>("takenAfterMs");  // unchanged on the monotonic clock; 0: at once
    QTest::newRow("written and closed") << "closed" << qint64(0);
    QTest::newRow("moved in") << "moved" << qint64(0);
    QTest::newRow("there before the watch") << "before" << kds::OrderInbox::SettleMs;
    QTest::newRow("writer still has it open") << "open" << kds::OrderInbox::WriterSettleMs;
    QTest::newRow("hard link") << "link" << kds::OrderInbox::WriterSettleMs;
}

// When a file counts as whole: at once after its writer's close or a move; else once its size
// and times stay unchanged for a settle period of the monotonic clock (the wall clock plays no
// part); a change starts the period again.
void TestOrderInbox::settleRules()
{
    QFETCH(QString, how);
    QFETCH(qint64, takenAfterMs);
    Inbox in;
    QDir().mkpath(in.folder.file("elsewhere"));
    if (how == "before")
        writeFile(in.path("a.txt"), "one\r\n");
    in.open(true);
    QFile writer(in.path("a.txt"));
    if (how == "closed") {
        writeFile(in.path("a.txt"), "one\r\n");
    } else if (how == "moved") {
        writeFile(in.folder.file("elsewhere/a.txt"), "one\r\n");
        QVERIFY(QFile::rename(in.folder.file("elsewhere/a.txt"), in.path("a.txt")));
    } else if (how == "open") {
        QVERIFY(writer.open(QIODevice::WriteOnly));
        writer.write("one\r\n");
        writer.flush();
    } else if (how == "link") {
        writeFile(in.folder.file("elsewhere/a.txt"), "one\r\n");
        QCOMPARE(::link(QFile::encodeName(in.folder.file("elsewhere/a.txt")).constData(),
                        QFile::encodeName(in.path("a.txt")).constData()),
                 0);
    }
    if (takenAfterMs == 0) {
        QCOMPARE(in.pass(), 1);
        return;
    }
    QCOMPARE(in.pass(), 0);
    QTest::qWait(int(kds::OrderInbox::SettleMs) + 100);   // the wall clock goes on: no matter
    QCOMPARE(in.pass(), 0);
    in.now += takenAfterMs - 1;
    QCOMPARE(in.pass(), 0);
    // A change of its times alone starts the period again.
    const QByteArray path = QFile::encodeName(in.path("a.txt"));
    const timespec times[2] = {{2000, 0}, {2000, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    in.now += 1;
    QCOMPARE(in.pass(), 0);
    in.now += takenAfterMs;
    QCOMPARE(in.pass(), 1);
    QCOMPARE(in.written, QStringList{"a.txt:1"});
    QVERIFY(in.messages.shown.empty());
}

// After the inotify queue overflowed, a close seen before may be stale and one of a file
// written meanwhile lost: a writer that paused mid-file is not taken after a short settle,
// only once its file is closed (or unchanged for WriterSettleMs).
void TestOrderInbox::overflowMakesClosesHints()
{
    Inbox in;
    in.open(true);
    QFile paused(in.path("paused.txt"));
    QVERIFY(paused.open(QIODevice::WriteOnly));
    paused.write("line 1\r\nline 2\r\n");
    paused.flush();
    // More events than the queue holds: alternating writes to two hidden files (never orders).
    QFile a(in.path(".a")), b(in.path(".b"));
    QVERIFY(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
    for (int i = 0; i < 20000; ++i) {
        (i % 2 ? a : b).write("x");
        (i % 2 ? a : b).flush();
    }
    writeFile(in.path("lost.txt"), "whole\r\n");   // its close may be lost in the overflow
    QCOMPARE(in.pass(), 0);
    QCOMPARE(in.inbox->overflows(), 1);
    in.now += kds::OrderInbox::SettleMs + 1;
    QCOMPARE(in.pass(), 0);

    paused.write("line 3\r\nline 4\r\nline 5\r\nline 6\r\n");
    paused.close();
    QCOMPARE(in.pass(), 1);
    QCOMPARE(in.written, QStringList{"paused.txt:6"});
    in.now += kds::OrderInbox::WriterSettleMs;
    QCOMPARE(in.pass(), 1);
    QCOMPARE(in.written, (QStringList{"paused.txt:6", "lost.txt:1"}));
    QVERIFY(in.messages.shown.empty());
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
    const auto place = [](const kds::KdsState &s) {
        return kds::OrderInbox::Place{s.AppDir, QStringLiteral("/nonexistent"), QStringLiteral("/nonexistent")};
    };
    kds::OrderInbox inA(place(a)), inA2(place(a)), inB(place(b));
    QCOMPARE(inA.station(), inA2.station());
    QVERIFY(inA.station() != inB.station());
    QVERIFY(inA.workingFolder().startsWith("/nonexistent/KDSOrders/Working/"));
}

QTEST_MAIN(TestOrderInbox)
#include "test_orderinbox.moc"
