// Collection of station files into a merged file, moves of lines between work files, and the
// checks of merged lines.
#include <QtTest>

#include "collect.h"
#include "loyaltyfiles.h"
#include "upload.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <QTemporaryDir>
#include <algorithm>
#include <thread>
#include <unistd.h>

#include <vx/database.h>
#include <vx/smalldisk.h>
#include <vx/testfolder.h>
#include <vx/textfile.h>

using namespace loyal;

namespace {

// Lines as the merged file holds them.
QByteArray linesOf(const QStringList &lines)
{
    // Builds the bytes a merged file is expected to hold: each line encoded as windows-1252 and
    // ended with CR LF, the last one included, so comparisons are byte for byte; an empty list
    // gives an empty array.
    QByteArray bytes;
    for (const QString &l : lines)
        bytes += vx::text::encode1252(l) + "\r\n";
    return bytes;
}

// The claimed files in a folder ("<name>.<tag>.COLLECTING").
QStringList claimsIn(const QString &folder)
{
    // QDir::System is added so that special files such as fifos or broken links named like a claim
    // are counted too, not only regular files.
    return QDir(folder).entryList({"*.COLLECTING"}, QDir::Files | QDir::System);
}

// Tick length in milliseconds handed to the collection; growingFileTakenToItsLastWholeLine writes
// into the claim at half of it, 50 ms in.
constexpr int Tick = 100;

// Hooks for CollectStationFiles: the tick length, and an optional callback given the row of each
// station as it is read, which stationsInRowOrder uses to record the order.
CollectHooks ticking(int ms, std::function<void(int)> reading = {})
{
    CollectHooks hooks;
    hooks.tickMs = ms;
    hooks.reading = std::move(reading);
    return hooks;
}

} // namespace

// Each slot calls the collection, the finishing of line moves, PutBack or the line checks directly
// on a temporary program folder, without starting the program.
class TestFiles : public QObject {
    Q_OBJECT
private slots:
    void collectStationFile_data();
    void collectStationFile();
    void stationsInRowOrder();
    void nulRunsEndLines_data();
    void nulRunsEndLines();
    void foreignRecordEntriesRefused_data();
    void foreignRecordEntriesRefused();
    void growingFileTakenToItsLastWholeLine();
    void writerHoldingFileOpen_data();
    void writerHoldingFileOpen();
    void writerPausingWithFileOpen();
    void othersClaimsUntouched();
    void notRegularStationFile();
    void failedMergeKeepsEveryLine();
    void fullDiskKeepsTheClaim();
    void appendOnceFinishedAfterKill_data();
    void appendOnceFinishedAfterKill();
    void putBack_data();
    void putBack();
    void uploadableLines_data();
    void uploadableLines();
    void pointsBalance_data();
    void pointsBalance();
    void numberText_data();
    void numberText();
};

void TestFiles::collectStationFile_data()
{
    QTest::addColumn<QByteArray>("station");     // station file bytes; null: no file
    QTest::addColumn<QStringList>("before");     // merged file before; empty: none
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("later");      // a last line without its end, taken next time

    // The station's row is appended as a last field to every line, so "6001,0825550101" from row 1
    // becomes "6001,0825550101,1".
    QTest::newRow("two cards") << QByteArray("6001,0825550101\r\n6002,0825550102\r\n") << QStringList()
                               << 1 << QStringList{"6001,0825550101,1", "6002,0825550102,1"} << 2 << QStringList();
    // Lines already in the merged file stay first; the new line gets row 4 as its last field.
    QTest::newRow("appends to merged") << QByteArray("6003,0825550103\r\n") << QStringList{"6001,x,1"}
                                       << 4 << QStringList{"6001,x,1", "6003,0825550103,4"} << 1 << QStringList();
    // Blank and space-only lines are dropped; the last line has no line end, so the first
    // collection leaves it and the second takes it, which is what "later" holds.
    QTest::newRow("blank lines skipped, no final line end")
        << QByteArray("\r\n6001,10,S1,2026-12-12,ANN,1\r\n  \r\n6002,5,S2,2026-12-12,BOB,1") << QStringList() << 2
        << QStringList{"6001,10,S1,2026-12-12,ANN,1,2"} << 1 << QStringList{"6002,5,S2,2026-12-12,BOB,1,2"};
    // LF, CR and CR LF each end a line, so three lines come out of one file.
    QTest::newRow("LF and CR line ends") << QByteArray("a,b\nc,d\re,f\r\n") << QStringList() << 3
                                         << QStringList{"a,b,3", "c,d,3", "e,f,3"} << 3 << QStringList();
    // An empty file is still claimed (one claim is expected below) but creates no merged file.
    QTest::newRow("empty file") << QByteArray("") << QStringList() << 1 << QStringList() << 0 << QStringList();
    // A null array means no station file is written at all: the merged file keeps its one line and
    // no claim is made.
    QTest::newRow("no station file") << QByteArray() << QStringList{"old,1,1"} << 1 << QStringList{"old,1,1"} << 0 << QStringList();
    // The byte 0xE9 is read as windows-1252 and written back the same way by linesOf.
    QTest::newRow("windows-1252 kept") << QByteArray("6001,Caf\xe9\r\n") << QStringList() << 1
                                       << QStringList{QString::fromUtf8("6001,Caf\u00e9,1")} << 1 << QStringList();
}

