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
#include <QTableWidget>
#include <cstdint>

namespace vx {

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
    void setAutoRedraw(bool on);           // off suspends painting until switched on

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
    void setExtendLastCol(bool on);                      // last column fills the width
    void setScrollBars(bool on);                         // false: no scroll bars

    int activeRow() const { return m_activeRow; }
    int activeCol() const { return m_activeCol; }
    void setActiveCell(int row, int col);

    // Simulated user actions (tests and keyboard).
    void clickCell(int row, int col);
    void doubleClickCell(int row, int col);

signals:
    void Click();
    void DblClick();

protected:
    // A click or double-click below or beside the cells raises Click / DblClick too
    // (the active cell stays).
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    QTableWidgetItem *itemAt(int row, int col);   // created when missing; null outside
    void applyStyle();
    std::uint32_t m_selectionBack = 0x8000000D;
    std::uint32_t m_gridColor = 0xC0C0C0;
    int m_selectionMode = 0;
    bool m_pressOutsideCells = false;
    int m_defaultRowHeight = 20;
    bool m_readOnly = true;
    bool m_autoRedraw = true;
    int m_activeRow = 0;
    int m_activeCol = 0;
    std::vector<int> m_columnAlign;
};

} // namespace vx
