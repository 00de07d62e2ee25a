#pragma once
// The ticket preview window: the filled ticket in Grid1, with Print, Preview and Close.
// Print and Preview first save a PDF copy into SavedDocuments in the program folder.
#include <QPointer>
#include <QWidget>

#include <vx/windowlife.h>

class QPrinter;

namespace vx {
class Button;
class Grid;
}

namespace pawn {

struct PawnState;

// The PDF copy's file name: name, ID number, cell number, ticket number and today
// ("ddMMMyyyy", English month) joined by "_", then ".PDF".
QString TicketPdfName(const QString &customer, const QString &idNumber, const QString &cell,
                      const QString &ticketNumber, const QDate &today);

// Prints the grid on the printer chosen in the print dialog. A file chosen there is written
// at once; a printer gets the grid as a PDF in the printer's page layout through the print
// system (vx::printDocument), waited for off the window's thread, the wait ending early (and
// *gaveUp set) when `context` goes away or the program ends. Empty when printed, else why not.
QString PrintGrid(const vx::Grid &grid, QPrinter &printer, const QString &title, const QObject *context,
                  bool *gaveUp = nullptr);

class frmPrint : public QWidget {
    Q_OBJECT
public:
    explicit frmPrint(PawnState &state, QWidget *parent = nullptr);

    QWidget *picMenu = nullptr;
    vx::Button *MyButton1 = nullptr;   // "Print"
    vx::Button *MyButton2 = nullptr;   // "Preview"
    vx::Button *cmdClose = nullptr;
    vx::Grid *Grid1 = nullptr;

    // Writes the PDF copy; a failure is shown ("Save as PDF") and the caller goes on.
    // Returns the file written ("" on failure).
    QString SaveDocAsPDF();

    void MyButton1_Click();   // Print
    void MyButton2_Click();   // Preview
    void cmdClose_Click();

    bool isClosed() const { return m_life.isClosed(); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    PawnState &m_state;
    vx::WindowLife m_life{this};   // deleted once closed and no handler of it runs
};

} // namespace pawn