// A station file is claimed and taken whole; the claim stays until a later collection finds
// it unchanged, and that collection takes the station's new file.
void TestFiles::collectStationFile()
{
    QFETCH(QByteArray, station);
    QFETCH(QStringList, before);
    QFETCH(int, row);
    QFETCH(QStringList, after);
    QFETCH(int, count);
    QFETCH(QStringList, later);

    vx::test::ProgramFolder f;
    QDir().mkpath(f.file("Till1"));
    // isNull tells "no file" apart from an empty file, which is written as zero bytes.
    if (!station.isNull())
        f.writeBytes("Till1/CARD_REGISTRATION.TXT", station);
    if (!before.isEmpty())
        f.writeLines("MASTERCARDS.TXT", before);
    const QList<Station> stations{{row, f.file("Till1")}};

    // First collection: the station file is renamed into a claim and merged up to its last line
    // end.
    CollectResult r = CollectStationFiles(f.path(), StationCardFile, MasterCards, stations, ticking(Tick));
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    QCOMPARE(r.lines, count);
    if (after.isEmpty())
        QVERIFY(!f.exists("MASTERCARDS.TXT"));
    else
        QCOMPARE(f.readBytes("MASTERCARDS.TXT"), linesOf(after));
    // The station file is gone after the claim, even when it was empty.
    QVERIFY(!f.exists("Till1/CARD_REGISTRATION.TXT"));
    // One claim per station file that existed, none when there was no file.
    QCOMPARE(claimsIn(f.file("Till1")).size(), station.isNull() ? 0 : 1);

    // The POS starts a new file; the next collection takes it, and what the old claim still
    // held unchanged since, and removes the old claim when it was taken whole before.
    f.writeBytes("Till1/CARD_REGISTRATION.TXT", "7001,0825550201\r\n");
    r = CollectStationFiles(f.path(), StationCardFile, MasterCards, stations, ticking(Tick));
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    // The new file's line, plus the piece without a line end that the first collection left in the
    // old claim.
    QCOMPARE(r.lines, 1 + later.size());
    // Order in the merged file: lines of earlier collections, then the old claim's rest, then the
    // new file's line, so an old claim is taken before the station's new file.
    QCOMPARE(f.readBytes("MASTERCARDS.TXT"),
             linesOf(after + later + QStringList{"7001,0825550201," + QString::number(row)}));
    // With no rest, the old claim was found unchanged and removed, leaving only the new file's
    // claim; with a rest it was just taken whole now, so it stays beside the new one, two in all.
    QCOMPARE(claimsIn(f.file("Till1")).size(), later.isEmpty() ? 1 : 2);
}

void TestFiles::stationsInRowOrder()
{
    vx::test::ProgramFolder f;
    QList<Station> stations;
    // Stations are listed out of order (4, 1, 2) and collected by row: the reading callback must
    // see 1, 2, 4.
    for (int row : {4, 1, 2}) {
        f.writeLines(QString("Till%1/Posdata/FinPoints.txt").arg(row), {QString("600%1,1").arg(row)});
        stations.append({row, f.file(QString("Till%1").arg(row))});
    }
    // Row 3 names a folder that does not exist; the collection passes it over without reporting an
    // error.
    stations.append({3, f.file("Gone")});   // an unreachable station is passed over
    QList<int> read;
    const CollectResult r = CollectStationFiles(f.path(), StationPointsFile, MasterPoints, stations,
                                                ticking(Tick, [&](int row) { read << row; }));
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    QCOMPARE(read, QList<int>({1, 2, 4}));
    QCOMPARE(f.readBytes("MASTERPOINTS.TXT"), linesOf({"6001,1,1", "6002,1,2", "6004,1,4"}));
}

// A merged line marked as a piece that a NUL run ended.
QString nulCut(const QString &line)
{
    // The marker the merged file uses for a piece a NUL run ended: a NUL character and an N in
    // front of the line.
    return QChar(0) + QStringLiteral("N") + line;
}

