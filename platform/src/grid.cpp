/*
 * Adapts a table widget to integer codes and 32-bit colour values. itemAt makes cell items on
 * demand with the column's alignment code, and colours and bold sit in custom item roles beside
 * the brush or font, so getters return what was given. Rows before m_fixedRows act as headings
 * that clicks and key moves skip. With redraw off, writes pass through QuietCellWrite without
 * model signals until one dataChanged on switching back.
 */
#include "vx/grid.h"
#include "vx/colour.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>

namespace vx {

namespace {

// Colours are kept as given (system colours included) beside the brush that draws them.
constexpr int BackRole = Qt::UserRole + 0x100;
constexpr int ForeRole = Qt::UserRole + 0x101;
constexpr int BoldRole = Qt::UserRole + 0x102;
// Traced through alignmentOf: 6 / 4 = 1 gives left, and 6 % 4 = 2 gives vertical centre.
constexpr int DefaultAlignment = 6;

// code / 4 picks the horizontal placement (2 centre, 3 right, others left) and code % 4 the
// vertical (1 top, 3 bottom, others centre); 9 gives centre and top.
Qt::Alignment alignmentOf(int code)
{
    Qt::Alignment horizontal = Qt::AlignLeft;
    switch (code / 4) {
    case 2: horizontal = Qt::AlignHCenter; break;
    case 3: horizontal = Qt::AlignRight; break;
    default: break;
    }
    Qt::Alignment vertical = Qt::AlignVCenter;
    switch (code % 4) {
    case 1: vertical = Qt::AlignTop; break;
    case 3: vertical = Qt::AlignBottom; break;
    default: break;
    }
    // Codes outside 0 to 15 fall back to left and centre.
    if (code < 0 || code > 15)
        return Qt::AlignLeft | Qt::AlignVCenter;
    return horizontal | vertical;
}

QString cssColour(std::uint32_t colour) { return vbColor(colour).name(); }

} // namespace

Grid::Grid(QWidget *parent) : QTableWidget(parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Sizes may go down to one pixel; 0 or less hides the row or column instead.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(m_defaultRowHeight);
    // Per-item scrolling makes the scroll value a count of shown rows, which setTopRow relies on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    // The view moves only when the program moves it (setTopRow): a click on a cell wider
    // than the view must not shift the columns.
    setAutoScroll(false);
    setRows(1);
    setCols(1);
    applyStyle();
    connect(this, &QTableWidget::cellClicked, this, &Grid::clickCell);
    connect(this, &QTableWidget::cellDoubleClicked, this, &Grid::doubleClickCell);
}

// Negative counts clamp to 0; only added rows get the default height, so growing from 3 to 5 rows
// sizes rows 3 and 4 alone.
void Grid::setRows(int n)
{
    n = qMax(0, n);
    const int old = rowCount();
    setRowCount(n);
    for (int r = old; r < n; ++r)
        setRowHeightUnits(r, m_defaultRowHeight);
}

// m_columnAlign tracks the column count; added columns are shown with the header's default width
// and DefaultAlignment.
void Grid::setCols(int n)
{
    n = qMax(0, n);
    const int old = columnCount();
    setColumnCount(n);
    m_columnAlign.resize(std::size_t(n), DefaultAlignment);
    for (int c = old; c < n; ++c) {
        m_columnAlign[std::size_t(c)] = DefaultAlignment;
        setColumnHidden(c, false);
        setColumnWidth(c, horizontalHeader()->defaultSectionSize());
    }
}

// While redraw is off, cell writes tell the view nothing; switching redraw on tells it once
// that every cell may have changed.
class Grid::QuietCellWrite {
public:
    // With redraw on the blocker holds nothing; with it off, model signals stay blocked until the
    // writer returns and the grid notes the unseen changes.
    explicit QuietCellWrite(Grid &g) : m_blocker(g.m_autoRedraw ? nullptr : g.model())
    {
        if (!g.m_autoRedraw)
            g.m_cellsChangedQuietly = true;
    }
private:
    QSignalBlocker m_blocker;
};

// Null outside the grid; otherwise the existing item, or a new one with the column's alignment and
// any given text.
QTableWidgetItem *Grid::itemAt(int row, int col, const QString *text)
{
    if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount())
        return nullptr;
    QTableWidgetItem *it = item(row, col);
    if (!it) {
        // The item is complete before the model sees it: one change, not several.
        it = text ? new QTableWidgetItem(*text) : new QTableWidgetItem;
        it->setTextAlignment(alignmentOf(m_columnAlign[std::size_t(col)]));
        setItem(row, col, it);
    }
    return it;
}

