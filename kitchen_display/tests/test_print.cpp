// "Print": the docket file of the selected order and the raw docket sent to the printer.
#include <QtTest>

#include "frmprint.h"
#include "screen_fixture.h"

#include <QTemporaryDir>
#include <vx/messages.h>
#include <vx/textfile.h>
#include <vx/twips.h>

using kdstest::Line;
using kdstest::Screen;

namespace {

Line item(const QString &d) { return Line{d, 0, false, {}}; }
Line modifier(const QString &d) { return Line{d, 1, false, {}}; }

QByteArray hex(const char *spaced) { return QByteArray::fromHex(QByteArray(spaced).replace(' ', "")); }

// Jobs of the docket printer go to files in a folder of their own.
class PrinterFolder {
public:
    PrinterFolder() : m_old(qgetenv(vx::RawPrinter::PrinterDirVariable))
    {
        qputenv(vx::RawPrinter::PrinterDirVariable, m_dir.path().toLocal8Bit());
    }
    ~PrinterFolder()
    {
        if (m_old.isNull())
            qunsetenv(vx::RawPrinter::PrinterDirVariable);
        else
            qputenv(vx::RawPrinter::PrinterDirVariable, m_old);
    }
    QStringList jobs() const { return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name); }
    QByteArray job(int n) const
    {
        QFile f(m_dir.filePath(QStringLiteral("Generic___Text_Only__Copy_2_-%1.prn").arg(n)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

// An order of the given lines on panel 2, the panel selected.
int selectOrder(Screen &sc, const QList<Line> &lines)
{
    const int other = sc.addOrder("900", {item("Soup")});
    const int id = sc.addOrder("901", lines);
    sc.db.execute("UPDATE tblOrder SET Cashier = ?, CustName = ?, TimeOrder = ? WHERE ID = ?",
                  {"Maria", "Ms Patel", "11:05:31", id});
    sc.loadList();
    sc.show(1, other);
    sc.show(2, id);
    sc.form->Grid(2, 0)->clickCell(1, 2);
    return id;
}

} // namespace

class TestPrint : public QObject {
    Q_OBJECT
private slots:
    void docketPieces_data();
    void docketPieces();
    void docketOfTheSelectedOrder();
    void wholeOrderOnTheDocket();
    void boldLineAndHeaderOnly();
    void missingDetailFile();
    void nothingPrintedWithoutTheSelectedOrder_data();
    void nothingPrintedWithoutTheSelectedOrder();
    void detailFileCannotBeWritten();
    void hangingPrinterCommand_data();
    void hangingPrinterCommand();
};

void TestPrint::docketPieces_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("body");   // after the header block
    const QByteArray end = hex("1B 21 00 0A 0A 1B 21 00 1B 47 00 1D 56 42 00");

    QTest::newRow("no lines") << QStringList{} << end;
    QTest::newRow("plain line") << QStringList{"2       Chips"} << hex("1B 21 00") + "2       Chips\r\n" + end;
    QTest::newRow("<B> line: double height, mark removed")
        << QStringList{"<B>TABLE 12"} << hex("1B 21 10") + "TABLE 12\r\n" + end;
    QTest::newRow("<B> alone") << QStringList{"<B>"} << hex("1B 21 10") + "\r\n" + end;
    QTest::newRow("mark elsewhere or in lower case is text")
        << QStringList{"<b>x", " <B>y"} << hex("1B 21 00") + "<b>x\r\n" + hex("1B 21 00") + " <B>y\r\n" + end;
    QTest::newRow("empty line") << QStringList{""} << hex("1B 21 00") + "\r\n" + end;
    QTest::newRow("ANSI code page") << QStringList{"1       Cr\u00e8me br\u00fbl\u00e9e \u20ac"}
                                    << hex("1B 21 00") + "1       Cr\xE8me br\xFBl\xE9" "e \x80\r\n" + end;
}

void TestPrint::docketPieces()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, body);
    QCOMPARE(kds::DocketOpening().join(), hex("1B 40 1B 47 01"));
    const QByteArray header =
        hex("1B 61 01 1B 21 10") + "T1\r\nC\r\n12:00\r\nCust\r\n" + hex("1B 21 00 1B 61 00 0A");
    QCOMPARE(kds::DocketBody({"T1", "C", "12:00", "Cust"}, lines).join(), header + body);
}

