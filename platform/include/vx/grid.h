#pragma once
// The grid control the programs use, on a QTableWidget. Row 0 is the header row and is
// part of rows(); column 0 likewise counts in cols() (Qt's own headers are hidden). A new
// grid has 1 row and 1 column. Widths and heights are in pixels (0 hides a column or row;
// a later non-zero size shows it again). Alignment codes: 6 left, 10 centred, 14 right,
// vertically centred; in general 4 * h + v with h 1 left, 2 centre, 3 right and v 1 top,
// 2 centre, 3 bottom. Colours are &HBBGGRR values and read back exactly as set (cells
// never set: white back, black text). Cells outside the grid read as empty and ignore
// writes. The active cell is also Qt's current cell (drawn in the selection colour); the
// view scrolls only through setTopRow, never by itself when a cell is clicked.
// Fixed rows (none unless set) are headings: a click or the keyboard never makes one of them
// the active row, and a click on one raises no Click or DblClick.
#include <QTableWidget>
#include <cstdint>
#include <functional>
#include <initializer_list>

class QPainter;
class QPrinter;

namespace vx {

struct GridTemplate;

class Grid : public QTableWidget {
    Q_OBJECT
public:
    explicit Grid(QWidget *parent = nullptr);

    int rows() const { return rowCount(); }
    void setRows(int n);           // new cells are empty; new rows take the default height
    int cols() const { return columnCount(); }
    void setCols(int n);

    QString cellText(int row, int col) const;   // "" outside the grid
    void setCellText(int row, int col, const QString &text);
    // Texts of the cells (row, firstCol), (row, firstCol + 1), ... in one write: the quick
    // way to fill many rows. Cells outside the grid are left out.
    void setRowTexts(int row, int firstCol, std::initializer_list<QString> texts);
    std::uint32_t cellBackColor(int row, int col) const;
    void setCellBackColor(int row, int col, std::uint32_t colour);
    std::uint32_t cellForeColor(int row, int col) const;
    void setCellForeColor(int row, int col, std::uint32_t colour);
    bool cellFontBold(int row, int col) const;
    void setCellFontBold(int row, int col, bool bold);
    void setCellAlignment(int row, int col, int code);

    int columnWidthUnits(int col) const;
    void setColumnWidthUnits(int col, int width);
    int columnAlignment(int col) const;
    void setColumnAlignment(int col, int code);

    int defaultRowHeight() const { return m_defaultRowHeight; }
    void setDefaultRowHeight(int height);   // applies to every row
    int rowHeightUnits(int row) const;
    void setRowHeightUnits(int row, int height);

    void setDefaultFont(const QString &family, double pointSize);

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    bool autoRedraw() const { return m_autoRedraw; }
    // Off suspends painting until switched on; cells written meanwhile are shown then, so a
    // grid filled with redraw off pays nothing per cell for the screen.
    void setAutoRedraw(bool on);

    int topRow() const;                    // first data row shown
    void setTopRow(int row);

    void mergeCells(int row1, int col1, int row2, int col2);

    // Look of the grid as a whole.
    // Selection mode: 0 single cells, 1 whole rows, 2 whole columns.
    int selectionModeCode() const { return m_selectionMode; }
    void setSelectionModeCode(int mode);
    std::uint32_t selectionBackColor() const { return m_selectionBack; }
    void setSelectionBackColor(std::uint32_t colour);   // selected cells; text stays black
    std::uint32_t gridColor() const { return m_gridColor; }
    void setGridColor(std::uint32_t colour);             // the lines between cells
    std::uint32_t backColorBkg() const { return m_backColorBkg; }
    void setBackColorBkg(std::uint32_t colour);          // the grid's background
    void setExtendLastCol(bool on);                      // last column fills the width
    void setScrollBars(bool on);                         // false: no scroll bars

    int fixedRows() const { return m_fixedRows; }
    void setFixedRows(int n);

    int activeRow() const { return m_activeRow; }
    int activeCol() const { return m_activeCol; }
    void setActiveCell(int row, int col);

    // Cell borders: a set of BorderLeft/Top/Right/Bottom, drawn in black on screen, in
    // print and in the PDF.
    enum BorderEdge { BorderNone = 0, BorderLeft = 1, BorderTop = 2, BorderRight = 4,
                      BorderBottom = 8, BorderBox = 15 };
    int cellBorder(int row, int col) const;
    void setCellBorder(int row, int col, int edges);
    double cellFontSize(int row, int col) const;          // points
    void setCellFontSize(int row, int col, double points);

