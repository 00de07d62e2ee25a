// Raw print jobs: queue names, jobs written to a folder, jobs handed to lp, calls out of order.
#include <QtTest>

#include <QTemporaryDir>
#include <vx/filecheck.h>
#include <vx/rawprinter.h>
#include <vx/scopedstate.h>

using vx::test::fileBytes;

using vx::test::EnvVar;

namespace {

// One whole job; true when endDoc delivered it.
bool printJob(const QString &printer, const QList<QByteArray> &pieces, const QString &document = QStringLiteral("Docket"))
{
    // A fresh RawPrinter for each job, driven through open, startDoc, startPage, writes, endPage,
    // endDoc and close in that order; the first step that fails returns false and skips the rest.
    vx::RawPrinter p;
    // startDoc hands back a job number, and 0 means it refused, so the comparison with 0 is the
    // failure check.
    if (!p.open(printer) || p.startDoc(document, QStringLiteral("RAW")) == 0 || !p.startPage())
        return false;
    for (const QByteArray &piece : pieces)
        if (p.write(piece) != piece.size())
            return false;
    // Both results are taken before either is checked, so endDoc runs even when endPage fails.
    const bool pageEnded = p.endPage();
    const bool delivered = p.endDoc();
    // close() comes first in the chain, so it runs whatever the page and document results were.
    return p.close() && pageEnded && delivered;
}

// A folder with an executable "lp" that records its arguments (one a line) and its input,
// and exits with $FAKE_LP_EXIT.
class FakeLp {
public:
    FakeLp()
    {
        // The script is named lp, so putting this folder first in PATH makes a call to lp find it
        // before any system one.
        const QString script = dir.filePath(QStringLiteral("lp"));
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        // printf '%s\n' puts each argument on a line of its own, so an argument with spaces or
        // quotes reads back whole; cat stores standard input; the optional loop polls every 20 ms
        // for a file to appear; the exit code is 0 when FAKE_LP_EXIT is unset.
        f.write("#!/bin/sh\n"
                "printf '%s\\n' \"$@\" > \"$FAKE_LP_OUT.args\"\n"
                "cat > \"$FAKE_LP_OUT.data\"\n"
                "if [ -n \"$FAKE_LP_WAIT_FOR\" ]; then while [ ! -e \"$FAKE_LP_WAIT_FOR\" ]; do sleep 0.02; done; fi\n"
                "exit ${FAKE_LP_EXIT:-0}\n");
        f.close();
        // Without the owner's execute bit the shell could not run the script.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Holds the script and everything it records, and is deleted with the FakeLp.
    QTemporaryDir dir;
    // Base name only: the script appends .args and .data to it.
    QString out() const { return dir.filePath(QStringLiteral("job")); }
};

} // namespace

class TestRawPrinter : public QObject {
    Q_OBJECT
private slots:
    void queueName_data();
    void queueName();
    void jobsGoToNumberedFiles();
    void callsOutOfOrder();
    void jobGoesToLp();
    void lpRefusesOrIsMissing_data();
    void lpRefusesOrIsMissing();
    void callerServesEventsWhileLpWaits();
    void documentGoesToLp_data();
    void documentGoesToLp();
};

void TestRawPrinter::queueName_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QString>("queue");
    // Characters other than letters, digits, '_' and '-' become '_': " / " gives "___", each
    // space, "(" and ")" gives one, so the name ends in "Copy_2_".
    QTest::newRow("docket printer") << "Generic / Text Only (Copy 2)" << "Generic___Text_Only__Copy_2_";
    // Letters, digits, '_' and '-' pass unchanged.
    QTest::newRow("kept as it is") << "Kitchen_1-hot" << "Kitchen_1-hot";
    // Traced: '.', '.' and '\\' give "___", then "caf", then the accented letter and the '.' give
    // "__", then "prn"; non-ASCII letters are replaced too.
    QTest::newRow("dots, slashes, accents") << "..\\caf\u00e9.prn" << "___caf__prn";
    // The four UTF-8 bytes form one code point, held as two UTF-16 units in the QString, yet only
    // one '_' comes out, so names are mapped per code point.
    QTest::newRow("character beyond 16 bits is one") << QString::fromUtf8("A\xF0\x9F\x8D\x94" "B") << "A_B";
}

void TestRawPrinter::queueName()
{
    QFETCH(QString, printer);
    QFETCH(QString, queue);
    QCOMPARE(vx::RawPrinter::queueName(printer), queue);
}