void TestPrint::docketOfTheSelectedOrder()
{
    PrinterFolder printer;
    Screen sc(Screen::Picking);
    vx::MessageScript messages;
    selectOrder(sc, {item("Burger")});

    sc.form->cmdPrint->performClick();

    // The docket file: quantity, seven blanks, description.
    QCOMPARE(sc.folder.readBytes("printDetail.txt"), QByteArray("1       Burger\r\n"));
    QCOMPARE(sc.state.PrintTableNo, QStringLiteral("901"));
    QCOMPARE(sc.state.PrintCashier, QStringLiteral("Maria"));
    QCOMPARE(sc.state.PrintTime, QStringLiteral("11:05"));
    QCOMPARE(sc.state.PrintCustomer, QStringLiteral("Ms Patel"));
    QCOMPARE(sc.state.PrintGrid.data(), sc.form->Grid(2, 0));

    // One raw job: four header values and one docket line.
    QCOMPARE(printer.jobs(), QStringList{"Generic___Text_Only__Copy_2_-1.prn"});
    QCOMPARE(printer.job(1), hex("1B 40 1B 47 01 1B 61 01 1B 21 10") + "901\r\nMaria\r\n11:05\r\nMs Patel\r\n"
                                 + hex("1B 21 00 1B 61 00 0A 1B 21 00") + "1       Burger\r\n"
                                 + hex("1B 21 00 0A 0A 1B 21 00 1B 47 00 1D 56 42 00"));
    QVERIFY(!sc.state.frmPrint);   // unloaded after the print
    QVERIFY(!sc.folder.exists("PrintCompleteFail"));
    QVERIFY(messages.shown.empty());

    // The selection stays: printed again, as a second job from a new docket window.
    QCOMPARE(sc.state.SelectedPanel, std::int16_t(2));
    sc.form->cmdPrint->performClick();
    QCOMPARE(printer.job(2), printer.job(1));
}

void TestPrint::wholeOrderOnTheDocket()
{
    PrinterFolder printer;
    Screen sc(Screen::Picking);
    // Twelve lines: the panel spreads them over two grids; the docket has them all.
    QList<Line> lines{item("Steak 250g"), modifier("Well done"), modifier("Pepper sauce")};
    for (int i = 4; i <= 12; ++i)
        lines << item(QStringLiteral("Side %1").arg(i));
    selectOrder(sc, lines);
    QCOMPARE(sc.form->Frame(2)->width(), vx::twips(7610));
    QCOMPARE(sc.form->Grid(2, 1)->cellText(1, 2), QStringLiteral("Side 10"));

    sc.form->cmdPrint->performClick();

    QStringList expected{"1       Steak 250g", "1         Well done", "1         Pepper sauce"};
    for (int i = 4; i <= 12; ++i)
        expected << QStringLiteral("1       Side %1").arg(i);
    QCOMPARE(vx::text::readLines(sc.folder.file("PrintDetail.txt")).value(), expected);
    QVERIFY(printer.job(1).contains("1         Pepper sauce\r\n" + hex("1B 21 00") + "1       Side 4\r\n"));
    QVERIFY(printer.job(1).contains("1       Side 12\r\n"));
}