void TestFiles::nulRunsEndLines_data()
{
    QTest::addColumn<QByteArray>("station");
    QTest::addColumn<QStringList>("merged");   // \0N: a piece a NUL run ended, marked
    QTest::addColumn<bool>("damaged");
    // The piece "6001,5,2,d" before the run still gets its row appended and is marked; the text
    // after the run starts a line of its own.
    QTest::newRow("NUL block inside a line")
        << ("6001,5,1,d,c,1\r\n6001,5,2,d" + QByteArray(8192, '\0') + "6001,5,3,d,c,1\r\n")
        << QStringList{"6001,5,1,d,c,1,1", nulCut("6001,5,2,d,1"), "6001,5,3,d,c,1,1"} << true;
    // A piece cut in its last field is marked the same way, whatever its count of fields.
    QTest::newRow("NUL block inside the last field")
        << ("6001,5,2,d,c" + QByteArray(8192, '\0') + "6001,5,3,d,c,1\r\n")
        << QStringList{nulCut("6001,5,2,d,c,1"), "6001,5,3,d,c,1,1"} << true;
    QTest::newRow("card line cut by a NUL block") << ("7001,0821" + QByteArray(4096, '\0') + "7002,0831234567\r\n")
                                                 << QStringList{nulCut("7001,0821,1"), "7002,0831234567,1"} << true;
    // A run at the very start leaves no piece before it, so nothing is marked; the file is still
    // reported as damaged.
    QTest::newRow("NUL block at the start") << (QByteArray(4096, '\0') + "7001,082\r\n") << QStringList{"7001,082,1"}
                                            << true;
    // A run right after a line end ends no piece; the large run followed by a lone CR LF adds no
    // line either.
    QTest::newRow("NUL block after a line end, and at the end")
        << ("6001,1\r\n" + QByteArray(10, '\0') + "6001,2\r\n" + QByteArray(300000, '\0') + "\r\n")
        << QStringList{"6001,1,1", "6001,2,1"} << true;
    QTest::newRow("no NUL") << QByteArray("6001,1\r\n") << QStringList{"6001,1,1"} << false;
}

// A run of NUL bytes (a power cut) ends a line: each piece is a line of its own, a piece the
// run ended is marked as no whole line, and the file is said to be damaged once.
void TestFiles::nulRunsEndLines()
{
    QFETCH(QByteArray, station);
    QFETCH(QStringList, merged);
    QFETCH(bool, damaged);
    vx::test::ProgramFolder f;
    f.writeBytes("Till1/Posdata/FinPoints.txt", station);
    const CollectResult r = CollectStationFiles(f.path(), StationPointsFile, MasterPoints, {{1, f.file("Till1")}},
                                                ticking(Tick));
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    QCOMPARE(f.readBytes("MASTERPOINTS.TXT"), linesOf(merged));
    // One warning per damaged file, however many runs of NUL it holds.
    QCOMPARE(r.warnings.size(), damaged ? 1 : 0);
    if (damaged)
        QVERIFY2(r.warnings[0].startsWith("POS 1: ") && r.warnings[0].contains(" was damaged: it holds runs of NUL bytes"),
                 qPrintable(r.warnings[0]));
}

void TestFiles::foreignRecordEntriesRefused_data()
{
    QTest::addColumn<QString>("claim");     // relative to the program folder's parent, %1: program folder
    QTest::addColumn<QString>("station");   // "" for an entry of an older record
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("refused");
    // Every "refused" row names a file that is not a claim this program makes beside the station's
    // own file.
    QTest::newRow("a file outside the station folders") << "%1/Outside/secret.txt" << "%1/Till1" << 1 << true;
    QTest::newRow("another file in the station folder") << "%1/Till1/Posdata/Other.txt" << "%1/Till1" << 1 << true;
    QTest::newRow("a claim's name in another folder")
        << "%1/Outside/FinPoints.txt.1-A.COLLECTING" << "%1/Till1" << 1 << true;
    QTest::newRow("a path leading out with ..")
        << "%1/Till1/Posdata/../../Outside/FinPoints.txt.1-A.COLLECTING" << "%1/Till1" << 1 << true;
    QTest::newRow("older entry outside") << "%1/Outside/secret.txt" << "" << 1 << true;
    // A sound claim under a listed station is still refused when the row is outside the range of
    // rows.
    QTest::newRow("row out of range") << "%1/Till1/Posdata/FinPoints.txt.1-A.COLLECTING" << "%1/Till1" << -5 << true;
    // Till9 is not among the stations passed below: its entry is not refused but left alone and
    // kept in the record.
    QTest::newRow("a claim of a station not listed")
        << "%1/Till9/Posdata/FinPoints.txt.1-A.COLLECTING" << "%1/Till9" << 9 << false;
    QTest::newRow("a sound claim") << "%1/Till1/Posdata/FinPoints.txt.1-A.COLLECTING" << "%1/Till1" << 1 << false;
    // An entry without "station", as an older record wrote it, is accepted when its claim sits
    // beside a listed station's file.
    QTest::newRow("a sound claim of an older record") << "%1/Till1/Posdata/FinPoints.txt.1-A.COLLECTING" << "" << 1
                                                      << false;
}