QString Grid::cellText(int row, int col) const
{
    const QTableWidgetItem *it = item(row, col);
    return it ? it->text() : QString();
}

void Grid::setCellText(int row, int col, const QString &text)
{
    QuietCellWrite quiet(*this);
    if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount())
        return;
    if (QTableWidgetItem *it = item(row, col))
        it->setText(text);
    else
        itemAt(row, col, &text);
}

// Texts outside the columns are dropped but still advance: firstCol -1 with three texts fills
// columns 0 and 1 with the second and third.
void Grid::setRowTexts(int row, int firstCol, std::initializer_list<QString> texts)
{
    QuietCellWrite quiet(*this);
    if (row < 0 || row >= rowCount())
        return;
    const int cols = columnCount();
    int col = firstCol;
    for (const QString &text : texts) {
        if (col >= 0 && col < cols) {
            if (QTableWidgetItem *it = item(row, col))
                it->setText(text);
            else
                itemAt(row, col, &text);
        }
        ++col;
    }
}

// Unset cells, and cells outside the grid, read as colours::White; cellForeColor uses
// colours::Black the same way.
std::uint32_t Grid::cellBackColor(int row, int col) const
{
    const QTableWidgetItem *it = item(row, col);
    const QVariant v = it ? it->data(BackRole) : QVariant();
    return v.isValid() ? v.value<std::uint32_t>() : colours::White;
}

// The role keeps the value as given; the brush gets vbColor's resolved colour.
void Grid::setCellBackColor(int row, int col, std::uint32_t colour)
{
    QuietCellWrite quiet(*this);
    if (QTableWidgetItem *it = itemAt(row, col)) {
        it->setData(BackRole, QVariant::fromValue(colour));
        it->setBackground(vbColor(colour));
    }
}

std::uint32_t Grid::cellForeColor(int row, int col) const
{
    const QTableWidgetItem *it = item(row, col);
    const QVariant v = it ? it->data(ForeRole) : QVariant();
    return v.isValid() ? v.value<std::uint32_t>() : colours::Black;
}

void Grid::setCellForeColor(int row, int col, std::uint32_t colour)
{
    QuietCellWrite quiet(*this);
    if (QTableWidgetItem *it = itemAt(row, col)) {
        it->setData(ForeRole, QVariant::fromValue(colour));
        it->setForeground(vbColor(colour));
    }
}

bool Grid::cellFontBold(int row, int col) const
{
    const QTableWidgetItem *it = item(row, col);
    const QVariant v = it ? it->data(BoldRole) : QVariant();
    return v.isValid() ? v.toBool() : font().bold();
}

// The cell font is rebuilt from the grid font, so a size from setCellFontSize drops out of the
// drawn font.
void Grid::setCellFontBold(int row, int col, bool bold)
{
    QuietCellWrite quiet(*this);
    if (QTableWidgetItem *it = itemAt(row, col)) {
        it->setData(BoldRole, bold);
        QFont f = font();
        f.setBold(bold);
        it->setFont(f);
    }
}

// Only this cell changes; a later setColumnAlignment overwrites it.
void Grid::setCellAlignment(int row, int col, int code)
{
    QuietCellWrite quiet(*this);
    if (QTableWidgetItem *it = itemAt(row, col))
        it->setTextAlignment(alignmentOf(code));
}

int Grid::columnWidthUnits(int col) const
{
    if (col < 0 || col >= columnCount() || isColumnHidden(col))
        return 0;
    return columnWidth(col);
}

// A width of 0 or less hides the column and leaves its size; a positive width shows it and sets
// that size.
void Grid::setColumnWidthUnits(int col, int width)
{
    if (col < 0 || col >= columnCount())
        return;
    if (width <= 0) {
        setColumnHidden(col, true);
        return;
    }
    setColumnHidden(col, false);
    setColumnWidth(col, width);
}

int Grid::columnAlignment(int col) const
{
    if (col < 0 || col >= int(m_columnAlign.size()))
        return DefaultAlignment;
    return m_columnAlign[std::size_t(col)];
}

// The code is stored for items itemAt makes later, and existing items in the column are realigned,
// replacing per-cell alignments.
void Grid::setColumnAlignment(int col, int code)
{
    if (col < 0 || col >= columnCount())
        return;
    m_columnAlign[std::size_t(col)] = code;
    const Qt::Alignment alignment = alignmentOf(code);
    for (int r = 0; r < rowCount(); ++r) {
        if (QTableWidgetItem *it = item(r, col))
            it->setTextAlignment(alignment);
    }
}

