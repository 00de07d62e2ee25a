/*
 * Computes the order screen's panel layout as pure functions on plain values, with no widgets.
 * PlaceInSlots moves a SlotCursor over two screen rows of five slots. A panel's slot count comes
 * from SlotsOf, applied to the extra grids that SplitIntoColumns spread its order over. FillPage
 * drives the caller's load-and-place callback across list rows until panels or room run out. The
 * remaining functions turn database values into a panel line's texts and kind.
 */
#include "panellayout.h"

#include <QDateTime>
#include <QTime>
#include <numeric>

namespace kds::panellayout {

SlotPlacement PlaceInSlots(SlotCursor &cursor, int slotCount)
{
    // Example: with 3 slots used, a 3-slot panel needs more than the 2 free. In row 1 it moves to
    // row 2 at left 0; in row 2 the screen is full.
    if (slotCount > SlotsPerRow - cursor.usedSlots) {
        if (cursor.screenRow == 1) {
            cursor.screenRow = 2;
            cursor.usedSlots = 0;
        } else {
            cursor.screenRow = 1;
            // The default placement reports fits as false, with left and top 0.
            return {};
        }
    }
    SlotPlacement placement;
    placement.fits = true;
    placement.top = cursor.screenRow == 1 ? 0 : SecondRowTop;
    // Example: usedSlots 2 gives left 2 x 3870 = 7740 twips.
    placement.left = cursor.usedSlots * SlotWidth;
    cursor.usedSlots += slotCount;
    return placement;
}

int FrameWidth(int extraGrids)
{
    static constexpr int widths[] = {PanelWidth, 7610, 11490, 15270};
    // qBound clamps the count, so a negative value gets the one-slot width and anything above 3
    // gets the widest.
    return widths[qBound(0, extraGrids, 3)];
}

int SlotsOf(int extraGrids)
{
    return qBound(0, extraGrids, 3) + 1;
}

ColumnSplit SplitIntoColumns(const std::vector<GridLine> &lines)
{
    ColumnSplit split;
    const int lineCount = int(lines.size());
    // The first grid starts with every line, as its own rows 1..n; its row count adds the header
    // row.
    split.lines[0].resize(std::size_t(lineCount));
    std::iota(split.lines[0].begin(), split.lines[0].end(), 1);
    split.rows[0] = lineCount + 1;

    // Maps a first-grid row, counted from 1, to its line.
    const auto line = [&lines](int firstGridRow) -> const GridLine & {
        return lines[std::size_t(firstGridRow - 1)];
    };
    std::vector<int> source = split.lines[0];
    for (int k = 0; k < 3; ++k) {
        // The loop stops when the current grid has fewer than ten lines or its tenth line has an
        // empty description, so at most three blocks move.
        if (int(source.size()) < SpreadRow || line(source[SpreadRow - 1]).description.isEmpty())
            break;
        int start = SpreadRow;
        // Example: with row 8 a main line and rows 9 and 10 modifiers, start steps from 10 to 8,
        // and rows 8 onward move.
        while (start > 1 && line(source[std::size_t(start - 1)]).kind == QLatin1String("2"))
            --start;
        std::vector<int> moved(source.begin() + (start - 1), source.end());
        split.lines[std::size_t(k + 1)] = moved;
        split.rows[std::size_t(k + 1)] = split.rows[std::size_t(k)];
        // The first grid is never cut back; its moved rows are hidden from start. Grids 2 and 3
        // keep start - 1 lines, and with the header row their row count becomes start.
        if (k == 0) {
            split.hiddenFrom = start;
        } else {
            split.rows[std::size_t(k)] = start;
            split.lines[std::size_t(k)].resize(std::size_t(start - 1));
        }
        split.extraGrids = k + 1;
        // The moved block becomes the source, so the next pass tests the tenth line of the grid
        // just filled.
        source = std::move(moved);
    }
    return split;
}

PageFill FillPage(int startRow, int lastRow, int panelCount,
                  const std::function<bool(int row, int panel)> &loadAndPlace)
{
    PageFill fill;
    fill.nextStartRow = startRow;
    // The loop stops at lastRow, after panelCount panels, or at the first refused row. Example:
    // startRow 3 with two panels placed and the third refused gives nextStartRow 5 and panelsShown
    // 2.
    for (int row = startRow; row <= lastRow && fill.panelsShown < panelCount; ++row) {
        if (!loadAndPlace(row, fill.panelsShown + 1))
            break;
        ++fill.panelsShown;
        ++fill.nextStartRow;
    }
    return fill;
}

bool OrdersRemain(int nextStartRow, int lastRow)
{
    return nextStartRow <= lastRow;
}

bool PageAllowed(int pageNumber)
{
    return pageNumber >= 1 && pageNumber <= MaxPages;
}

bool IsMainLine(const QVariant &itemType)
{
    // Null counts as a modifier here, while empty or blank text counts as a main line.
    if (itemType.isNull())
        return false;
    const QString text = itemType.toString().trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Texts such as "0.0" or " 0 " parse to 0 and count as main. Any nonzero or unparsable text is
    // a modifier.
    return text.isEmpty() || (ok && value == 0.0);
}

QString QuantityText(const QVariant &qty)
{
    if (qty.isNull())
        return QString();
    const QString text = qty.toString();
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // The 'g' format with 15 digits drops trailing zeros, so 2.0 shows "2" and 1.5 shows "1.5".
    // Unparsable text is shown as stored.
    return ok ? QString::number(value, 'g', 15) : text;
}

QString TimeCaption(const QVariant &timeOrder)
{
    if (timeOrder.isNull())
        return QString();
    // Time and date-time values are formatted directly; other types go through their text.
    if (timeOrder.typeId() == QMetaType::QTime)
        return timeOrder.toTime().toString(QStringLiteral("HH:mm"));
    if (timeOrder.typeId() == QMetaType::QDateTime)
        return timeOrder.toDateTime().time().toString(QStringLiteral("HH:mm"));
    QString text = timeOrder.toString().trimmed();
    const int blank = text.lastIndexOf(QLatin1Char(' '));
    if (blank >= 0)
        text = text.mid(blank + 1);   // a date and time: the time part
    // Example: "9:05:00" parses with H:mm:ss and shows "09:05". The seconds-less format is tried
    // second.
    for (const QString &format : {QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")}) {
        const QTime time = QTime::fromString(text, format);
        if (time.isValid())
            return time.toString(QStringLiteral("HH:mm"));
    }
    return QString();
}

} // namespace kds::panellayout