// Entries of STATIONCLAIMS.JSON that name no claim this program makes beside its station's
// file are refused: the file they name is neither read nor removed.
void TestFiles::foreignRecordEntriesRefused()
{
    QFETCH(QString, claim);
    QFETCH(QString, station);
    QFETCH(int, row);
    QFETCH(bool, refused);
    vx::test::ProgramFolder f;
    const QString base = f.path();
    // %1 is replaced by the program folder path in both the claim and the station.
    claim = claim.arg(base);
    station = station.arg(base);
    QDir().mkpath(base + "/Outside");
    QDir().mkpath(base + "/Till1/Posdata");
    QDir().mkpath(base + "/Till9/Posdata");
    QFile file(claim);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("9001,1,S,d,c,1\r\n");
    file.close();
    // A record entry as the collection reads it: claim path, merged file name, row and "taken" at
    // zero.
    QJsonObject entry{{"claim", claim}, {"merged", "MASTERPOINTS.TXT"}, {"row", row}, {"taken", 0}};
    if (!station.isEmpty())
        entry.insert("station", station);
    f.writeBytes("STATIONCLAIMS.JSON", QJsonDocument(QJsonObject{{"claims", QJsonArray{entry}}}).toJson());
    // Only the Till9 claim belongs to a station outside the list given to the collection.
    const bool listed = !claim.contains("Till9");

    // Only station 1 is passed, so the Till9 entry is not collected by this call.
    const CollectResult r = CollectStationFiles(f.path(), StationPointsFile, MasterPoints, {{1, base + "/Till1"}},
                                                ticking(Tick));
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    QCOMPARE(r.warnings.size(), refused ? 1 : 0);
    const QJsonArray kept = QJsonDocument::fromJson(f.readBytes("STATIONCLAIMS.JSON")).object().value("claims").toArray();
    // Refused: the named file is neither read nor removed, nothing is merged and the entry is
    // dropped from the record.
    if (refused) {
        QVERIFY2(r.warnings[0].startsWith("STATIONCLAIMS.JSON named " + claim), qPrintable(r.warnings[0]));
        QVERIFY(QFile::exists(claim));
        QVERIFY(!f.exists("MASTERPOINTS.TXT"));
        QVERIFY(kept.isEmpty());
    } else if (listed) {
        QCOMPARE(f.readBytes("MASTERPOINTS.TXT"), linesOf({"9001,1,S,d,c,1,1"}));
    } else {
        QVERIFY(QFile::exists(claim));   // its store's list is not the one chosen
        QVERIFY(!f.exists("MASTERPOINTS.TXT"));
        QCOMPARE(kept.size(), 1);
    }
}

// A claim that grows during the tick is taken up to the last line end it had before; the rest
// is taken by the next collection.
void TestFiles::growingFileTakenToItsLastWholeLine()
{
    vx::test::ProgramFolder f;
    // The last line "6003," has no line end yet.
    f.writeBytes("Till1/Posdata/FinPoints.txt", "6001,1\r\n6002,2\r\n6003,");
    const QList<Station> stations{{1, f.file("Till1")}};
    const QString folder = f.file("Till1/Posdata");
    // The timer can only fire while the first collection below runs, 50 ms into its 100 ms tick.
    QTimer::singleShot(Tick / 2, [&] {
        const QStringList claims = claimsIn(folder);
        // By then the station file has been renamed into exactly one claim.
        QCOMPARE(claims.size(), 1);
        QFile claim(folder + "/" + claims[0]);
        QVERIFY(claim.open(QIODevice::Append));
        // Appending to the claim stands for a writer still holding the file open: it ends "6003,"
        // and adds a whole line.
        claim.write("3\r\n6004,4\r\n");
    });
    CollectResult r = CollectStationFiles(f.path(), StationPointsFile, MasterPoints, stations, ticking(Tick));
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    // Only the lines that were ended before the tick were taken; the rest of the claim waits.
    QCOMPARE(f.readBytes("MASTERPOINTS.TXT"), linesOf({"6001,1,1", "6002,2,1"}));

    // The second collection takes what was added to the same claim, "6003,3" and "6004,4".
    r = CollectStationFiles(f.path(), StationPointsFile, MasterPoints, stations, ticking(Tick));
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    QCOMPARE(f.readBytes("MASTERPOINTS.TXT"), linesOf({"6001,1,1", "6002,2,1", "6003,3,1", "6004,4,1"}));
    QCOMPARE(claimsIn(folder).size(), 1);   // kept: its writer may still hold it
    r = CollectStationFiles(f.path(), StationPointsFile, MasterPoints, stations, ticking(Tick));
    // The third finds nothing new in the claim.
    QCOMPARE(r.lines, 0);
    QVERIFY(claimsIn(folder).isEmpty());    // unchanged since it was taken whole
}

// The POS writing while collections run, holding its file open or opening it for each line,
// with one program folder collecting or two taking turns: every line reaches a merged file
// once, in order.
void TestFiles::writerHoldingFileOpen_data()
{
    QTest::addColumn<bool>("holdsOpen");
    QTest::addColumn<int>("collectors");
    QTest::newRow("held open") << true << 1;
    QTest::newRow("opened for each line") << false << 1;
    QTest::newRow("held open, two program folders") << true << 2;
    QTest::newRow("opened for each line, two program folders") << false << 2;
}

