// The grid's template load and apply, cell borders and font sizes, PDF export, printing and preview.
#include "vx/grid.h"
#include "vx/colour.h"
#include "vx/gridtemplate.h"
#include "vx/messages.h"
#include "vx/safefile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStyledItemDelegate>
#include <vector>

namespace vx {

namespace {

// BorderRole holds the cell's edge bits, SizeRole the point size from setCellFontSize.
constexpr int BorderRole = Qt::UserRole + 0x110;
constexpr int SizeRole = Qt::UserRole + 0x111;

// Each set bit draws one side of r.
void drawEdges(QPainter &p, const QRectF &r, int edges)
{
    if (edges & Grid::BorderLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (edges & Grid::BorderTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (edges & Grid::BorderRight)
        p.drawLine(r.topRight(), r.bottomRight());
    if (edges & Grid::BorderBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

// The edges drawn around a cell; a merged block takes each outer edge from the cells along
// that edge.
int drawnBorder(const Grid &g, int row, int col)
{
    // A 2 by 2 block at (1, 1) takes its left edge from (1, 1) and (2, 1), and its right edge from
    // (1, 2) and (2, 2).
    const int rs = g.rowSpan(row, col), cs = g.columnSpan(row, col);
    if (rs <= 1 && cs <= 1)
        return g.cellBorder(row, col);
    int edges = 0;
    for (int r = row; r < row + rs; ++r) {
        edges |= g.cellBorder(r, col) & Grid::BorderLeft;
        edges |= g.cellBorder(r, col + cs - 1) & Grid::BorderRight;
    }
    for (int c = col; c < col + cs; ++c) {
        edges |= g.cellBorder(row, c) & Grid::BorderTop;
        edges |= g.cellBorder(row + rs - 1, c) & Grid::BorderBottom;
    }
    return edges;
}

// Draws the cell borders on screen on top of the usual cell painting.
class BorderDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Normal painting comes first, then the edges, inset one pixel on the right and bottom to stay
    // inside the cell; with no Grid parent the item's own border bits are used, without merge
    // handling.
    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(p, option, index);
        const auto *grid = qobject_cast<const Grid *>(parent());
        const int edges = grid ? drawnBorder(*grid, index.row(), index.column())
                               : index.data(BorderRole).toInt();
        if (edges == 0)
            return;
        p->save();
        p->setPen(QPen(Qt::black, 1));
        drawEdges(*p, QRectF(option.rect).adjusted(0, 0, -1, -1), edges);
        p->restore();
    }
};

} // namespace

// Cells without an item have no edges.
int Grid::cellBorder(int row, int col) const
{
    const QTableWidgetItem *it = item(row, col);
    return it ? it->data(BorderRole).toInt() : 0;
}

// The border delegate is installed on first use; only the bits in BorderBox are stored, and cells
// outside the grid are ignored.
void Grid::setCellBorder(int row, int col, int edges)
{
    QTableWidgetItem *it = itemAt(row, col);
    if (!it)
        return;
    if (!dynamic_cast<BorderDelegate *>(itemDelegate()))
        setItemDelegate(new BorderDelegate(this));
    it->setData(BorderRole, edges & BorderBox);
}

// Unset cells read the grid font's size.
double Grid::cellFontSize(int row, int col) const
{
    const QTableWidgetItem *it = item(row, col);
    const QVariant v = it ? it->data(SizeRole) : QVariant();
    return v.isValid() ? v.toDouble() : font().pointSizeF();
}

// Sizes of 0 or less are ignored; the font keeps the cell's bold, so the two settings combine.
void Grid::setCellFontSize(int row, int col, double points)
{
    QTableWidgetItem *it = itemAt(row, col);
    if (!it || points <= 0)
        return;
    QFont f = font();
    f.setBold(cellFontBold(row, col));
    f.setPointSizeF(points);
    it->setData(SizeRole, points);
    it->setFont(f);
}

// On a read failure the grid is left as it was; error is passed on to readGridTemplate.
bool Grid::loadTemplate(const QString &fileName, QString *error)
{
    const std::optional<GridTemplate> t = readGridTemplate(fileName, error);
    if (!t)
        return false;
    applyTemplate(*t);
    return true;
}

// Rebuilds the grid from nothing with redraw off, so the writes cost one dataChanged at the end. A
// negative default row height or grid-lines value leaves the current setting.
void Grid::applyTemplate(const GridTemplate &t)
{
    const bool redraw = autoRedraw();
    setAutoRedraw(false);
    clearSpans();
    clearContents();
    setRows(0);
    setCols(0);
    if (!t.fontFamily.isEmpty())
        setDefaultFont(t.fontFamily, t.fontSize);
    // Set before setRows so every new row takes the template height; setDefaultRowHeight then also
    // updates the header default.
    if (t.defaultRowHeight >= 0)
        m_defaultRowHeight = t.defaultRowHeight;
    setCols(t.cols);
    setRows(t.rows);
    if (t.defaultRowHeight >= 0)
        setDefaultRowHeight(t.defaultRowHeight);
    if (t.gridLines >= 0)
        setShowGrid(t.gridLines == 1);
    for (const auto &[r, h] : t.rowHeights)
        setRowHeightUnits(r, h);
    for (const auto &[c, width] : t.colWidths)
        setColumnWidthUnits(c, width);
    using Setting = GridTemplate::Setting;
    const auto forBlock = [](const GridTemplate::Block &b, auto &&f) {
        for (int row = b.row1; row <= b.row2; ++row)
            for (int col = b.col1; col <= b.col2; ++col)
                f(row, col);
    };
    for (const GridTemplate::CellSetting &s : t.cells) {
        const GridTemplate::Block &b = s.block;
        switch (s.setting) {
        case Setting::Text:
            // Text goes only into the block's top-left cell.
            setCellText(b.row1, b.col1, s.text);
            break;
        case Setting::Bold:
            forBlock(b, [&](int row, int col) { setCellFontBold(row, col, true); });
            break;
        case Setting::FontSize:
            break;   // below, after bold, which resets a cell's font
        case Setting::Alignment:
            forBlock(b, [&](int row, int col) { setCellAlignment(row, col, int(s.value)); });
            break;
        case Setting::ForeColour:
            forBlock(b, [&](int row, int col) { setCellForeColor(row, col, s.value); });
            break;
        case Setting::BackColour:
            forBlock(b, [&](int row, int col) { setCellBackColor(row, col, s.value); });
            break;
        case Setting::Border:
            // Edge bits are added to those a cell already has, so overlapping settings combine.
            forBlock(b, [&](int row, int col) { setCellBorder(row, col, cellBorder(row, col) | int(s.value)); });
            break;
        case Setting::BoxBorder:
            // Only cells on the block's outline get edges: for rows 2 to 4 and columns 1 to 3, (2,
            // 1) gets left and top, and (3, 2) gets nothing.
            forBlock(b, [&](int row, int col) {
                int e = 0;
                if (col == b.col1) e |= BorderLeft;
                if (col == b.col2) e |= BorderRight;
                if (row == b.row1) e |= BorderTop;
                if (row == b.row2) e |= BorderBottom;
                if (e)
                    setCellBorder(row, col, cellBorder(row, col) | e);
            });
            break;
        case Setting::Merge:
            mergeCells(b.row1, b.col1, b.row2, b.col2);
            break;
        }
    }
    for (const GridTemplate::CellSetting &s : t.cells) {
        if (s.setting == Setting::FontSize)
            forBlock(s.block, [&](int row, int col) { setCellFontSize(row, col, s.points); });
    }
    // Restores the earlier redraw state; if that was on, one dataChanged covers the whole grid.
    setAutoRedraw(redraw);
}

// Leaves hidden rows and columns out, breaks pages by row, draws each merged block once from its
// first cell, and reports the number of pages when pageCount is given.
void Grid::renderPages(QPainter &p, const QRect &page, int *pageCount,
                       const std::function<bool()> &newPage) const
{
    std::vector<int> shownCols, shownRows;
    double totalWidth = 0;
    for (int c = 0; c < columnCount(); ++c) {
        if (columnWidthUnits(c) > 0) {
            shownCols.push_back(c);
            totalWidth += columnWidthUnits(c);
        }
    }
    for (int r = 0; r < rowCount(); ++r) {
        if (rowHeightUnits(r) > 0)
            shownRows.push_back(r);
    }
    int pages = 1;
    if (shownCols.empty() || shownRows.empty()) {
        if (pageCount)
            *pageCount = pages;
        return;
    }
    // Grid units are screen pixels at 96 per inch; shrink to the page width when wider.
    const double perInch = p.device() ? p.device()->logicalDpiX() : 96.0;
    // Example: at 300 per inch a 1000-unit grid needs 3125 device pixels; on a 2000-pixel page,
    // scale drops to 2 and fontScale to 0.64, shrinking text as much as the columns.
    double scale = perInch / 96.0;
    if (totalWidth * scale > page.width())
        scale = page.width() / totalWidth;
    const double fontScale = scale / (perInch / 96.0);
    // With m_centreOnPage the spare width is split evenly on both sides.
    const double left = page.left()
                        + (m_centreOnPage ? (page.width() - totalWidth * scale) / 2.0 : 0.0);

    // colX holds each column's left edge plus the right edge of the last; hidden columns have
    // width 0 and share an edge with the next.
    std::vector<double> colX(std::size_t(columnCount()) + 1, 0.0);
    {
        double x = left;
        for (int c = 0; c < columnCount(); ++c) {
            colX[std::size_t(c)] = x;
            x += columnWidthUnits(c) * scale;
        }
        colX[std::size_t(columnCount())] = x;
    }
    const QColor lineColour = vbColor(gridColor());
    // One flag per cell, row-major, marking cells inside a merged block other than its first.
    std::vector<bool> covered(std::size_t(rowCount()) * std::size_t(columnCount()), false);
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            // rowSpan/columnSpan give the block's size for every cell inside it; in row
            // order the first cell met is the block's origin.
            const int rs = rowSpan(r, c), cs = columnSpan(r, c);
            if ((rs == 1 && cs == 1)
                || covered[std::size_t(r) * std::size_t(columnCount()) + std::size_t(c)])
                continue;
            for (int rr = r; rr < qMin(rowCount(), r + rs); ++rr)
                for (int cc = c; cc < qMin(columnCount(), c + cs); ++cc)
                    if (rr != r || cc != c)
                        covered[std::size_t(rr) * std::size_t(columnCount()) + std::size_t(cc)] = true;
        }
    }
    double y = page.top();
    for (std::size_t i = 0; i < shownRows.size(); ++i) {
        const int r = shownRows[i];
        const double h = rowHeightUnits(r) * scale;
        // A row that does not fit starts a new page unless it is the first on its page, so a row
        // taller than the page is still drawn; page.bottom() + 1 is the page's lower edge. If
        // newPage returns false, drawing stops.
        if (y + h > page.bottom() + 1 && y > page.top()) {
            if (newPage && !newPage())
                break;
            ++pages;
            y = page.top();
        }
        for (int c : shownCols) {
            // A cell inside a merged block draws nothing; the block's first cell draws it.
            if (covered[std::size_t(r) * std::size_t(columnCount()) + std::size_t(c)])
                continue;
            const int rs = rowSpan(r, c), cs = columnSpan(r, c);
            double height = 0;
            // A merged block's height sums its rows, hidden ones adding 0; its width runs to the
            // edge after its last column.
            for (int rr = r; rr < r + rs && rr < rowCount(); ++rr)
                height += rowHeightUnits(rr) * scale;
            const int lastCol = qMin(columnCount(), c + cs);
            const QRectF cell(colX[std::size_t(c)], y,
                              colX[std::size_t(lastCol)] - colX[std::size_t(c)], height);
            const QTableWidgetItem *it = item(r, c);
            // Only cells given a background are filled; the others are not.
            if (it && it->data(Qt::BackgroundRole).isValid())
                p.fillRect(cell, vbColor(cellBackColor(r, c)));
            if (showGrid()) {
                p.setPen(QPen(lineColour, 0));
                p.drawRect(cell);
            }
            if (it && !it->text().isEmpty()) {
                // The item's own font if it has one, else the grid font, scaled by fontScale.
                QFont f = it->data(Qt::FontRole).isValid() ? it->font() : font();
                f.setPointSizeF(f.pointSizeF() * fontScale);
                p.setFont(f);
                p.setPen(vbColor(cellForeColor(r, c)));
                // Two grid units of padding on each side, scaled like the columns.
                const double pad = 2 * scale;
                p.drawText(cell.adjusted(pad, 0, -pad, 0),
                           it->textAlignment() | Qt::TextWordWrap,
                           it->text());
            }
            if (const int edges = drawnBorder(*this, r, c)) {
                // Border pens are at least one device pixel wide.
                p.setPen(QPen(Qt::black, qMax(1.0, scale)));
                drawEdges(p, cell, edges);
            }
        }
        y += h;
    }
    if (pageCount)
        *pageCount = pages;
}

// A4 at 300 per inch with 10 mm margins, titled by the file's base name; renderPages gets the
// writer's paintable area and newPage for breaks.
bool Grid::exportPdf(const QString &fileName, QString *error) const
{
    // Drawn in memory, then written by temporary name and rename: a reader never sees half a
    // document, and a symlink of the name is replaced, never written through.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(QFileInfo(fileName).completeBaseName());
        QPainter painter;
        // If painting cannot start, nothing is written.
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("The PDF could not be written");
            return false;
        }
        renderPages(painter, QRect(0, 0, writer.width(), writer.height()), nullptr,
                    [&writer] { return writer.newPage(); });
        painter.end();
    }
    // On success error is set to an empty string; on failure to the status text.
    const files::Status written = files::writeFile(fileName, bytes);
    if (error)
        *error = written ? QString() : written.text();
    return bool(written);
}

// A null printer or a painter that cannot start does nothing, with no error.
void Grid::printTo(QPrinter *printer) const
{
    QPainter painter;
    if (!printer || !painter.begin(printer))
        return;
    renderPages(painter, QRect(0, 0, printer->width(), printer->height()), nullptr,
                [printer] { return printer->newPage(); });
    painter.end();
}

// Returns false when the dialog is not accepted, and true once printing has run.
bool Grid::printWithDialog()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (MessageService::showModal(&dialog) != QDialog::Accepted)
        return false;
    printTo(&printer);
    return true;
}

// The preview calls printTo each time it needs pages drawn.
void Grid::printPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Print Preview"));
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter *p) { printTo(p); });
    MessageService::showModal(&dialog);
}

} // namespace vx
