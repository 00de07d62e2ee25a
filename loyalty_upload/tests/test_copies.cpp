// Two copies of the built loyaltypush on one program folder, driven at once by the robot:
// one runs, the other says so and ends without touching a file, and nothing is lost or
// posted twice.
#include <QtTest>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include "loyal_runs.h"

using namespace loyaltest;

namespace {

const QString AlreadyRunning = "MSGBOX Loyaltypush: Loyaltypush is already running on this program folder.";

// Every file below the program folder with a hash of its bytes.
QStringList snapshot(const LoyalFolder &f)
{
    QStringList files;
    QDirIterator it(f.folder.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        files << QDir(f.folder.path()).relativeFilePath(path) + ' '
                     + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    }
    files.sort();
    return files;
}

// A copy started in the background.
struct Copy {
    QProcess process;
    Copy(const LoyalFolder &f, const QString &steps)
    {
        process.setProcessEnvironment(vx::test::withRobot(f.folder.environment(), steps));
        process.start(vx::test::executable("loyaltypush"), {});
    }
    ~Copy()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    bool finished() { return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit; }
    QString standardError() { return QString::fromLocal8Bit(process.readAllStandardError()); }
};

void checkPostedOnce(const LoyalFolder &f)
{
    QCOMPARE(postedRows(f), QStringList({"500|1|10", "500|5|5", "501|4|4"}));
    QCOMPARE(balance(f, 500), qint64(115));
    QCOMPARE(cards(f), QStringList({"6001|500", "6002|501", "6005|1041", "6006|1042"}));
    QCOMPARE(f.lines("UNALLOCATEDPOINTS.TXT"), QStringList{Unknown});
    QCOMPARE(leftovers(f), QStringList());
}

} // namespace

class TestCopies : public QObject {
    Q_OBJECT
private slots:
    void secondCopyWhileFirstWorks_data();
    void secondCopyWhileFirstWorks();
    void startedTogether_data();
    void startedTogether();
};

void TestCopies::secondCopyWhileFirstWorks_data()
{
    // Where the first copy is held while the second one starts.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("collected") << "click frmMain/cmdCollect\n" << "click frmMain/cmdUpload\n";
    QTest::newRow("uploaded, nothing collected since")
        << "click frmMain/cmdCollect\nclick frmMain/cmdUpload\n" << "click frmMain/cmdCollect\ntry frmMain/cmdUpload\n";
}

// A second copy opened while the first one works ends at once: it neither takes the first
// one's files for leftovers of a crash nor collects or uploads anything.
void TestCopies::secondCopyWhileFirstWorks()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    LoyalFolder f;
    stationsFixture(f);
    QTemporaryDir handshake;
    const QString held = handshake.filePath("held"), go = handshake.filePath("go");
    Copy first(f, before + "touch " + held + "\nwait " + go + "\n" + after + "click frmMain/cmdClose\n");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(held), 60000);

    const QStringList files = snapshot(f);
    const Run second = runLoyaltypush(f, CollectUploadIfAny);
    QVERIFY2(second.finished, qPrintable(second.standardError));
    QCOMPARE(second.exitCode, 1);
    QCOMPARE(messageLines(second), QStringList{AlreadyRunning});
    QCOMPARE(snapshot(f), files);

    QFile(go).open(QIODevice::WriteOnly);
    QVERIFY(first.finished());
    QCOMPARE(first.process.exitCode(), 0);
    checkPostedOnce(f);
}

void TestCopies::startedTogether_data()
{
    QTest::addColumn<QString>("steps");
    QTest::newRow("collect and upload") << CollectUploadIfAny;
    QTest::newRow("again") << CollectUploadIfAny;
    QTest::newRow("once more") << CollectUploadIfAny;
}

// Two copies started at the same moment: exactly one runs.
void TestCopies::startedTogether()
{
    QFETCH(QString, steps);
    LoyalFolder f;
    stationsFixture(f);
    Copy a(f, steps), b(f, steps);
    QVERIFY(a.finished());
    QVERIFY(b.finished());
    const QString errA = a.standardError(), errB = b.standardError();
    const int codeA = a.process.exitCode(), codeB = b.process.exitCode();
    QVERIFY2((codeA == 0 && codeB == 1) || (codeA == 1 && codeB == 0), qPrintable(errA + errB));
    QVERIFY2((codeA == 1 ? errA : errB).contains(AlreadyRunning), qPrintable(errA + errB));
    checkPostedOnce(f);
}

QTEST_MAIN(TestCopies)
#include "test_copies.moc"