void TestFiles::writerHoldingFileOpen()
{
    QFETCH(bool, holdsOpen);
    QFETCH(int, collectors);
    vx::test::ProgramFolder f;
    QTemporaryDir other;
    // mid keeps the first program folder only, or both when two collectors take turns.
    const QStringList folders = QStringList{f.path(), other.path()}.mid(0, collectors);
    QDir().mkpath(f.file("Till1/Posdata"));
    const QByteArray station = QFile::encodeName(f.file("Till1/Posdata/FinPoints.txt"));
    // Enough lines that many collections run while the writer is still writing.
    constexpr int Lines = 20000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // O_APPEND, as a POS writes: after the station file is claimed by rename, a held
        // descriptor keeps writing into the claim while a reopen creates a new station file.
        const auto open = [&] { return ::open(station.constData(), O_WRONLY | O_APPEND | O_CREAT, 0644); };
        int fd = open();
        for (int i = 1; i <= Lines; ++i) {
            // In the per-line mode the first descriptor is already open, so each later line
            // reopens the path.
            if (!holdsOpen && i > 1)
                fd = open();
            const QByteArray line = "6001," + QByteArray::number(i) + ",S,2026-12-12,ANN,1\r\n";
            // A short write stops the writer; the counts checked below then fail.
            if (::write(fd, line.constData(), size_t(line.size())) != line.size())
                break;
            if (!holdsOpen)
                ::close(fd);
            // A short pause every 50 lines so collections get to interleave with the writing.
            if (i % 50 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        if (holdsOpen)
            ::close(fd);
        done = true;
    });
    const QList<Station> stations{{1, f.file("Till1")}};
    QStringList errors;
    int collections = 0;
    // Collections alternate between the program folders, by collections modulo collectors, for as
    // long as the writer runs, each with a 20 ms tick.
    while (!done)
        errors += CollectStationFiles(folders[collections++ % collectors], StationPointsFile, MasterPoints, stations,
                                      ticking(20)).errors;
    writer.join();
    // Three more rounds for each folder after the writer ends, so claims left by the last
    // collections are taken and then found unchanged.
    for (int i = 0; i < 3; ++i) {
        for (const QString &folder : folders)
            errors += CollectStationFiles(folder, StationPointsFile, MasterPoints, stations, ticking(20)).errors;
    }
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    // More collections than collectors: at least one ran while the writer was still writing.
    QVERIFY(collections > collectors);

    // Each merged file in order; together every line once.
    QList<int> numbers;
    for (const QString &folder : folders) {
        QFile merged(folder + "/MASTERPOINTS.TXT");
        if (!merged.exists())
            continue;   // the other program folder took every claim
        QVERIFY(merged.open(QIODevice::ReadOnly));
        int last = 0;
        // Splitting on LF leaves the CR at each line's end, hence the ",1\r" check; the empty
        // piece after the last LF is skipped.
        for (const QByteArray &line : merged.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            QVERIFY2(line.startsWith("6001,") && line.endsWith(",S,2026-12-12,ANN,1,1\r"), line.constData());
            const int n = line.split(',')[1].toInt();
            // Within one merged file the numbers only rise: lines keep their order.
            QVERIFY(n > last);
            last = n;
            numbers << n;
        }
    }
    std::sort(numbers.begin(), numbers.end());
    QCOMPARE(numbers.size(), Lines);
    QCOMPARE(numbers.first(), 1);
    QCOMPARE(numbers.last(), Lines);
    // Same count, first 1, last Lines and no duplicates after sorting: every line reached a merged
    // file exactly once.
    QCOMPARE(int(std::unique(numbers.begin(), numbers.end()) - numbers.begin()), Lines);
    // Nothing stays on the station: every claim is taken and cleared, and no new station file is
    // left.
    QVERIFY(claimsIn(f.file("Till1/Posdata")).isEmpty());
    QVERIFY(!f.exists("Till1/Posdata/FinPoints.txt"));
}

