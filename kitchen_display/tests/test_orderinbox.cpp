// The KDSOrders helpers: a free name in a folder, moving a file into a folder, and the
// "still being written" test.
#include <QtTest>

#include "orderinbox.h"
#include "kdsstate.h"

#include <vx/messages.h>
#include <vx/testfolder.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
    void recentlyChanged_data();
    void recentlyChanged();
    void vanishedFileIsSkippedSilently();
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

void TestOrderInbox::recentlyChanged_data()
{
    QTest::addColumn<int>("ageSeconds");   // -1: no such file
    QTest::addColumn<bool>("recent");

    QTest::newRow("just written") << 0 << true;
    QTest::newRow("a minute ago") << 60 << false;
    QTest::newRow("no such file") << -1 << false;
}

void TestOrderInbox::recentlyChanged()
{
    QFETCH(int, ageSeconds);
    QFETCH(bool, recent);

    QTemporaryDir dir;
    const QString path = dir.filePath("order.txt");
    if (ageSeconds >= 0) {
        writeFile(path, "x");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }
    QCOMPARE(kds::orderinbox::recentlyChanged(path, kds::OrderInbox::SettleMs), recent);
}

// A file listed but gone before it is read (another station took it, or the writer renamed
// it) is no failure: nothing is reported, nothing is written, nothing moves to Failed.
void TestOrderInbox::vanishedFileIsSkippedSilently()
{
    vx::test::ProgramFolder folder;
    folder.createDatabase("Posdata/KDS.mdb", "KDS");
    QDir(folder.path()).mkdir("KDSOrders");
    kds::KdsState state;
    state.KdsPath = state.AppDir;
    kds::OrderInbox inbox(state, [&state] { return state.ordersFolder(); });
    vx::MessageScript messages;
    bool wrote = false;
    const auto outcome = inbox.importFile(
        "gone.txt", [](const QStringList &, QString *) { return true; },
        [&wrote](vx::db::Connection &) { wrote = true; return QStringList(); });
    QCOMPARE(outcome, kds::OrderInbox::Outcome::Deferred);
    QVERIFY(messages.shown.empty());
    QVERIFY(!wrote);
    QVERIFY(!folder.exists("KDSOrders/Failed"));
}

QTEST_MAIN(TestOrderInbox)
#include "test_orderinbox.moc"
