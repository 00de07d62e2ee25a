// The printed ticket: the template, the cells written, the preview window and its PDF copy.
#include <QtTest>

#include "frmprint.h"
#include "pawnstate.h"
#include "ticketform.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <vx/button.h>
#include <vx/clock.h>
#include <vx/grid.h>
#include <vx/messages.h>
#include <vx/rawprinter.h>
#include <vx/screenshot.h>
#include <vx/testfolder.h>

using namespace pawn;

namespace {

// Checks how a loan ticket is built and printed: the shipped grid template, the cells FillTicket
// writes at fixed row and column positions, and the helpers that read items, place and PDF name.
// It also covers the frmPrint window that ShowTicket opens. loanTicket supplies one fixed set of
// ticket data used throughout. Fixture copies the template into a temporary program folder and
// fixes vx::Clock so the dated PDF name is predictable, clearing it again in its destructor. Print
// and preview tests answer modal dialogs through MessageScript's handler, and the lp test puts a
// shell script named lp first on PATH to capture the job.
const QString TemplatePath = QStringLiteral(VELTRIX_SOURCE_DIR "/pawn_register/templates/Vornel.cel");

// The totals are set apart from the items and written as given: 1060 appears as 1060.00 although
// 700 + 150 is 850, and the item prices add to 910.
TicketData loanTicket()
{
    TicketData d;
    d.CustomerName = QStringLiteral("Thandi Mokoena");
    d.TicketNumber = QStringLiteral("5000");
    d.Address = QStringLiteral("14 Long Street, Cape Town");
    d.IdNumber = QStringLiteral("8501015009087");
    d.CellNumber = QStringLiteral("0821234567");
    d.TotalPurchase = 700;
    d.Fee = 150;
    d.TotalRepurchase = 1060;
    d.RepurchaseDate = QDate(2024, 7, 5);
    d.TransactionDate = QDate(2024, 6, 5);
    d.Items = {{QStringLiteral("Laptop 15 inch"), QStringLiteral("Lenova"), QStringLiteral("1"),
                QStringLiteral("650.00"), QStringLiteral("150.00")},
               {QStringLiteral("Gold ring"), QStringLiteral("18ct"), QStringLiteral("1"),
                QStringLiteral("260.00"), QStringLiteral("60.00")}};
    return d;
}

// Returns the first five bytes, enough to compare with the "%PDF-" signature. A missing or
// unreadable file gives an empty array, so the comparison simply fails.
QByteArray head(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(5) : QByteArray();
}

struct Fixture {
    vx::test::ProgramFolder folder;
    Fixture()
    {
        // Copied into the program folder, where ShowTicket looks for it;
        // missingTemplateStillShowsTheValues covers the case without the copy.
        QFile::copy(TemplatePath, folder.file(QStringLiteral("Vornel.cel")));
        // The fixed clock supplies the transaction-day part of pdfPath and the "05" day on the
        // ticket's place line in ShowTicket.
        vx::Clock::setFixed(QDateTime(QDate(2024, 6, 5), QTime(10, 30)));
    }
    // Clears the fixed time so later tests see the real clock again.
    ~Fixture() { vx::Clock::clearFixed(); }
    QString savedDocs() const { return folder.file(QStringLiteral("SavedDocuments")); }
    // The expected file name joins name, ID number, cell, ticket number and date with underscores,
    // with an upper-case PDF extension.
    QString pdfPath() const
    {
        return savedDocs()
               + QStringLiteral("/Thandi Mokoena_8501015009087_0821234567_5000_05Jun2024.PDF");
    }
};

} // namespace