    // Template load from a file in our own text format (vx/gridtemplate.h). A load replaces
    // the whole grid. A missing file or any bad line fails the load with a message
    // ("Vornel.cel line 12: ..."), and the grid keeps what it had.
    bool loadTemplate(const QString &fileName, QString *error = nullptr);
    // Replaces the whole grid by the template's size, look and cells.
    void applyTemplate(const GridTemplate &t);

    // Output. Shown rows and columns only (a width or height of 0 leaves them out), scaled
    // down to the page width, rows broken over pages. The PDF is A4 portrait; an existing
    // file is replaced. False with a message when the file cannot be written.
    bool exportPdf(const QString &fileName, QString *error = nullptr) const;
    void printTo(QPrinter *printer) const;            // renders onto a set-up printer
    // Spreadsheet (.xlsx) of the shown rows and columns, one worksheet, cells at the place
    // they take on screen (hidden rows and columns left out). A plain decimal number is
    // written as a number in the same decimals, every other text as text; bold cells bold;
    // column widths follow the grid's. A text longer than a sheet's cell holds
    // (SheetCellLimit characters as stored) is cut at the limit, and *cutRows lists the grid
    // rows so cut, in order. An existing file is replaced. False with a message when the file
    // cannot be written.
    static constexpr int SheetCellLimit = 32767;
    bool exportXlsx(const QString &fileName, QString *error = nullptr,
                    QList<int> *cutRows = nullptr) const;
    // The same export in two steps: xlsxSheet() takes what it writes from the grid (on the
    // window's thread), writeXlsx() writes it on any thread, so a long export need not hold
    // the window.
    struct XlsxCell {
        int column = 0;   // in the sheet
        QString text;
        bool bold = false;
        Qt::Alignment alignment;
    };
    struct XlsxRow {
        int gridRow = 0;
        QList<XlsxCell> cells;
    };
    struct XlsxSheet {
        QList<int> columnWidths;   // pixels, of the shown columns in order
        QList<XlsxRow> rows;       // the shown rows in order
    };
    XlsxSheet xlsxSheet() const;
    static bool writeXlsx(const XlsxSheet &sheet, const QString &fileName, QString *error = nullptr,
                          QList<int> *cutRows = nullptr);
    // Draws the grid into `page` (device units); newPage is called before each further page
    // and may stop the output by returning false. pageCount: the pages drawn.
    void renderPages(QPainter &painter, const QRect &page, int *pageCount = nullptr,
                     const std::function<bool()> &newPage = {}) const;
    // The print dialog and then the printout; false when cancelled. Shown through the
    // message service, so tests and unattended runs never wait.
    bool printWithDialog();
    // The print preview window (shown through the message service).
    void printPreview();
    bool centreOnPage() const { return m_centreOnPage; }
    void setCentreOnPage(bool on) { m_centreOnPage = on; }   // page set-up: horizontal centring

    // Simulated user actions (tests and keyboard).
    Q_INVOKABLE void clickCell(int row, int col);
    Q_INVOKABLE void doubleClickCell(int row, int col);

signals:
    void Click();
    void DblClick();

protected:
    // A click or double-click below or beside the cells raises Click / DblClick too
    // (the active cell stays).
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    // Moving with the keyboard moves the active cell too.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    class QuietCellWrite;
    // Created when missing (with `text`, when given); null outside.
    QTableWidgetItem *itemAt(int row, int col, const QString *text = nullptr);
    void applyStyle();
    std::uint32_t m_selectionBack = 0x8000000D;
    std::uint32_t m_gridColor = 0xC0C0C0;
    int m_selectionMode = 0;
    int m_fixedRows = 0;
    bool m_pressOutsideCells = false;
    int m_defaultRowHeight = 20;
    bool m_readOnly = true;
    bool m_autoRedraw = true;
    bool m_cellsChangedQuietly = false;
    int m_activeRow = 0;
    int m_activeCol = 0;
    std::vector<int> m_columnAlign;
    bool m_centreOnPage = false;
    std::uint32_t m_backColorBkg = 0xFFFFFF;
};

} // namespace vx
