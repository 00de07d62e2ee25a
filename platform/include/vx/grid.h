#pragma once
// The grid control the programs use, on a QTableWidget. Row 0 is the header row and is
// part of rows(); column 0 likewise counts in cols(). Widths and heights are in pixels
// (0 hides a column or row). Alignment codes: 6 left, 10 centred, 14 right (vertically
// centred). Colours are &HBBGGRR values.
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

    int activeRow() const { return m_activeRow; }
    int activeCol() const { return m_activeCol; }
    void setActiveCell(int row, int col);

    // Simulated user actions (tests and keyboard).
    void clickCell(int row, int col);
    void doubleClickCell(int row, int col);

signals:
    void Click();
    void DblClick();

private:
    QTableWidgetItem *itemAt(int row, int col);
    int m_defaultRowHeight = 20;
    bool m_readOnly = true;
    bool m_autoRedraw = true;
    int m_activeRow = 0;
    int m_activeCol = 0;
    std::vector<int> m_columnAlign;
};

} // namespace vx