void TestPrint::boldLineAndHeaderOnly()
{
    PrinterFolder printer;
    Screen sc(Screen::Picking);
    vx::MessageScript messages;
    selectOrder(sc, {item("Burger")});
    sc.state.PrintTableNo = "T9";
    sc.state.PrintCashier = "Sam";
    sc.state.PrintTime = "09:15";
    sc.state.PrintCustomer = "";

    // A docket file written by someone else, with a double-height line.
    sc.folder.writeLines("PrintDetail.txt", {"<B>COLLECT", "2       Cola"});
    auto *docket = new kds::frmPrint(sc.state);
    sc.state.frmPrint = docket;
    docket->PrintDetail();
    QCOMPARE(docket->lines, (QStringList{"<B>COLLECT", "2       Cola"}));
    QCOMPARE(docket->lineCount, 2);
    QVERIFY(docket->jobNumber > 0);
    QCOMPARE(printer.job(1), hex("1B 40 1B 47 01 1B 61 01 1B 21 10") + "T9\r\nSam\r\n09:15\r\n\r\n"
                                 + hex("1B 21 00 1B 61 00 0A") + hex("1B 21 10") + "COLLECT\r\n" + hex("1B 21 00")
                                 + "2       Cola\r\n" + hex("1B 21 00 0A 0A 1B 21 00 1B 47 00 1D 56 42 00"));
    QVERIFY(!sc.state.frmPrint);

    // A panel without item rows: an empty docket file, the header lines only.
    sc.form->Grid(2, 0)->setRows(1);
    sc.form->cmdPrint->performClick();
    QCOMPARE(sc.folder.readBytes("PrintDetail.txt"), QByteArray());
    QCOMPARE(printer.job(2), hex("1B 40 1B 47 01 1B 61 01 1B 21 10") + "901\r\nMaria\r\n11:05\r\nMs Patel\r\n"
                                 + hex("1B 21 00 1B 61 00 0A") + hex("1B 21 00 0A 0A 1B 21 00 1B 47 00 1D 56 42 00"));
    QVERIFY(messages.shown.empty());
}

void TestPrint::missingDetailFile()
{
    PrinterFolder printer;
    Screen sc(Screen::Picking);
    vx::MessageScript messages;
    sc.folder.writeBytes("PrintCompleteFail", "an earlier note that is replaced");
    QVERIFY(!sc.folder.exists("PrintDetail.txt"));

    auto *docket = new kds::frmPrint(sc.state);
    sc.state.frmPrint = docket;
    docket->PrintDetail();

    QCOMPARE(sc.folder.readBytes("PrintCompleteFail"), QByteArray("LoadDetailNew 53\r\nFile not found\r\n"));
    // The job is ended with the opening sequences only, and the printer released.
    QCOMPARE(printer.jobs().size(), 1);
    QCOMPARE(printer.job(1), hex("1B 40 1B 47 01"));
    QVERIFY(!docket->printer->isOpen());
    QVERIFY(messages.shown.empty());
    // The docket window stays loaded and is used again.
    QCOMPARE(sc.state.frmPrint.data(), docket);
    selectOrder(sc, {item("Wrap")});
    sc.form->cmdPrint->performClick();
    QVERIFY(printer.job(2).contains("1       Wrap\r\n"));
    QVERIFY(!sc.state.frmPrint);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestPrint::nothingPrintedWithoutTheSelectedOrder_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("no panel selected yet") << "none";
    QTest::newRow("panel now shows another order") << "rebuilt";
    QTest::newRow("panel hidden") << "hidden";
}

void TestPrint::nothingPrintedWithoutTheSelectedOrder()
{
    QFETCH(QString, situation);
    PrinterFolder printer;
    Screen sc(Screen::Picking);
    vx::MessageScript messages;
    if (situation == "none") {
        const int id = sc.addOrder("1", {item("Soup")});
        sc.loadList();
        sc.show(1, id);
    } else {
        selectOrder(sc, {item("Burger")});
        if (situation == "rebuilt")
            sc.show(2, sc.addOrder("2", {item("Pie")}));
        else
            sc.form->Frame(2)->hide();
    }

    sc.form->cmdPrint->performClick();

    QVERIFY(!vx::paths::fileExists(sc.folder.file("PrintDetail.txt")));   // any spelling
    QVERIFY(printer.jobs().isEmpty());
    QVERIFY(!sc.state.frmPrint);
    QVERIFY(messages.shown.empty());
}