// Negative heights clamp to 0; 0 keeps the header default but hides every row. Each row loses its
// own height.
void Grid::setDefaultRowHeight(int height)
{
    m_defaultRowHeight = qMax(0, height);
    if (m_defaultRowHeight > 0)
        verticalHeader()->setDefaultSectionSize(m_defaultRowHeight);
    for (int r = 0; r < rowCount(); ++r)
        setRowHeightUnits(r, m_defaultRowHeight);
}

int Grid::rowHeightUnits(int row) const
{
    if (row < 0 || row >= rowCount() || isRowHidden(row))
        return 0;
    return rowHeight(row);
}

void Grid::setRowHeightUnits(int row, int height)
{
    if (row < 0 || row >= rowCount())
        return;
    if (height <= 0) {
        setRowHidden(row, true);
        return;
    }
    if (isRowHidden(row))
        setRowHidden(row, false);
    if (rowHeight(row) != height)
        setRowHeight(row, height);
}

void Grid::setDefaultFont(const QString &family, double pointSize)
{
    QFont f(family);
    if (pointSize > 0)
        f.setPointSizeF(pointSize);
    setFont(f);
    // Bold cells carry a font of their own; give them the new family and size.
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            QTableWidgetItem *it = item(r, c);
            if (it && it->data(BoldRole).isValid()) {
                QFont cellFont = f;
                cellFont.setBold(it->data(BoldRole).toBool());
                it->setFont(cellFont);
            }
        }
    }
}

void Grid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::AnyKeyPressed);
}

// Switching on after quiet writes emits one dataChanged over every cell, (0, 0) to (2, 3) in a 3
// by 4 grid; with no cells the flag waits for a later switch.
void Grid::setAutoRedraw(bool on)
{
    m_autoRedraw = on;
    setUpdatesEnabled(on);
    if (on && m_cellsChangedQuietly && rowCount() > 0 && columnCount() > 0) {
        m_cellsChangedQuietly = false;
        emit model()->dataChanged(model()->index(0, 0), model()->index(rowCount() - 1, columnCount() - 1));
    }
    if (on)
        viewport()->update();
}

// rowAt(0) is -1 when no row is under the top edge; anything below 1 reports 1, so row 0 is never
// the top row.
int Grid::topRow() const
{
    const int row = rowAt(0);
    return row < 1 ? 1 : row;
}

// Needs two rows; the target clamps to 1 through the last row.
void Grid::setTopRow(int row)
{
    if (rowCount() < 2)
        return;
    row = qBound(1, row, rowCount() - 1);
    // A hidden row gives way to the next shown row in the direction of the move.
    const int step = row < topRow() ? -1 : 1;
    int shown = row;
    while (shown >= 1 && shown < rowCount() && isRowHidden(shown))
        shown += step;
    // If every row that way is hidden, the search turns back: with rows 4 to the end hidden,
    // asking for 6 from top row 2 lands on 3.
    if (shown < 1 || shown >= rowCount()) {
        for (shown = row; shown >= 1 && shown < rowCount() && isRowHidden(shown);)
            shown -= step;
    }
    if (shown < 1 || shown >= rowCount())
        return;
    row = shown;
    // Rows scroll one at a time: the scroll value counts the shown rows above `row`.
    int value = 0;
    // The count runs in visual order and includes row 0 when shown: row 5 with row 2 hidden gives
    // 4.
    const int visual = verticalHeader()->visualIndex(row);
    for (int v = 0; v < visual; ++v) {
        if (!verticalHeader()->isSectionHidden(verticalHeader()->logicalIndex(v)))
            ++value;
    }
    // The range is refreshed first, since setValue clamps to it.
    updateGeometries();
    verticalScrollBar()->setValue(value);
}

// Corners come in any order and clamp to the grid; one cell merges nothing. (3, 2, 1, 5) in a 10
// by 4 grid spans rows 1 to 3 and columns 2 to 3.
void Grid::mergeCells(int row1, int col1, int row2, int col2)
{
    const int top = qMax(0, qMin(row1, row2));
    const int bottom = qMin(rowCount() - 1, qMax(row1, row2));
    const int left = qMax(0, qMin(col1, col2));
    const int right = qMin(columnCount() - 1, qMax(col1, col2));
    if (top > bottom || left > right || (top == bottom && left == right))
        return;
    setSpan(top, left, bottom - top + 1, right - left + 1);
}

