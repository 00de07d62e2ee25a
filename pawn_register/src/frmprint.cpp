/*
 * The ticket preview window and the printing helpers it uses. The constructor lays out a button
 * bar above a grid that holds the filled ticket. Print and Preview each first write a PDF copy
 * through SaveDocAsPDF, whose file name TicketPdfName builds from fixed grid cells. Print then
 * asks for a printer and hands the grid to PrintGrid, which either writes a chosen file directly
 * or renders the grid into an in-memory PDF for the print system. The window's life object lets a
 * handler notice a close during a long wait, so it shows no messages after that.
 */
#include "frmprint.h"

#include "pawnstate.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QDate>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <vx/button.h>
#include <vx/clock.h>
#include <vx/colour.h>
#include <vx/grid.h>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/rawprinter.h>
#include <vx/twips.h>

namespace pawn {

QString TicketPdfName(const QString &customer, const QString &idNumber, const QString &cell,
                      const QString &ticketNumber, const QDate &today)
{
    // QLocale::c() gives English month abbreviations whatever the user's locale: a two-digit day,
    // a three-letter month and a four-digit year, with no separators.
    const QString date = QLocale::c().toString(today, QStringLiteral("ddMMMyyyy"));
    // Empty parts still keep their underscores, so each field stays in its place. For example,
    // customer "X", ID "1", cell "2" and ticket "7" give "X_1_2_7_" plus the date and ".PDF".
    return QStringList{customer, idNumber, cell, ticketNumber, date}.join(QLatin1Char('_'))
           + QStringLiteral(".PDF");
}

QString PrintGrid(const vx::Grid &grid, QPrinter &printer, const QString &title, const QObject *context,
                  bool *gaveUp)
{
    // A PDF file chosen in the dialog is written by the grid's own printTo, and nothing goes
    // through the print system.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        grid.printTo(&printer);
        return {};
    }
    // Otherwise the grid is drawn into a PDF held in memory. The inner block ends the writer and
    // the buffer before pdf is handed to printDocument.
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(printer.pageLayout());
        // The resolution is 300 dots per inch, and renderPages gets the writer's page size in
        // those units.
        writer.setResolution(300);
        writer.setTitle(title);
        QPainter painter;
        // If the painter cannot start, no page is drawn and this text is returned as the reason.
        if (!painter.begin(&writer))
            return QStringLiteral("the ticket could not be drawn");
        // renderPages calls the lambda to start each further page, and newPage's result tells it
        // whether that worked.
        grid.renderPages(painter, QRect(0, 0, writer.width(), writer.height()), nullptr,
                         [&writer] { return writer.newPage(); });
        painter.end();
    }
    // The printer name and copy count come from the dialog. The context lets the wait end early
    // once the window goes.
    return vx::printDocument(printer.printerName(), title, printer.copyCount(), pdf, context, gaveUp);
}

