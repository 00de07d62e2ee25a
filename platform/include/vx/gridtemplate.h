#pragma once
// Grid templates: our own text format for a grid's size, look and fixed cells, read into a
// plain value that Grid::applyTemplate puts on a grid.
//
// The format (UTF-8, one statement a line):
//   VXGRID 1                      first line, always
//   # text                        comment; blank lines are ignored
//   rows N / cols N               size of the grid (row 0 and column 0 included)
//   font FAMILY SIZE              default font, e.g. "font Arial 9"
//   rowheight H                   default row height of every row
//   rowheight R H / colwidth C W  one row / column (0 hides it)
//   gridlines 0|1                 the light lines between cells
//   text R C TEXT                 cell text: the rest of the line; "\n" is a line break,
//                                 "\\" a backslash
//   bold R1 C1 [R2 C2]            bold cells (a single cell or a block)
//   size PT R1 C1 [R2 C2]         font size in points
//   align CODE R1 C1 [R2 C2]      alignment code (6, 10, 14, ...)
//   fore &HBBGGRR R1 C1 [R2 C2]   text colour;  back &HBBGGRR ...  back colour
//   border EDGES R1 C1 [R2 C2]    EDGES: letters of LTRB, "box" (outline of the block)
//                                 or "all" (every cell of the block boxed)
//   merge R1 C1 R2 C2             merged cells
// Rows and columns count from 0; "rows" and "cols" come before any cell statement, and
// every cell lies inside the grid. Any bad line fails the whole template with a message
// naming the file and the line ("Vornel.cel line 12: ...").
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vx {

struct GridTemplate {
    // A single cell (row1 == row2, col1 == col2) or a block; row1 <= row2, col1 <= col2.
    struct Block {
        int row1 = 0, col1 = 0, row2 = 0, col2 = 0;
        bool operator==(const Block &) const = default;
    };
    enum class Setting { Text, Bold, FontSize, Alignment, ForeColour, BackColour, Border, BoxBorder, Merge };
    struct CellSetting {
        Setting setting = Setting::Text;
        Block block;
        QString text;              // Text
        double points = 0;         // FontSize
        std::uint32_t value = 0;   // Alignment code, colour &HBBGGRR, Border edges (Grid::BorderEdge)
        bool operator==(const CellSetting &) const = default;
    };

    int rows = 0, cols = 0;
    QString fontFamily;            // empty: the grid keeps its font
    double fontSize = 0;
    int defaultRowHeight = -1;     // -1: the grid keeps its default
    int gridLines = -1;            // -1: unchanged; 0 off; 1 on
    std::vector<std::pair<int, int>> rowHeights;   // (row, height), in the order of the lines
    std::vector<std::pair<int, int>> colWidths;    // (column, width)
    std::vector<CellSetting> cells;                // in the order of the lines

    bool operator==(const GridTemplate &) const = default;
};

// The template in `text`; `sourceName` names it in messages. Nothing, with the message in
// *error, when a line is bad.
std::optional<GridTemplate> parseGridTemplate(const QString &text, const QString &sourceName,
                                              QString *error = nullptr);
// The largest template file read.
constexpr qint64 MaxTemplateBytes = 8 * 1024 * 1024;
// The template in a file (named by its file name in messages); a file that cannot be read
// fails with the reason. A symlink is followed to a regular file; a FIFO or device is refused
// without blocking.
std::optional<GridTemplate> readGridTemplate(const QString &fileName, QString *error = nullptr);

} // namespace vx