void TestRawPrinter::jobsGoToNumberedFiles()
{
    QTemporaryDir tmp;
    // Two folder levels that do not exist yet; the files found under them show the whole path is
    // created.
    const QString folder = tmp.filePath(QStringLiteral("printed/jobs"));   // made on first use
    // A non-empty folder in this variable sends jobs to files instead of lp.
    EnvVar dir(vx::RawPrinter::PrinterDirVariable, folder.toLocal8Bit());
    const QString printer = QStringLiteral("Generic / Text Only (Copy 2)");
    // Files are named <queue>-<n>.prn, with n counting from 1.
    const QString first = folder + QStringLiteral("/Generic___Text_Only__Copy_2_-1.prn");
    const QString second = folder + QStringLiteral("/Generic___Text_Only__Copy_2_-2.prn");
    const QString third = folder + QStringLiteral("/Generic___Text_Only__Copy_2_-3.prn");

    // The length is given explicitly so the embedded NUL does not end the array; the bytes must
    // come through unchanged.
    const QByteArray binary("\x1B\x40\x00\xFF\r\n", 6);
    // Two writes in one document end up concatenated in a single file.
    QVERIFY(printJob(printer, {binary, QByteArray("two")}));
    QCOMPARE(fileBytes(first), binary + "two");
    QVERIFY(printJob(printer, {QByteArray("next")}));
    QCOMPARE(fileBytes(second), QByteArray("next"));
    QCOMPARE(fileBytes(first), binary + "two");   // never overwritten

    // A freed number is used again; numbers in use are skipped.
    QVERIFY(QFile::remove(first));
    // With -1 removed and -2 still present, the lowest free number, 1, is taken.
    QVERIFY(printJob(printer, {QByteArray("again")}));
    QCOMPARE(fileBytes(first), QByteArray("again"));
    // 1 and 2 are now taken, so this job gets 3.
    QVERIFY(printJob(printer, {}));
    QCOMPARE(fileBytes(third), QByteArray());     // an empty job is a file too
}

void TestRawPrinter::callsOutOfOrder()
{
    QTemporaryDir tmp;
    EnvVar dir(vx::RawPrinter::PrinterDirVariable, tmp.path().toLocal8Bit());

    vx::RawPrinter p;
    // An empty name is refused, and every call after it fails as on a printer that is not open.
    QVERIFY(!p.open(QString()));
    QCOMPARE(p.startDoc(QStringLiteral("d"), QStringLiteral("RAW")), 0);   // not open
    QCOMPARE(p.write("x"), qint64(0));
    QVERIFY(!p.endDoc());
    QVERIFY(!p.close());

    QVERIFY(p.open(QStringLiteral("P")));
    // A second open while open is refused and keeps the first name.
    QVERIFY(!p.open(QStringLiteral("Q")));
    QCOMPARE(p.printerName(), QStringLiteral("P"));
    // Only the RAW datatype is accepted; "raw" below passing shows the match ignores case.
    QCOMPARE(p.startDoc(QStringLiteral("d"), QStringLiteral("TEXT")), 0);
    // A page needs a started document.
    QVERIFY(!p.startPage());
    // A write with no document returns 0, and "lost" never appears in P-1.prn.
    QCOMPARE(p.write("lost"), qint64(0));
    const int job = p.startDoc(QStringLiteral("d"), QStringLiteral("raw"));
    QVERIFY(job > 0);
    QCOMPARE(p.startDoc(QStringLiteral("d"), QStringLiteral("RAW")), 0);   // one at a time
    // endPage without startPage fails, but the document stays open.
    QVERIFY(!p.endPage());
    // Writes are taken once a document has started, even without a page.
    QCOMPARE(p.write("kept"), qint64(4));
    QVERIFY(p.endDoc());
    QCOMPARE(fileBytes(tmp.filePath(QStringLiteral("P-1.prn"))), QByteArray("kept"));
    // Job numbers rise from one document to the next on the same printer.
    QVERIFY(p.startDoc(QStringLiteral("d"), QStringLiteral("RAW")) > job);

    // Closing with a document not ended drops it.
    QCOMPARE(p.write("dropped"), qint64(7));
    QVERIFY(p.close());
    QVERIFY(!p.isOpen());
    // No P-2.prn: the document that was never ended made no file.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files), QStringList{"P-1.prn"});
}

void TestRawPrinter::jobGoesToLp()
{
    FakeLp lp;
    // An empty folder variable sends jobs to lp.
    EnvVar noDir(vx::RawPrinter::PrinterDirVariable, QByteArray());
    EnvVar path("PATH", lp.dir.path().toLocal8Bit() + ':' + qgetenv("PATH"));
    EnvVar out("FAKE_LP_OUT", lp.out().toLocal8Bit());
    EnvVar exitCode("FAKE_LP_EXIT", "0");

    // Bytes including a NUL must reach lp's standard input unchanged.
    const QByteArray data("\x1B\x40\x1D\x56\x42\x00 text\r\n", 12);
    // The title holds quotes, a semicolon and $( ), and it comes back as one argument, unexpanded,
    // so no shell interpreted it.
    QVERIFY(printJob(QStringLiteral("Generic / Text Only (Copy 2)"), {data}, QStringLiteral("Docket 'one'; $(x)")));
    QCOMPARE(fileBytes(lp.out() + ".data"), data);
    QCOMPARE(fileBytes(lp.out() + ".args"),
             QByteArray("-d\nGeneric___Text_Only__Copy_2_\n-o\nraw\n-t\nDocket 'one'; $(x)\n"));
}

void TestRawPrinter::lpRefusesOrIsMissing_data()
{
    QTest::addColumn<bool>("lpThere");
    // lp is found but exits with 1, as it does for an unknown queue.
    QTest::newRow("queue missing: lp fails") << true;
    QTest::newRow("no lp") << false;
}