class TestTicket : public QObject {
    Q_OBJECT
private slots:
    void shippedTemplateHasTheTicketLayout()
    {
        vx::Grid g;
        QString error;
        QVERIFY2(g.loadTemplate(TemplatePath, &error), qPrintable(error));
        QVERIFY(g.rows() >= TicketRows);
        QVERIFY(g.cols() >= TicketCols);
        QVERIFY(!g.cellText(1, 1).isEmpty());            // heading
        QCOMPARE(g.cellText(17, 1), QStringLiteral("ITEM DESCRIPTION"));
        // Rows and columns count from 1 here; row and column 0 are the ones FillTicket collapses.
        QVERIFY(g.cellBorder(18, 7) != 0);                // item lines are ruled
        QVERIFY(g.cellBorder(27, 7) != 0);                // the totals are boxed
    }

    // Each row names one cell and the text FillTicket must put there. Money is written with two
    // decimals and dates as a two-digit day, a short month and the year. The repurchase amount is
    // written twice on row 8, items run one per row from row 18, and totals run down column 7 from
    // row 27. Row 55 holds the place, day, full month name and year taken from the arguments, not
    // from the clock.
    void fillsTheCells_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("text");
        QTest::newRow("name") << 5 << 3 << "Thandi Mokoena";
        QTest::newRow("ticket") << 5 << 8 << "5000";
        QTest::newRow("address") << 7 << 2 << "14 Long Street, Cape Town";
        QTest::newRow("repurchase") << 8 << 3 << "1060.00";
        QTest::newRow("repurchase again") << 8 << 6 << "1060.00";
        QTest::newRow("due date") << 8 << 8 << "05 Jul 2024";
        QTest::newRow("id") << 9 << 2 << "8501015009087";
        QTest::newRow("cell") << 9 << 5 << "0821234567";
        QTest::newRow("date") << 9 << 8 << "05 Jun 2024";
        QTest::newRow("item 1") << 18 << 1 << "Laptop 15 inch";
        QTest::newRow("item 1 make") << 18 << 4 << "Lenova";
        QTest::newRow("item 1 qty") << 18 << 6 << "1";
        QTest::newRow("item 1 price") << 18 << 7 << "650.00";
        QTest::newRow("item 1 interest") << 18 << 8 << "150.00";
        QTest::newRow("item 2") << 19 << 1 << "Gold ring";
        QTest::newRow("item 2 interest") << 19 << 8 << "60.00";
        // Only two items, so row 20 stays empty.
        QTest::newRow("no item 3") << 20 << 1 << "";
        QTest::newRow("total purchase") << 27 << 7 << "700.00";
        QTest::newRow("fee") << 28 << 7 << "150.00";
        QTest::newRow("totals date") << 29 << 7 << "05 Jul 2024";
        QTest::newRow("total repurchase") << 30 << 7 << "1060.00";
        QTest::newRow("place") << 55 << 2 << "Durban";
        QTest::newRow("day") << 55 << 5 << "09";
        QTest::newRow("month") << 55 << 7 << "June";
        QTest::newRow("year") << 55 << 9 << "2024";
        // Template text outside the written cells survives filling.
        QTest::newRow("template text kept") << 17 << 1 << "ITEM DESCRIPTION";
    }
    void fillsTheCells()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, text);
        vx::Grid g;
        QVERIFY(g.loadTemplate(TemplatePath));
        FillTicket(g, loanTicket(), QStringLiteral("Durban"), QDate(2024, 6, 9));
        QCOMPARE(g.cellText(row, col), text);
    }

    // With a single item, row 19 keeps both its empty text and its template border, so only as
    // many item rows as there are items are touched. Row and column 0 collapse to zero size, and
    // totals rows 27 to 30 in column 7 become bold 10-point.
    void fillingHidesTheFirstRowAndColumnAndMarksTheTotals()
    {
        vx::Grid g;
        QVERIFY(g.loadTemplate(TemplatePath));
        // Recorded before filling so it can be compared afterwards.
        const int borderBefore = g.cellBorder(19, 7);
        TicketData one = loanTicket();
        one.Items.resize(1);
        FillTicket(g, one, QStringLiteral("Cape Town"), QDate(2024, 6, 5));
        QCOMPARE(g.rowHeightUnits(0), 0);
        QCOMPARE(g.columnWidthUnits(0), 0);
        QCOMPARE(g.cellText(19, 1), QString());          // one item: row 19 untouched
        QCOMPARE(g.cellBorder(19, 7), borderBefore);
        for (int r = 27; r <= 30; ++r) {
            QVERIFY(g.cellFontBold(r, 7));
            QCOMPARE(g.cellFontSize(r, 7), 10.0);
        }
    }

    // A 3-row, 11-column entry grid whose data sits in rows 1 and 2. Row 0 is skipped, so two
    // items come back, with columns 1, 2, 8, 9 and 10 giving description, make, quantity, price
    // and interest.
    void itemsComeFromTheEntryGrid()
    {
        vx::Grid entry;
        entry.setRows(3);
        entry.setCols(11);
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 10; ++c)
                entry.setCellText(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
        const QVector<TicketItem> items = TicketItemsFromGrid(entry);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[1].Description, QStringLiteral("r2c1"));
        QCOMPARE(items[1].Make, QStringLiteral("r2c2"));
        QCOMPARE(items[1].Quantity, QStringLiteral("r2c8"));
        QCOMPARE(items[1].Price, QStringLiteral("r2c9"));
        QCOMPARE(items[1].Interest, QStringLiteral("r2c10"));
    }

    // The place comes from Location under SETUP in Posdata/PawnFees.ini, with the section matched
    // in either case; a missing key or file falls back to Cape Town. The preview test writes the
    // file as Pawnfees.ini and still expects its place, so the file name is matched without regard
    // to case too.
    void placeComesFromPawnfees_data()
    {
        QTest::addColumn<QStringList>("ini");
        QTest::addColumn<QString>("place");
        QTest::newRow("set") << QStringList{"[SETUP]", "Location=Durban"} << "Durban";
        QTest::newRow("other key") << QStringList{"[setup]", "DBSOURCE=x"} << "Cape Town";
        QTest::newRow("no file") << QStringList() << "Cape Town";
    }
    void placeComesFromPawnfees()
    {
        QFETCH(QStringList, ini);
        QFETCH(QString, place);
        vx::test::ProgramFolder folder;
        // The no-file row writes nothing at all rather than an empty file.
        if (!ini.isEmpty())
            folder.writeLines(QStringLiteral("Posdata/PawnFees.ini"), ini);
        PawnState state;
        QCOMPARE(TicketPlace(state), place);
    }

    // The date goes as a two-digit day, a three-letter month and a four-digit year with no
    // separators.
    void pdfNameJoinsTheTicketCells()
    {
        QCOMPARE(TicketPdfName(QStringLiteral("A Smith"), QStringLiteral("ID1"),
                               QStringLiteral("082"), QStringLiteral("5000"), QDate(2024, 6, 5)),
                 QStringLiteral("A Smith_ID1_082_5000_05Jun2024.PDF"));
    }

    void showTicketOpensTheFilledPreviewWindow()
    {
        Fixture f;
        f.folder.writeLines(QStringLiteral("Posdata/Pawnfees.ini"),
                            {QStringLiteral("[setup]"), QStringLiteral("Location=Stellenbosch")});
        PawnState state;
        // ShowTicket returns a visible top-level frmPrint filled from the data, with the place
        // from the ini file, the day from the fixed clock and the grid placed directly below
        // picMenu.
        QPointer<frmPrint> form = ShowTicket(state, loanTicket());
        QVERIFY(form && form->isVisible());
        QVERIFY(!form->parentWidget());
        QCOMPARE(form->Grid1->cellText(5, 3), QStringLiteral("Thandi Mokoena"));
        QCOMPARE(form->Grid1->cellText(55, 2), QStringLiteral("Stellenbosch"));
        QCOMPARE(form->Grid1->cellText(55, 5), QStringLiteral("05"));
        QCOMPARE(form->Grid1->y(), form->picMenu->height());
        QCOMPARE(form->MyButton1->caption(), QStringLiteral("Print"));
        QCOMPARE(form->MyButton2->caption(), QStringLiteral("Preview"));
        vx::saveScreenshot(form, QStringLiteral("pledgebook"), QStringLiteral("frmPrint"));
        // The printed page as the PDF and the printer get it (A4 at 96 per inch).
        QImage page(794, 1123, QImage::Format_RGB32);
        // 794 by 1123 pixels is 210 by 297 mm at 96 per inch (210 / 25.4 x 96 ≈ 794), and 3780
        // dots per metre ≈ 96 / 0.0254.
        page.setDotsPerMeterX(3780);
        page.setDotsPerMeterY(3780);
        page.fill(Qt::white);
        {
            QPainter p(&page);
            // A 38-pixel margin, about 10 mm, on every side: 38 + 718 + 38 = 794 and 38 + 1047 +
            // 38 = 1123.
            form->Grid1->renderPages(p, QRect(38, 38, 718, 1047));
        }
        // What the page shows: the ticket drawn inside the margins (its border line may lie
        // on their edge), nothing outside.
        const QRect inside = QRect(38, 38, 718, 1047).adjusted(-1, -1, 1, 1);
        int inked = 0, outside = 0;
        // Counts dark pixels (grey below 128) inside and outside the margins. More than 1000
        // inside shows the ticket was drawn, and none outside shows nothing spilled over.
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 128)
                    ++(inside.contains(x, y) ? inked : outside);
        QVERIFY2(inked > 1000, qPrintable(QString::number(inked)));
        QCOMPARE(outside, 0);
        QLabel pageView;
        pageView.setPixmap(QPixmap::fromImage(page));
        pageView.resize(page.size());
        vx::saveScreenshot(&pageView, QStringLiteral("pledgebook"), QStringLiteral("ticket_page"));
        // Closing schedules the window's deletion. Posted events and then DeferredDelete are
        // processed explicitly, after which the QPointer must read null, proving the window
        // deletes itself on close.
        form->cmdClose_Click();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!form);
    }

    void printSavesThePdfFirst()
    {
        Fixture f;
        PawnState state;
        QPointer<frmPrint> form = ShowTicket(state, loanTicket());
        // Before any print the SavedDocuments folder does not exist, so printing has to create it.
        QVERIFY(!QDir(f.savedDocs()).exists());
        vx::MessageScript script;
        int printDialogs = 0;
        bool copyFirst = false;
        // Answers every modal dialog: it counts print dialogs, checks at that moment that the PDF
        // is already written, and then cancels so nothing reaches a printer.
        script.modalHandler = [&](QDialog *d) {
            printDialogs += qobject_cast<QPrintDialog *>(d) ? 1 : 0;
            // The copy is there before the printer is asked for.
            copyFirst = head(f.pdfPath()) == "%PDF-";
            return int(QDialog::Rejected);
        };
        form->MyButton1_Click();
        QCOMPARE(printDialogs, 1);
        QVERIFY(copyFirst);
        QCOMPARE(head(f.pdfPath()), QByteArray("%PDF-"));
        // No message shown may contain the word "error".
        QVERIFY(script.texts().filter(QStringLiteral("error")).isEmpty());

        // A second print the same day replaces the file of the same name.
        QFile::resize(f.pdfPath(), 3);
        form->MyButton1_Click();
        QCOMPARE(QDir(f.savedDocs()).entryList(QDir::Files).size(), 1);
        QCOMPARE(head(f.pdfPath()), QByteArray("%PDF-"));
        form->close();
    }

    // Preview also writes the PDF first, opens exactly one QPrintPreviewDialog, and leaves the
    // grid set to centre on the page.
    void previewSavesThePdfAndOpensThePreview()
    {
        Fixture f;
        PawnState state;
        QPointer<frmPrint> form = ShowTicket(state, loanTicket());
        vx::MessageScript script;
        int previews = 0;
        script.modalHandler = [&](QDialog *d) {
            previews += qobject_cast<QPrintPreviewDialog *>(d) ? 1 : 0;
            return int(QDialog::Rejected);
        };
        form->MyButton2_Click();
        QCOMPARE(previews, 1);
        QCOMPARE(head(f.pdfPath()), QByteArray("%PDF-"));
        QVERIFY(form->Grid1->centreOnPage());
        form->close();
    }

    void failedPdfIsReportedAndPrintingGoesOn()
    {
        Fixture f;
        PawnState state;
        TicketData d = loanTicket();
        // A slash in the customer name puts a path separator into the PDF file name, so the save
        // cannot succeed.
        d.CustomerName = QStringLiteral("Smith/Jones");
        QPointer<frmPrint> form = ShowTicket(state, d);
        vx::MessageScript script;
        int dialogs = 0;
        script.modalHandler = [&](QDialog *) { ++dialogs; return int(QDialog::Rejected); };
        // The failure is reported in one Information box titled "Save as PDF" that quotes the
        // error between fixed lines, no file is left behind, and the print dialog still opens
        // once.
        form->MyButton1_Click();
        QCOMPARE(dialogs, 1);
        QCOMPARE(script.shown.front().title, QStringLiteral("Save as PDF"));
        QCOMPARE(script.shown.front().icon, vx::MsgIcon::Information);
        const QString text = script.shown.front().text;
        QVERIFY2(text.startsWith(QStringLiteral("An error occured trying to export the file to PDF\r\nError: ")),
                 qPrintable(text));
        QVERIFY(text.endsWith(QStringLiteral("\r\n\r\nOpen it in Excel and save as a PDF from there.")));
        QCOMPARE(QDir(f.savedDocs()).entryList(QDir::Files).size(), 0);
        form->close();
    }

    // Each row ends the fake lp differently: exit 0, print a refusal and exit 1, or wait for a
    // release file and then touch a done file. For a refusal the window's message quotes lp's exit
    // code and output.
    void printWaitsForThePrinterOffTheWindow_data()
    {
        QTest::addColumn<QString>("lpEnd");     // what the fake lp does once it has read the job
        QTest::addColumn<bool>("hangs");        // it waits until the test lets it go
        QTest::addColumn<QString>("message");   // the one message shown ("" none)
        QTest::newRow("printed") << "exit 0" << false << QString();
        QTest::newRow("refused") << "echo 'lp: The printer or class does not exist.'; exit 1" << false
                                 << "The ticket could not be printed.\r\nlp refused the job (exit code 1): lp: The "
                                    "printer or class does not exist.";
        QTest::newRow("hangs, closed meanwhile")
            << "while [ ! -e \"$HERE/release\" ]; do sleep 0.05; done; touch \"$HERE/done\"" << true << QString();
    }

    // Print hands the ticket to lp as a PDF and waits for it off the window's thread: the
    // window answers meanwhile (closing it ends the wait), and a refused job is said once.
    void printWaitsForThePrinterOffTheWindow()
    {
        QFETCH(QString, lpEnd);
        QFETCH(bool, hangs);
        QFETCH(QString, message);
        Fixture f;
        const QString bin = f.folder.file(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        // The script writes its arguments one per line to args, copies its standard input to job
        // and touches started, then runs the row's ending. So job holds what the window piped in,
        // and started marks that lp has read it.
        f.folder.writeBytes(QStringLiteral("bin/lp"),
                            ("#!/bin/sh\nHERE='" + bin + "'\nprintf '%s\\n' \"$@\" > \"$HERE/args\"\n"
                             "cat > \"$HERE/job\"\ntouch \"$HERE/started\"\n" + lpEnd + "\n")
                                .toUtf8());
        // Owner execute permission lets the shell run the script as lp.
        QFile::setPermissions(bin + QStringLiteral("/lp"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        // Putting bin first on PATH means this lp is found before any other; the old PATH is put
        // back at the end.
        qputenv("PATH", bin.toLocal8Bit() + ':' + path);
        const QByteArray printerDir = qgetenv(vx::RawPrinter::PrinterDirVariable);
        // Cleared for the test and put back at the end only if it was non-empty.
        qunsetenv(vx::RawPrinter::PrinterDirVariable);

        PawnState state;
        QPointer<frmPrint> form = ShowTicket(state, loanTicket());
        vx::MessageScript script;
        // Accepts the print dialog so printing goes ahead; any other dialog is cancelled.
        script.modalHandler = [](QDialog *d) {
            return int(qobject_cast<QPrintDialog *>(d) ? QDialog::Accepted : QDialog::Rejected);
        };
        // While lp hangs, the window's events go on: it is closed from a timer.
        QElapsedTimer sinceStarted;
        qint64 answeredMs = -1;
        QTimer probe;
        probe.setInterval(10);
        // Fires every 10 ms while MyButton1_Click waits. Only in the hang row, and once lp has
        // touched started, it starts the stopwatch and queues a close on the window. That close
        // can run only if the click's wait keeps the event loop turning.
        connect(&probe, &QTimer::timeout, &probe, [&] {
            if (!hangs || !form || sinceStarted.isValid() || !QFileInfo::exists(bin + QStringLiteral("/started")))
                return;
            sinceStarted.start();
            QTimer::singleShot(0, form, [&] {
                answeredMs = sinceStarted.elapsed();
                form->cmdClose_Click();
            });
        });
        probe.start();
        form->MyButton1_Click();
        probe.stop();

        // Only messages containing "printed" are counted: none when printing succeeds or hangs,
        // and exactly the refusal text for exit 1.
        QCOMPARE(script.texts().filter(QStringLiteral("printed")), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(head(bin + QStringLiteral("/job")), QByteArray("%PDF-"));
        QFile args(bin + QStringLiteral("/args"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        const QByteArray given = args.readAll();
        // lp received -t with the title "Ticket 5000", one argument per line as the script wrote
        // them.
        QVERIFY2(given.contains("-t\nTicket 5000\n"), given.constData());
        if (hangs) {
            // The close must have run within 500 ms of lp starting, while lp is still waiting for
            // its release file.
            QVERIFY2(answeredMs >= 0 && answeredMs < 500, qPrintable(QString::number(answeredMs)));
            QVERIFY(!QFileInfo::exists(bin + QStringLiteral("/done")));   // the wait ended, lp still runs
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!form);
            // Lets the script finish so it does not outlive the test; QTRY waits up to 10 seconds
            // for done.
            f.folder.writeBytes(QStringLiteral("bin/release"), {});
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(bin + QStringLiteral("/done")), 10000);
        } else {
            QVERIFY(form && form->isVisible());
            form->close();
        }
        qputenv("PATH", path);
        if (!printerDir.isEmpty())
            qputenv(vx::RawPrinter::PrinterDirVariable, printerDir);
    }

    // With no template copied, ShowTicket shows one message naming the template file and still
    // shows a grid of TicketRows rows holding the values, such as the total repurchase at row 30,
    // column 7.
    void missingTemplateStillShowsTheValues()
    {
        vx::test::ProgramFolder folder;
        PawnState state;
        vx::MessageScript script;
        QPointer<frmPrint> form = ShowTicket(state, loanTicket());
        QCOMPARE(script.shown.size(), std::size_t(1));
        QVERIFY(script.shown[0].text.contains(QStringLiteral("Vornel.cel")));
        QCOMPARE(form->Grid1->rows(), TicketRows);
        QCOMPARE(form->Grid1->cellText(30, 7), QStringLiteral("1060.00"));
        form->close();
    }
};

QTEST_MAIN(TestTicket)
#include "test_ticket.moc"
