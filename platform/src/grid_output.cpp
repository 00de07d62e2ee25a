// The grid's template load, cell borders and font sizes, PDF export, printing and preview.
#include "vx/grid.h"
#include "vx/colour.h"
#include "vx/messages.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTextStream>
#include <vector>

namespace vx {

namespace {

constexpr int BorderRole = Qt::UserRole + 0x110;
constexpr int SizeRole = Qt::UserRole + 0x111;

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

struct CellRange {
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
};

} // namespace

int Grid::cellBorder(int row, int col) const
{
    const QTableWidgetItem *it = item(row, col);
    return it ? it->data(BorderRole).toInt() : 0;
}

void Grid::setCellBorder(int row, int col, int edges)
{
    QTableWidgetItem *it = itemAt(row, col);
    if (!it)
        return;
    if (!dynamic_cast<BorderDelegate *>(itemDelegate()))
        setItemDelegate(new BorderDelegate(this));
    it->setData(BorderRole, edges & BorderBox);
}

double Grid::cellFontSize(int row, int col) const
{
    const QTableWidgetItem *it = item(row, col);
    const QVariant v = it ? it->data(SizeRole) : QVariant();
    return v.isValid() ? v.toDouble() : font().pointSizeF();
}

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

bool Grid::loadTemplate(const QString &fileName, QString *error)
{
    const QString shortName = QFileInfo(fileName).fileName();
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(shortName, file.errorString()));
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);

    // Everything is read and checked first; the grid changes only when all lines are good.
    int rows = -1, cols = -1, defaultHeight = -1;
    QString fontFamily;
    double fontSize = 0;
    int gridLines = -1;
    std::vector<std::pair<int, int>> rowHeights, colWidths;
    std::vector<std::function<void(Grid &)>> cellOps, sizeOps;
    int lineNo = 0;
    bool sawHeader = false;
    while (!in.atEnd()) {
        const QString raw = in.readLine();
        ++lineNo;
        const QString line = raw.trimmed();
        auto bad = [&](const QString &why) {
            return fail(QStringLiteral("%1 line %2: %3").arg(shortName).arg(lineNo).arg(why));
        };
        if (!sawHeader) {
            if (line != QLatin1String("VXGRID 1"))
                return bad(QStringLiteral("not a grid template (first line must be \"VXGRID 1\")"));
            sawHeader = true;
            continue;
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString key = w.first().toLower();
        auto num = [&](int i, bool *ok) -> int {
            if (i >= w.size()) {
                *ok = false;
                return 0;
            }
            return w[i].toInt(ok);
        };
        // Reads a single cell or a block starting at word `first`.
        auto range = [&](int first, CellRange *r, bool cellOnly = false) -> bool {
            if (rows < 0 || cols < 0)
                return bad(QStringLiteral("\"rows\" and \"cols\" must come before cell settings"));
            bool ok1 = false, ok2 = false;
            r->r1 = num(first, &ok1);
            r->c1 = num(first + 1, &ok2);
            if (!ok1 || !ok2)
                return bad(QStringLiteral("row and column expected"));
            r->r2 = r->r1;
            r->c2 = r->c1;
            if (!cellOnly && w.size() > first + 2) {
                r->r2 = num(first + 2, &ok1);
                r->c2 = num(first + 3, &ok2);
                if (!ok1 || !ok2 || w.size() > first + 4)
                    return bad(QStringLiteral("a cell or a block (R1 C1 R2 C2) expected"));
            }
            if (r->r1 > r->r2)
                std::swap(r->r1, r->r2);
            if (r->c1 > r->c2)
                std::swap(r->c1, r->c2);
            if (r->r1 < 0 || r->c1 < 0 || r->r2 >= rows || r->c2 >= cols)
                return bad(QStringLiteral("cell outside the %1 x %2 grid").arg(rows).arg(cols));
            return true;
        };
        auto forRange = [](CellRange r, std::function<void(Grid &, int, int)> f) {
            return [r, f](Grid &g) {
                for (int row = r.r1; row <= r.r2; ++row)
                    for (int col = r.c1; col <= r.c2; ++col)
                        f(g, row, col);
            };
        };
        bool ok = true, ok2 = true;
        if (key == QLatin1String("rows") || key == QLatin1String("cols")) {
            const int n = num(1, &ok);
            if (!ok || n < 1 || n > 10000 || w.size() != 2)
                return bad(QStringLiteral("a count from 1 to 10000 expected"));
            (key == QLatin1String("rows") ? rows : cols) = n;
        } else if (key == QLatin1String("font")) {
            if (w.size() < 3)
                return bad(QStringLiteral("font family and size expected"));
            fontSize = w.last().toDouble(&ok);
            if (!ok || fontSize <= 0)
                return bad(QStringLiteral("font size expected"));
            fontFamily = w.mid(1, w.size() - 2).join(QLatin1Char(' '));
        } else if (key == QLatin1String("rowheight")) {
            if (w.size() == 2) {
                defaultHeight = num(1, &ok);
                if (!ok || defaultHeight < 0)
                    return bad(QStringLiteral("height expected"));
            } else {
                const int r = num(1, &ok), h = num(2, &ok2);
                if (!ok || !ok2 || h < 0 || w.size() != 3)
                    return bad(QStringLiteral("row and height expected"));
                if (rows < 0 || r < 0 || r >= rows)
                    return bad(QStringLiteral("row outside the grid"));
                rowHeights.emplace_back(r, h);
            }
        } else if (key == QLatin1String("colwidth")) {
            const int c = num(1, &ok), width = num(2, &ok2);
            if (!ok || !ok2 || width < 0 || w.size() != 3)
                return bad(QStringLiteral("column and width expected"));
            if (cols < 0 || c < 0 || c >= cols)
                return bad(QStringLiteral("column outside the grid"));
            colWidths.emplace_back(c, width);
        } else if (key == QLatin1String("gridlines")) {
            gridLines = num(1, &ok);
            if (!ok || (gridLines != 0 && gridLines != 1))
                return bad(QStringLiteral("0 or 1 expected"));
        } else if (key == QLatin1String("text")) {
            static const QRegularExpression form(
                QStringLiteral("^\\s*\\S+\\s+(\\S+)\\s+(\\S+)(?: (.*))?$"));
            const QRegularExpressionMatch m = form.match(raw);
            CellRange r;
            if (!m.hasMatch() || w.size() < 3 || !range(1, &r, true))
                return m.hasMatch() && w.size() >= 3 ? false : bad(QStringLiteral("row and column expected"));
            const QString rest = m.captured(3);
            QString text;
            for (int i = 0; i < rest.size(); ++i) {
                if (rest[i] == QLatin1Char('\\') && i + 1 < rest.size()) {
                    const QChar n = rest[++i];
                    if (n == QLatin1Char('n'))
                        text += QLatin1Char('\n');
                    else if (n == QLatin1Char('\\'))
                        text += QLatin1Char('\\');
                    else
                        return bad(QStringLiteral("unknown escape \\%1").arg(n));
                } else {
                    text += rest[i];
                }
            }
            const int row = r.r1, col = r.c1;
            cellOps.push_back([row, col, text](Grid &g) { g.setCellText(row, col, text); });
        } else if (key == QLatin1String("bold")) {
            CellRange r;
            if (!range(1, &r))
                return false;
            cellOps.push_back(forRange(r, [](Grid &g, int row, int col) {
                g.setCellFontBold(row, col, true);
            }));
        } else if (key == QLatin1String("size") || key == QLatin1String("align")
                   || key == QLatin1String("fore") || key == QLatin1String("back")
                   || key == QLatin1String("border")) {
            if (w.size() < 4)
                return bad(QStringLiteral("value and cell expected"));
            CellRange r;
            if (!range(2, &r))
                return false;
            const QString value = w[1];
            if (key == QLatin1String("size")) {
                const double pt = value.toDouble(&ok);
                if (!ok || pt <= 0)
                    return bad(QStringLiteral("font size expected"));
                sizeOps.push_back(forRange(r, [pt](Grid &g, int row, int col) {
                    g.setCellFontSize(row, col, pt);
                }));
            } else if (key == QLatin1String("align")) {
                const int code = value.toInt(&ok);
                if (!ok || code < 0 || code > 15)
                    return bad(QStringLiteral("alignment code 0-15 expected"));
                cellOps.push_back(forRange(r, [code](Grid &g, int row, int col) {
                    g.setCellAlignment(row, col, code);
                }));
            } else if (key == QLatin1String("fore") || key == QLatin1String("back")) {
                if (!value.startsWith(QLatin1String("&H"), Qt::CaseInsensitive))
                    return bad(QStringLiteral("colour &HBBGGRR expected"));
                const std::uint32_t colour = value.mid(2).toUInt(&ok, 16);
                if (!ok)
                    return bad(QStringLiteral("colour &HBBGGRR expected"));
                const bool fore = key == QLatin1String("fore");
                cellOps.push_back(forRange(r, [colour, fore](Grid &g, int row, int col) {
                    if (fore)
                        g.setCellForeColor(row, col, colour);
                    else
                        g.setCellBackColor(row, col, colour);
                }));
            } else {
                const QString edges = value.toUpper();
                if (edges == QLatin1String("ALL")) {
                    cellOps.push_back(forRange(r, [](Grid &g, int row, int col) {
                        g.setCellBorder(row, col, g.cellBorder(row, col) | BorderBox);
                    }));
                } else if (edges == QLatin1String("BOX")) {
                    cellOps.push_back(forRange(r, [r](Grid &g, int row, int col) {
                        int e = 0;
                        if (col == r.c1) e |= BorderLeft;
                        if (col == r.c2) e |= BorderRight;
                        if (row == r.r1) e |= BorderTop;
                        if (row == r.r2) e |= BorderBottom;
                        if (e)
                            g.setCellBorder(row, col, g.cellBorder(row, col) | e);
                    }));
                } else {
                    int e = 0;
                    for (QChar ch : edges) {
                        switch (ch.unicode()) {
                        case 'L': e |= BorderLeft; break;
                        case 'T': e |= BorderTop; break;
                        case 'R': e |= BorderRight; break;
                        case 'B': e |= BorderBottom; break;
                        default: return bad(QStringLiteral("border edges (LTRB, box, all) expected"));
                        }
                    }
                    cellOps.push_back(forRange(r, [e](Grid &g, int row, int col) {
                        g.setCellBorder(row, col, g.cellBorder(row, col) | e);
                    }));
                }
            }
        } else if (key == QLatin1String("merge")) {
            CellRange r;
            if (w.size() != 5)
                return bad(QStringLiteral("a block R1 C1 R2 C2 expected"));
            if (!range(1, &r))
                return false;
            cellOps.push_back([r](Grid &g) { g.mergeCells(r.r1, r.c1, r.r2, r.c2); });
        } else {
            return bad(QStringLiteral("unknown statement \"%1\"").arg(w.first()));
        }
    }
    if (!sawHeader)
        return fail(QStringLiteral("%1: empty file, not a grid template").arg(shortName));
    if (rows < 0 || cols < 0)
        return fail(QStringLiteral("%1: \"rows\" and \"cols\" missing").arg(shortName));

    const bool redraw = autoRedraw();
    setAutoRedraw(false);
    clearSpans();
    clearContents();
    setRows(0);
    setCols(0);
    if (!fontFamily.isEmpty())
        setDefaultFont(fontFamily, fontSize);
    if (defaultHeight >= 0)
        m_defaultRowHeight = defaultHeight;
    setCols(cols);
    setRows(rows);
    if (defaultHeight >= 0)
        setDefaultRowHeight(defaultHeight);
    if (gridLines >= 0)
        setShowGrid(gridLines == 1);
    for (const auto &[r, h] : rowHeights)
        setRowHeightUnits(r, h);
    for (const auto &[c, width] : colWidths)
        setColumnWidthUnits(c, width);
    for (const auto &op : cellOps)
        op(*this);
    for (const auto &op : sizeOps)   // after bold, which resets a cell's font
        op(*this);
    setAutoRedraw(redraw);
    if (error)
        error->clear();
    return true;
}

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
    double scale = perInch / 96.0;
    if (totalWidth * scale > page.width())
        scale = page.width() / totalWidth;
    const double fontScale = scale / (perInch / 96.0);
    const double left = page.left()
                        + (m_centreOnPage ? (page.width() - totalWidth * scale) / 2.0 : 0.0);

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
            for (int rr = r; rr < r + rs && rr < rowCount(); ++rr)
                height += rowHeightUnits(rr) * scale;
            const int lastCol = qMin(columnCount(), c + cs);
            const QRectF cell(colX[std::size_t(c)], y,
                              colX[std::size_t(lastCol)] - colX[std::size_t(c)], height);
            const QTableWidgetItem *it = item(r, c);
            if (it && it->data(Qt::BackgroundRole).isValid())
                p.fillRect(cell, vbColor(cellBackColor(r, c)));
            if (showGrid()) {
                p.setPen(QPen(lineColour, 0));
                p.drawRect(cell);
            }
            if (it && !it->text().isEmpty()) {
                QFont f = it->data(Qt::FontRole).isValid() ? it->font() : font();
                f.setPointSizeF(f.pointSizeF() * fontScale);
                p.setFont(f);
                p.setPen(vbColor(cellForeColor(r, c)));
                const double pad = 2 * scale;
                p.drawText(cell.adjusted(pad, 0, -pad, 0),
                           it->textAlignment() | Qt::TextWordWrap,
                           it->text());
            }
            if (const int edges = drawnBorder(*this, r, c)) {
                p.setPen(QPen(Qt::black, qMax(1.0, scale)));
                drawEdges(p, cell, edges);
            }
        }
        y += h;
    }
    if (pageCount)
        *pageCount = pages;
}

bool Grid::exportPdf(const QString &fileName, QString *error) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(QFileInfo(fileName).completeBaseName());
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("The PDF could not be written");
            return false;
        }
        renderPages(painter, QRect(0, 0, writer.width(), writer.height()), nullptr,
                    [&writer] { return writer.newPage(); });
        painter.end();
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (error)
        error->clear();
    return true;
}

void Grid::printTo(QPrinter *printer) const
{
    QPainter painter;
    if (!printer || !painter.begin(printer))
        return;
    renderPages(painter, QRect(0, 0, printer->width(), printer->height()), nullptr,
                [printer] { return printer->newPage(); });
    painter.end();
}

bool Grid::printWithDialog()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (MessageService::showModal(&dialog) != QDialog::Accepted)
        return false;
    printTo(&printer);
    return true;
}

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