void TestPrint::detailFileCannotBeWritten()
{
    PrinterFolder printer;
    Screen sc(Screen::Picking);
    vx::MessageScript messages;
    selectOrder(sc, {item("Burger")});
    QVERIFY(QDir(sc.folder.path()).mkdir("printDetail.txt"));   // a folder in its place

    sc.form->cmdPrint->performClick();

    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY(messages.shown[0].text.startsWith("The docket could not be printed: the file "));
    QVERIFY(messages.shown[0].text.contains("printDetail.txt"));
    QVERIFY(printer.jobs().isEmpty());
}

void TestPrint::hangingPrinterCommand_data()
{
    QTest::addColumn<bool>("closeScreen");
    QTest::newRow("the screen stays") << false;
    QTest::newRow("the screen closed meanwhile") << true;
}

// An lp that hangs (a stalled print server) until the test lets it fail: the screen answers
// clicks while it hangs, a second Print meanwhile is a docket of its own, the failed dockets
// are not reported, and a screen closed meanwhile goes only once the print has returned.
void TestPrint::hangingPrinterCommand()
{
    QFETCH(bool, closeScreen);
    QTemporaryDir bin;
    const QString lp = bin.filePath("lp");
    {
        QFile script(lp);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "d=$(dirname \"$0\")\n"
                     "cat > \"$d/job.$$\"\n"
                     "touch \"$d/started.$$\"\n"
                     "while [ ! -e \"$d/release\" ]; do sleep 0.05; done\n"
                     "exit 1\n");
    }
    QVERIFY(QFile::setPermissions(lp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit() + ":" + oldPath);
    qunsetenv(vx::RawPrinter::PrinterDirVariable);
    const auto started = [&] { return QDir(bin.path()).entryList({"started.*"}, QDir::Files).size(); };

    Screen sc(Screen::Picking);
    vx::MessageScript messages;
    selectOrder(sc, {item("Burger")});
    kds::frmDisplay *form = sc.form.release();   // the screen deletes itself when closed
    const QPointer<kds::frmDisplay> display = form;

    // Driven while the first docket's lp hangs: a click on "Menu" and a second Print; then,
    // while both hang, "Close" (or nothing) and the release of lp.
    bool menuAnswered = false;
    bool secondPrinted = false;
    QTimer user, release;
    for (QTimer *t : {&user, &release})
        t->setInterval(10);
    connect(&user, &QTimer::timeout, [&] {
        if (started() != 1 || menuAnswered)
            return;
        form->cmdMenu->performClick();
        menuAnswered = !form->GridMenu->isHidden();
        form->Picture2_Click();
        form->cmdPrint->performClick();   // returns once its own lp has ended
        secondPrinted = true;
    });
    connect(&release, &QTimer::timeout, [&] {
        if (started() != 2 || QFile::exists(bin.filePath("release")))
            return;
        if (closeScreen)
            form->MyButton2->performClick();
        QFile(bin.filePath("release")).open(QIODevice::WriteOnly);
    });
    user.start();
    release.start();
    form->cmdPrint->performClick();
    user.stop();
    release.stop();
    qputenv("PATH", oldPath);

    QVERIFY(menuAnswered);
    QVERIFY(secondPrinted);
    QCOMPARE(started(), 2);
    const QStringList jobs = QDir(bin.path()).entryList({"job.*"}, QDir::Files);
    QCOMPARE(jobs.size(), 2);
    for (const QString &job : jobs) {
        QFile f(bin.filePath(job));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("1       Burger\r\n"));
    }
    QVERIFY(messages.shown.empty());   // a docket that fails is not reported
    QVERIFY(!sc.state.frmPrint);
    QVERIFY(display);                  // never deleted under the print
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(display.isNull(), closeScreen);
    if (display)
        sc.form.reset(form);
}

QTEST_MAIN(TestPrint)
#include "test_print.moc"