// A writer that holds the file open, pauses longer than a tick and writes again: the lines
// written after a collection took the file whole are collected by the next one.
void TestFiles::writerPausingWithFileOpen()
{
    vx::test::ProgramFolder f;
    QDir().mkpath(f.file("Till1/Posdata"));
    const int fd = ::open(QFile::encodeName(f.file("Till1/Posdata/FinPoints.txt")).constData(),
                          O_WRONLY | O_APPEND | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    const auto write = [&](const QByteArray &bytes) { return ::write(fd, bytes.constData(), size_t(bytes.size())); };
    const QList<Station> stations{{1, f.file("Till1")}};
    // Each write is one 8-byte line; the descriptor stays open over the first two collections.
    QCOMPARE(write("6001,1\r\n"), 8);
    QVERIFY(CollectStationFiles(f.path(), StationPointsFile, MasterPoints, stations, ticking(Tick)).errors.isEmpty());
    QCOMPARE(write("6001,2\r\n"), 8);
    QVERIFY(CollectStationFiles(f.path(), StationPointsFile, MasterPoints, stations, ticking(Tick)).errors.isEmpty());
    // The third line is written after two collections and only then is the file closed.
    QCOMPARE(write("6001,3\r\n"), 8);
    ::close(fd);
    // Two more collections: afterwards all three lines must be merged once and no claim may be
    // left.
    for (int i = 0; i < 2; ++i)
        QVERIFY(CollectStationFiles(f.path(), StationPointsFile, MasterPoints, stations, ticking(Tick)).errors.isEmpty());
    QCOMPARE(f.readBytes("MASTERPOINTS.TXT"), linesOf({"6001,1,1", "6001,2,1", "6001,3,1"}));
    QVERIFY(claimsIn(f.file("Till1/Posdata")).isEmpty());
}

// Claims this program folder did not make (another copy's, on another program folder) are
// left alone.
void TestFiles::othersClaimsUntouched()
{
    vx::test::ProgramFolder f;
    // A claim carrying another tag, as another copy of the program would make it on its own
    // program folder.
    f.writeLines("Till1/CARD_REGISTRATION.TXT.20261212-OTHER.COLLECTING", {"9001,1"});
    f.writeLines("Till1/CARD_REGISTRATION.TXT", {"6001,1"});
    const QList<Station> stations{{1, f.file("Till1")}};
    // Three collections in a row: the other claim is neither read nor removed, and its line never
    // reaches the merged file.
    for (int i = 0; i < 3; ++i)
        QVERIFY(CollectStationFiles(f.path(), StationCardFile, MasterCards, stations, ticking(Tick)).errors.isEmpty());
    QCOMPARE(f.readBytes("MASTERCARDS.TXT"), linesOf({"6001,1,1"}));
    QCOMPARE(f.readBytes("Till1/CARD_REGISTRATION.TXT.20261212-OTHER.COLLECTING"), linesOf({"9001,1"}));
}

void TestFiles::notRegularStationFile()
{
    vx::test::ProgramFolder f;
    f.writeLines("secret.txt", {"1,2"});
    QDir().mkpath(f.file("Till1/Posdata"));
    // The card file is a symbolic link to a file outside the station folder.
    QVERIFY(QFile::link(f.file("secret.txt"), f.file("Till1/CARD_REGISTRATION.TXT")));
    // The points file is a fifo, which would block a plain read.
    QVERIFY(::mkfifo(QFile::encodeName(f.file("Till1/Posdata/FinPoints.txt")).constData(), 0644) == 0);
    const QList<Station> stations{{1, f.file("Till1")}};
    // Each kind of file is collected on its own, and each must report exactly one error.
    for (const auto &[file, merged] : {std::pair{StationCardFile, MasterCards}, std::pair{StationPointsFile, MasterPoints}}) {
        const CollectResult r = CollectStationFiles(f.path(), file, merged, stations, ticking(Tick));
        QCOMPARE(r.errors.size(), 1);
        QVERIFY2(r.errors[0].startsWith("POS 1: ") && r.errors[0].endsWith("is not a regular file and was left as it is."),
                 qPrintable(r.errors[0]));
    }
    // The link is left in place, not renamed into a claim, and the file it points to is not
    // merged.
    QVERIFY(QFileInfo(f.file("Till1/CARD_REGISTRATION.TXT")).isSymLink());
    QVERIFY(!f.exists("MASTERCARDS.TXT"));
    QVERIFY(!f.exists("MASTERPOINTS.TXT"));
}

void TestFiles::failedMergeKeepsEveryLine()
{
    vx::test::ProgramFolder f;
    f.writeLines("Till1/Posdata/FinPoints.txt", {"6001,10,S1,2026-12-12,ANN,1"});
    QDir().mkpath(f.file("MASTERPOINTS.TXT"));   // a folder in the way: the merge cannot be written
    const QList<Station> stations{{1, f.file("Till1")}};
    CollectResult r = CollectStationFiles(f.path(), StationPointsFile, MasterPoints, stations, ticking(Tick));
    // The merge fails, yet the station file has already been claimed: the claim keeps the line.
    QCOMPARE(r.errors.size(), 1);
    QVERIFY2(r.errors[0].contains("MASTERPOINTS.TXT could not be written"), qPrintable(r.errors[0]));
    QCOMPARE(r.lines, 0);
    QVERIFY(!f.exists("Till1/Posdata/FinPoints.txt"));
    QCOMPARE(claimsIn(f.file("Till1/Posdata")).size(), 1);

    // The POS goes on writing; the next collection gathers both.
    f.writeLines("Till1/Posdata/FinPoints.txt", {"6002,5,S2,2026-12-12,BOB,1"});
    // The folder in the way is removed, so the merged file can now be written.
    QDir().rmdir(f.file("MASTERPOINTS.TXT"));
    r = CollectStationFiles(f.path(), StationPointsFile, MasterPoints, stations, ticking(Tick));
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    // Two lines: the old claim's first, then the new station file's.
    QCOMPARE(r.lines, 2);
    QCOMPARE(f.readBytes("MASTERPOINTS.TXT"),
             QByteArray("6001,10,S1,2026-12-12,ANN,1,1\r\n6002,5,S2,2026-12-12,BOB,1,1\r\n"));
}

// A merged file that runs out of space is cut back; the claim keeps its lines until the
// disk has room again.
void TestFiles::fullDiskKeepsTheClaim()
{
    // A small filesystem of 1 MiB; the test is skipped where it cannot be mounted.
    vx::test::SmallDisk disk(1024 * 1024);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    QFile ballast(disk.path() + "/ballast");
    QVERIFY(ballast.open(QIODevice::WriteOnly));
    // 700 KiB of ballast leaves less room than the 600 KiB of lines need.
    QVERIFY(ballast.write(QByteArray(700 * 1024, 'x')) == 700 * 1024);
    ballast.close();
    vx::test::ProgramFolder f;
    QByteArray bytes;
    QStringList expected;
    // Lines are added until the station file holds at least 600 KiB.
    for (int i = 1; bytes.size() < 600 * 1024; ++i) {
        bytes += "6001," + QByteArray::number(i) + ",S,2026-12-12,ANN,1\r\n";
        expected << QString("6001,%1,S,2026-12-12,ANN,1,1").arg(i);
    }
    f.writeBytes("Till1/Posdata/FinPoints.txt", bytes);
    const QList<Station> stations{{1, f.file("Till1")}};

    // The small disk serves as the program folder, so only the merged file runs out of space; the
    // station folder lies elsewhere.
    CollectResult r = CollectStationFiles(disk.path(), StationPointsFile, MasterPoints, stations, ticking(Tick));
    QCOMPARE(r.errors.size(), 1);
    QVERIFY2(r.errors[0].contains("MASTERPOINTS.TXT could not be written: the disk is full"), qPrintable(r.errors[0]));
    // The merged file is cut back to its length before the merge, zero here, so no partial line
    // stays in it.
    QCOMPARE(QFileInfo(disk.path() + "/MASTERPOINTS.TXT").size(), 0);
    QCOMPARE(claimsIn(f.file("Till1/Posdata")).size(), 1);

    // Removing the ballast frees room for the whole merge.
    QVERIFY(ballast.remove());
    r = CollectStationFiles(disk.path(), StationPointsFile, MasterPoints, stations, ticking(Tick));
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    QFile merged(disk.path() + "/MASTERPOINTS.TXT");
    QVERIFY(merged.open(QIODevice::ReadOnly));
    // Every line reaches the merged file once, in order, taken from the kept claim.
    QCOMPARE(merged.readAll(), linesOf(expected));
}

// Whatever a kill left of a move of lines, finishing it gives the target its own lines and
// the moved ones once.
void TestFiles::appendOnceFinishedAfterKill_data()
{
    QTest::addColumn<QByteArray>("target");   // as the kill left it
    QTest::addColumn<bool>("movedRemoved");   // the moved file was removed already
    // The moved lines "c" and "d" sit in the file named with .APPENDING; the target already holds
    // its own lines "a" and "b".
    QTest::newRow("renamed, nothing copied") << QByteArray("a\r\nb\r\n") << false;
    // The copy stopped mid-line, after the CR of "c" and before its LF.
    QTest::newRow("half copied") << QByteArray("a\r\nb\r\nc\r") << false;
    QTest::newRow("copied, not removed") << QByteArray("a\r\nb\r\nc\r\nd\r\n") << false;
    // The move finished and its file is gone: finishing must change nothing.
    QTest::newRow("done") << QByteArray("a\r\nb\r\nc\r\nd\r\n") << true;
}

void TestFiles::appendOnceFinishedAfterKill()
{
    QFETCH(QByteArray, target);
    QFETCH(bool, movedRemoved);
    vx::test::ProgramFolder f;
    f.writeBytes("UNALLOCATEDPOINTS.TXT", target);
    if (!movedRemoved)
        f.writeBytes("UNALLOCATEDPOINTS.TXT.6.APPENDING", "c\r\nd\r\n");
    // An empty list from FinishAppends means no error.
    QVERIFY(FinishAppends(f.path()).isEmpty());
    QCOMPARE(f.readBytes("UNALLOCATEDPOINTS.TXT"), QByteArray("a\r\nb\r\nc\r\nd\r\n"));
    // No .APPENDING file stays behind.
    QCOMPARE(QDir(f.path()).entryList({"*.APPENDING"}, QDir::Files), QStringList());
}

void TestFiles::putBack_data()
{
    QTest::addColumn<QByteArray>("claim");
    QTest::addColumn<QByteArray>("home");   // null: none
    QTest::addColumn<QByteArray>("after");  // null: no file
    // The claimed lines become the home file again when that file is gone.
    QTest::newRow("home gone") << QByteArray("a\r\n") << QByteArray() << QByteArray("a\r\n");
    // When the station made the home file again, the claim's lines go first, then the new ones:
    // "a" before "b".
    QTest::newRow("home made again") << QByteArray("a\r\n") << QByteArray("b\r\n") << QByteArray("a\r\nb\r\n");
    // An empty claim creates no home file.
    QTest::newRow("empty claim") << QByteArray("") << QByteArray() << QByteArray();
}

void TestFiles::putBack()
{
    QFETCH(QByteArray, claim);
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, after);
    vx::test::ProgramFolder f;
    f.writeBytes("MASTERPOINTS.X.UPLOADING", claim);
    if (!home.isNull())
        f.writeBytes("MASTERPOINTS.TXT", home);
    QVERIFY(PutBack(f.file("MASTERPOINTS.X.UPLOADING"), f.file("MASTERPOINTS.TXT")).ok());
    QVERIFY(!f.exists("MASTERPOINTS.X.UPLOADING"));
    QCOMPARE(f.exists("MASTERPOINTS.TXT"), !after.isNull());
    if (!after.isNull())
        QCOMPARE(f.readBytes("MASTERPOINTS.TXT"), after);
}