// 1 selects rows, 2 columns, any other code single cells; the raw code is kept.
void Grid::setSelectionModeCode(int mode)
{
    m_selectionMode = mode;
    switch (mode) {
    case 1: setSelectionBehavior(QAbstractItemView::SelectRows); break;
    case 2: setSelectionBehavior(QAbstractItemView::SelectColumns); break;
    default: setSelectionBehavior(QAbstractItemView::SelectItems); break;
    }
}

void Grid::setSelectionBackColor(std::uint32_t colour)
{
    m_selectionBack = colour;
    applyStyle();
}

void Grid::setGridColor(std::uint32_t colour)
{
    m_gridColor = colour;
    applyStyle();
}

void Grid::setExtendLastCol(bool on)
{
    horizontalHeader()->setStretchLastSection(on);
}

void Grid::setScrollBars(bool on)
{
    const Qt::ScrollBarPolicy policy = on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
}

void Grid::setBackColorBkg(std::uint32_t colour)
{
    m_backColorBkg = colour;
    applyStyle();
}

// Selection text is white when the selection colour's lightness is below 128, else black.
void Grid::applyStyle()
{
    const QColor selection = vbColor(m_selectionBack);
    const QString selectionText = selection.lightness() < 128 ? QStringLiteral("#ffffff")
                                                              : QStringLiteral("#000000");
    setStyleSheet(QStringLiteral("QTableView { background-color: %4; color: #000000; "
                                 "gridline-color: %1; selection-background-color: %2; "
                                 "selection-color: %3; }")
                      .arg(cssColour(m_gridColor), selection.name(), selectionText, cssColour(m_backColorBkg)));
}

// The position is stored even outside the grid; the current cell moves only for a position inside
// it.
void Grid::setActiveCell(int row, int col)
{
    m_activeRow = row;
    m_activeCol = col;
    if (row >= 0 && col >= 0 && row < rowCount() && col < columnCount())
        setCurrentCell(row, col);
}

void Grid::setFixedRows(int n)
{
    m_fixedRows = qMax(0, n);
}

// A key move onto a fixed row stays on the current cell if that is not fixed, else returns an
// invalid index; a valid result becomes the active cell.
QModelIndex Grid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    QModelIndex next = QTableWidget::moveCursor(action, modifiers);
    if (next.isValid() && next.row() < m_fixedRows)
        next = currentIndex().isValid() && currentIndex().row() >= m_fixedRows ? currentIndex() : QModelIndex();
    if (next.isValid()) {
        m_activeRow = next.row();
        m_activeCol = next.column();
    }
    return next;
}

void Grid::clickCell(int row, int col)
{
    if (row < m_fixedRows)
        return;
    setActiveCell(row, col);
    emit Click();
}

void Grid::doubleClickCell(int row, int col)
{
    if (row < m_fixedRows)
        return;
    setActiveCell(row, col);
    emit DblClick();
}

void Grid::mousePressEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    const QModelIndex at = indexAt(pos);
    if (at.isValid() && at.row() < m_fixedRows) {
        // A heading: neither selected nor made current.
        m_pressOutsideCells = false;
        e->accept();
        return;
    }
    // A left press on space with no cell is remembered so the release can report it as Click.
    m_pressOutsideCells = e->button() == Qt::LeftButton && !indexAt(pos).isValid();
    QTableWidget::mousePressEvent(e);
}

// Click fires only when a left press and its release both fall on empty viewport space, after the
// base handler runs.
void Grid::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    const bool outside = m_pressOutsideCells && e->button() == Qt::LeftButton
                         && viewport()->rect().contains(pos) && !indexAt(pos).isValid();
    m_pressOutsideCells = false;
    QTableWidget::mouseReleaseEvent(e);
    if (outside)
        emit Click();
}

// A left double click on empty space emits DblClick without the base handler, and the cleared flag
// keeps the following release from emitting Click.
void Grid::mouseDoubleClickEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    const QModelIndex at = indexAt(pos);
    if (at.isValid() && at.row() < m_fixedRows) {
        e->accept();
        return;
    }
    if (e->button() == Qt::LeftButton && !at.isValid()) {
        m_pressOutsideCells = false;
        e->accept();
        emit DblClick();
        return;
    }
    QTableWidget::mouseDoubleClickEvent(e);
}

} // namespace vx