frmPrint::frmPrint(PawnState &state, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_state(state)
{
    setObjectName(QStringLiteral("frmPrint"));
    setWindowTitle(QStringLiteral("Print"));
    setFixedSize(vx::twips(12330), vx::twips(8835));

    picMenu = new QWidget(this);
    picMenu->setObjectName(QStringLiteral("picMenu"));
    picMenu->setAutoFillBackground(true);
    vx::setBackColour(picMenu, 0xF0F0F0);
    picMenu->setGeometry(0, 0, width(), vx::twips(975));

    // All three buttons are 1500 by 735 twips at top 120. Their lefts of 120, 1740 and 3360 step
    // by 1620, which is one button width plus a 120 gap.
    auto button = [this](const char *name, const QString &caption, int left) {
        auto *b = new vx::Button(caption, picMenu);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(vx::twipsRect(left, 120, 1500, 735));
        return b;
    };
    MyButton1 = button("MyButton1", QStringLiteral("Print"), 120);
    MyButton2 = button("MyButton2", QStringLiteral("Preview"), 1740);
    cmdClose = button("cmdClose", QStringLiteral("Close"), 3360);

    Grid1 = new vx::Grid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    // Top below the button bar, 100 twips from the left, the window's inner height.
    Grid1->setGeometry(vx::twips(100), picMenu->height(), width() - vx::twips(100),
                       height() - picMenu->height());

    connect(MyButton1, &vx::Button::Click, this, &frmPrint::MyButton1_Click);
    connect(MyButton2, &vx::Button::Click, this, &frmPrint::MyButton2_Click);
    connect(cmdClose, &vx::Button::Click, this, &frmPrint::cmdClose_Click);
}

QString frmPrint::SaveDocAsPDF()
{
    const QString folder = vx::paths::join(m_state.AppDir, QStringLiteral("SavedDocuments"));
    vx::paths::makeDir(folder);
    // Cells are read in TicketPdfName's parameter order: customer (5,3), ID number (9,2), cell
    // (9,5) and ticket number (5,8). If the ticket layout moves them, the file name picks up other
    // text.
    const QString name = TicketPdfName(Grid1->cellText(5, 3), Grid1->cellText(9, 2),
                                       Grid1->cellText(9, 5), Grid1->cellText(5, 8),
                                       vx::Clock::today());
    QString error;
    // A name holding a folder separator would leave SavedDocuments: refuse it as a failed
    // export.
    const QString path = vx::paths::resolve(folder) + QLatin1Char('/') + name;
    bool ok = false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        error = QStringLiteral("The file name \"%1\" is not valid").arg(name);
    else
        ok = Grid1->exportPdf(path, &error);
    // Both buttons ignore the empty return, so a failed copy only shows this message and printing
    // or preview goes on.
    if (!ok) {
        vx::MessageService::msgBox(
            QStringLiteral("An error occured trying to export the file to PDF\r\nError: ") + error
                + QStringLiteral("\r\n\r\nOpen it in Excel and save as a PDF from there."),
            vx::MsgButtons::Ok, vx::MsgIcon::Information, QStringLiteral("Save as PDF"));
        return QString();
    }
    return path;
}

void frmPrint::MyButton1_Click()
{
    // The print system may not answer: the window goes on answering and may be closed
    // meanwhile, which ends the wait.
    const vx::WindowLife::Handler running(m_life);
    if (m_life.isClosed())
        return;
    // The copy is written before the dialog opens, so cancelling the print still leaves the PDF in
    // SavedDocuments.
    SaveDocAsPDF();
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer);   // a window of its own: no window's child outlives it
    if (vx::MessageService::showModal(&dialog) != QDialog::Accepted || m_life.isClosed())
        return;
    bool gaveUp = false;   // closed, or the program ends: nobody to tell
    // The job title carries the ticket number, read from the same cell (5,8) as the file name.
    const QString failed = PrintGrid(*Grid1, printer, QStringLiteral("Ticket ") + Grid1->cellText(5, 8),
                                     m_life.openContext(), &gaveUp);
    // A failure is reported only when the wait was not given up and the window is still open.
    if (!failed.isEmpty() && !gaveUp && !m_life.isClosed())
        vx::MessageService::msgBox(QStringLiteral("The ticket could not be printed.\r\n") + failed, vx::MsgButtons::Ok,
                                   vx::MsgIcon::Exclamation);
}

void frmPrint::MyButton2_Click()
{
    const vx::WindowLife::Handler running(m_life);
    if (m_life.isClosed())
        return;
    SaveDocAsPDF();
    Grid1->setCentreOnPage(true);
    Grid1->printPreview();
}

void frmPrint::cmdClose_Click()
{
    // close() runs closeEvent, which marks the window closed only if the close is accepted.
    close();
}

void frmPrint::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // A refused close leaves the life object open, so handlers carry on as before.
    if (event->isAccepted())
        m_life.closed();
}

} // namespace pawn