void TestFiles::uploadableLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("card");
    QTest::addColumn<bool>("points");

    // A card line needs a card number, a cell field that may be empty, and the row appended at
    // collection.
    QTest::newRow("card line") << "6001,0825550101,1" << true << false;
    QTest::newRow("card without cell") << "6001,,1" << true << false;
    // Two fields only: no cell field besides the row.
    QTest::newRow("card line too short") << "6001,1" << false << false;
    // A card number of only a space is refused.
    QTest::newRow("empty card number") << " ,0825550101,1" << false << false;
    // A points line passes both checks: a points line is also shaped like a card line.
    QTest::newRow("points line") << "6001,10,S1,2026-12-12,ANN,1,2" << true << true;
    QTest::newRow("points line with own seventh field") << "6001,10,S1,2026-12-12,ANN,1,x,2" << true << true;
    // Six fields, row included, are still accepted as points.
    QTest::newRow("points line without its till") << "6001,10,S1,2026-12-12,ANN,2" << true << true;
    // Five fields are too few for points.
    QTest::newRow("points line too short") << "6001,10,S1,2026-12-12,2" << true << false;
    QTest::newRow("points without card") << ",10,S1,2026-12-12,ANN,1,2" << false << false;
    QTest::newRow("only a row number") << ",1" << false << false;
    // A NUL or another control character in the card number makes the line fit neither check.
    QTest::newRow("card number with a NUL") << QString("60\u000001,0825550101,1") << false << false;
    QTest::newRow("card number with a control character") << "\u00017001,10,S1,2026-12-12,ANN,1,2" << false << false;
}