void TestRawPrinter::lpRefusesOrIsMissing()
{
    QFETCH(bool, lpThere);
    FakeLp lp;
    QTemporaryDir empty;
    EnvVar noDir(vx::RawPrinter::PrinterDirVariable, QByteArray());
    // Without lp, PATH holds only an empty folder, so lp cannot be found at all.
    EnvVar path("PATH", (lpThere ? lp.dir.path() : empty.path()).toLocal8Bit() + (lpThere ? ":" + qgetenv("PATH") : QByteArray()));
    EnvVar out("FAKE_LP_OUT", lp.out().toLocal8Bit());
    EnvVar exitCode("FAKE_LP_EXIT", "1");

    vx::RawPrinter p;
    QVERIFY(p.open(QStringLiteral("No such printer")));
    // open and startDoc succeed even for an unknown printer; the failure shows up only at endDoc.
    QVERIFY(p.startDoc(QStringLiteral("Docket"), QStringLiteral("RAW")) > 0);
    QCOMPARE(p.write("data"), qint64(4));
    QVERIFY(!p.endDoc());    // nothing delivered, nothing raised
    QVERIFY(p.close());
    // The fake lp recorded input only in the row where it was on PATH.
    QCOMPARE(QFile::exists(lp.out() + ".data"), lpThere);
}

// An lp that hangs until the calling thread's own timer releases it: endDoc served that
// thread's events meanwhile, so a window printing stays answering.
void TestRawPrinter::callerServesEventsWhileLpWaits()
{
    FakeLp lp;
    const QString release = lp.dir.filePath(QStringLiteral("release"));
    EnvVar noDir(vx::RawPrinter::PrinterDirVariable, QByteArray());
    EnvVar path("PATH", lp.dir.path().toLocal8Bit() + ':' + qgetenv("PATH"));
    EnvVar out("FAKE_LP_OUT", lp.out().toLocal8Bit());
    EnvVar exitCode("FAKE_LP_EXIT", "0");
    // Makes the fake lp block until the release file exists.
    EnvVar waitFor("FAKE_LP_WAIT_FOR", release.toLocal8Bit());

    int ticks = 0;
    QTimer timer;
    // The third tick, about 60 ms in, creates the release file; if endDoc blocked this thread's
    // event loop the timer could never fire and lp would wait for ever.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 3) {
            QFile f(release);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    });
    timer.start(20);
    QVERIFY(printJob(QStringLiteral("Kitchen"), {"docket"}));
    // At least three ticks show that timer events were delivered while printJob ran.
    QVERIFY(ticks >= 3);
    QCOMPARE(fileBytes(lp.out() + ".data"), QByteArray("docket"));
}

void TestRawPrinter::documentGoesToLp_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QByteArray>("exitCode");
    QTest::addColumn<QByteArray>("args");
    QTest::addColumn<QString>("error");
    // A document keeps the printer's name as chosen, spaces and all, passes copies with -n, and
    // gets no -o raw.
    QTest::newRow("chosen printer, two copies") << "Front desk" << 2 << QByteArray("0")
                                                << QByteArray("-d\nFront desk\n-n\n2\n-t\nTicket 5000\n") << QString();
    // An empty printer name leaves out -d, and a single copy leaves out -n.
    QTest::newRow("default destination") << "" << 1 << QByteArray("0") << QByteArray("-t\nTicket 5000\n") << QString();
    // A non-zero exit comes back as a message that carries the exit code.
    QTest::newRow("refused") << "Gone" << 1 << QByteArray("1") << QByteArray("-d\nGone\n-t\nTicket 5000\n")
                             << "lp refused the job (exit code 1)";
}

// A document goes to lp as it is (no raw option, the printer's name as chosen); a refusal
// comes back as its reason.
void TestRawPrinter::documentGoesToLp()
{
    QFETCH(QString, printer);
    QFETCH(int, copies);
    QFETCH(QByteArray, exitCode);
    FakeLp lp;
    EnvVar noDir(vx::RawPrinter::PrinterDirVariable, QByteArray());
    EnvVar path("PATH", lp.dir.path().toLocal8Bit() + ':' + qgetenv("PATH"));
    EnvVar out("FAKE_LP_OUT", lp.out().toLocal8Bit());
    EnvVar code("FAKE_LP_EXIT", exitCode);
    // Set to true first, so the check below shows printDocument cleared it in every row, the
    // refused one included.
    bool gaveUp = true;
    const QString error = vx::printDocument(printer, QStringLiteral("Ticket 5000"), copies, "%PDF-1.4 ...", nullptr, &gaveUp);
    // An empty QString stands for success.
    QTEST(error, "error");
    QVERIFY(!gaveUp);
    QTEST(fileBytes(lp.out() + ".args"), "args");
    QCOMPARE(fileBytes(lp.out() + ".data"), QByteArray("%PDF-1.4 ..."));
}

// Runs under a QCoreApplication, which gives the timer in callerServesEventsWhileLpWaits an event
// loop.
QTEST_GUILESS_MAIN(TestRawPrinter)
#include "test_rawprinter.moc"