void TestFiles::uploadableLines()
{
    QFETCH(QString, line);
    QFETCH(bool, card);
    QFETCH(bool, points);
    QCOMPARE(IsUploadableCardLine(line), card);
    QCOMPARE(IsUploadablePointsLine(line), points);
}

void TestFiles::pointsBalance_data()
{
    QTest::addColumn<double>("previous");
    QTest::addColumn<double>("points");
    QTest::addColumn<qint64>("balance");
    QTest::addColumn<bool>("overflow");

    QTest::newRow("adds") << 100.0 << 10.0 << qint64(110) << false;
    // Rounding is half to even: 2.5 gives 2, 3.5 gives 4.
    QTest::newRow("half to even down") << 0.0 << 2.5 << qint64(2) << false;
    QTest::newRow("half to even up") << 0.0 << 3.5 << qint64(4) << false;
    // 5 + (-7.25) = -2.25, which rounds to -2.
    QTest::newRow("negative") << 5.0 << -7.25 << qint64(-2) << false;
    // 2147483640 + 7 = 2147483647, the largest 32-bit signed value, still fits.
    QTest::newRow("largest") << 2147483640.0 << 7.0 << qint64(2147483647) << false;
    // One more than that throws vx::db::Error instead of giving a balance.
    QTest::newRow("beyond 32 bits") << 2147483647.0 << 1.0 << qint64(0) << true;
}

void TestFiles::pointsBalance()
{
    QFETCH(double, previous);
    QFETCH(double, points);
    QFETCH(qint64, balance);
    QFETCH(bool, overflow);
    // On overflow no value is compared: the call must throw.
    if (overflow)
        QVERIFY_THROWS_EXCEPTION(vx::db::Error, PointsBalance(previous, points));
    else
        QCOMPARE(PointsBalance(previous, points), balance);
}

void TestFiles::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Whole values show no decimal point, fractions keep theirs, and negative numbers keep their
    // minus sign.
    QTest::newRow("whole") << 123.0 << "123";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("fraction") << 2.5 << "2.5";
    QTest::newRow("negative") << -4.0 << "-4";
}

void TestFiles::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(NumberText(value), text);
}

// QTEST_MAIN builds the application object, so the QTimer in growingFileTakenToItsLastWholeLine
// has an event dispatcher to fire on.
QTEST_MAIN(TestFiles)
#include "test_files.moc"
