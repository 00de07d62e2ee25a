/*
 * Parses a grid template, a line-based text whose first line is a fixed header, into a
 * GridTemplate. parseGridTemplate hands each line to one Parser. The Parser checks the header,
 * skips blank lines and lines starting with '#', and sends every other line to a reader chosen by
 * its first word. Each reader checks its words and adds to `t`. The readers share `words` (the
 * current line split on blanks), `lineNo` (kept by the caller so messages name the file's line)
 * and `message`. "rows" and "cols" must come before any cell setting, because every cell position
 * is checked against them. Parsing stops at the first bad line. readGridTemplate reads the file
 * under a byte limit and parses it as UTF-8.
 */
#include "vx/gridtemplate.h"

#include "vx/safefile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

namespace vx {

namespace {

using Setting = GridTemplate::Setting;

// Edges as the grid's BorderEdge bits.
constexpr std::uint32_t Left = 1, Top = 2, Right = 4, Bottom = 8, Box = 15;

// Reads the statements of one template, line by line, into `t`. A method that finds the
// line bad sets the message and returns false.
class Parser {
public:
    // sourceName is used only as the prefix of every message.
    explicit Parser(const QString &sourceName) : source(sourceName) {}

    // The result being built; cell settings are appended in the order of their lines, with no
    // merging of repeats.
    GridTemplate t;
    // Holds the text of the first failure; set only through fail.
    QString message;

    bool firstLine(const QString &line)
    {
        // The caller passes the trimmed line, so blanks around the header are allowed, but the
        // case and the single space must match exactly.
        if (line != QLatin1String("VXGRID 1"))
            return bad(QStringLiteral("not a grid template (first line must be \"VXGRID 1\")"));
        return true;
    }

    bool statement(const QString &raw)
    {
        // Split on spaces only, with empty parts dropped, so "a\tb" stays one word. The caller
        // never sends a blank line, so words.first() always exists.
        words = raw.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Statement names are matched without regard to case; the unknown-statement message quotes
        // the word as written.
        const QString key = words.first().toLower();
        if (key == QLatin1String("rows") || key == QLatin1String("cols"))
            return size(key == QLatin1String("rows") ? t.rows : t.cols);
        if (key == QLatin1String("font"))
            return font();
        if (key == QLatin1String("rowheight"))
            return rowHeight();
        if (key == QLatin1String("colwidth"))
            return colWidth();
        if (key == QLatin1String("gridlines"))
            return gridLines();
        if (key == QLatin1String("text"))
            return text(raw);
        // "bold R C" or "bold R1 C1 R2 C2"; the block starts at word 1.
        if (key == QLatin1String("bold"))
            return cells(Setting::Bold, 1);
        if (key == QLatin1String("size"))
            return fontSize();
        if (key == QLatin1String("align"))
            return alignment();
        // One reader serves both statements; only the setting differs.
        if (key == QLatin1String("fore") || key == QLatin1String("back"))
            return colour(key == QLatin1String("fore") ? Setting::ForeColour : Setting::BackColour);
        if (key == QLatin1String("border"))
            return border();
        if (key == QLatin1String("merge"))
            return merge();
        return bad(QStringLiteral("unknown statement \"%1\"").arg(words.first()));
    }

    // Called only when every line was good. A false sawHeader means the text had no line at all.
    bool end(bool sawHeader)
    {
        if (!sawHeader)
            return fail(QStringLiteral("%1: empty file, not a grid template").arg(source));
        // Checked again here because a template may have no cell statement, and block is the only
        // other place that tests the size.
        if (t.rows < 1 || t.cols < 1)
            return fail(QStringLiteral("%1: \"rows\" and \"cols\" missing").arg(source));
        return true;
    }

    // Counts every physical line, the header, blank and comment lines included, so "line N" in a
    // message matches the file.
    int lineNo = 0;

private:
    bool fail(const QString &why)
    {
        message = why;
        return false;
    }
    bool bad(const QString &why) { return fail(QStringLiteral("%1 line %2: %3").arg(source).arg(lineNo).arg(why)); }

    // Word i as a whole number.
    int number(int i, bool *ok) const
    {
        // A missing word is reported as not a number, so callers need no separate word count
        // before reading it.
        if (i >= words.size()) {
            *ok = false;
            return 0;
        }
        return words[i].toInt(ok);
    }

    // A single cell, or (unless cellOnly) a block, from word `first` on.
    bool block(int first, GridTemplate::Block *b, bool cellOnly = false)
    {
        // Enforces the order rule: no cell can be placed before the grid's size is known.
        if (t.rows < 1 || t.cols < 1)
            return bad(QStringLiteral("\"rows\" and \"cols\" must come before cell settings"));
        bool ok1 = false, ok2 = false;
        b->row1 = number(first, &ok1);
        b->col1 = number(first + 1, &ok2);
        if (!ok1 || !ok2)
            return bad(QStringLiteral("row and column expected"));
        b->row2 = b->row1;
        b->col2 = b->col1;
        // Extra words mean the four-number form. "bold 1 2 3" fails because word 4 is missing, and
        // "bold 1 2 3 4 5" fails on the word count.
        if (!cellOnly && words.size() > first + 2) {
            b->row2 = number(first + 2, &ok1);
            b->col2 = number(first + 3, &ok2);
            if (!ok1 || !ok2 || words.size() > first + 4)
                return bad(QStringLiteral("a cell or a block (R1 C1 R2 C2) expected"));
        }
        // Corners are normalised, so "merge 5 3 2 1" becomes rows 2 to 5 and columns 1 to 3.
        if (b->row1 > b->row2)
            std::swap(b->row1, b->row2);
        if (b->col1 > b->col2)
            std::swap(b->col1, b->col2);
        // Positions are zero-based: in a 10 x 4 grid, rows 0..9 and columns 0..3 are valid.
        if (b->row1 < 0 || b->col1 < 0 || b->row2 >= t.rows || b->col2 >= t.cols)
            return bad(QStringLiteral("cell outside the %1 x %2 grid").arg(t.rows).arg(t.cols));
        return true;
    }

    // A setting without a value ("bold", "merge") of the cell or block from word `first` on.
    bool cells(Setting setting, int first)
    {
        GridTemplate::CellSetting value;
        value.setting = setting;
        if (!block(first, &value.block))
            return false;
        t.cells.push_back(value);
        return true;
    }

    bool size(int &target)
    {
        bool ok = false;
        const int n = number(1, &ok);
        // Rejects zero, counts above 10000 and extra words, such as "rows 12 x".
        if (!ok || n < 1 || n > 10000 || words.size() != 2)
            return bad(QStringLiteral("a count from 1 to 10000 expected"));
        target = n;
        return true;
    }

    bool font()
    {
        if (words.size() < 3)
            return bad(QStringLiteral("font family and size expected"));
        bool ok = false;
        // The last word is the size and every word between is the family, so "font Courier New 10"
        // gives the family "Courier New" at 10 points. Runs of blanks inside the family collapse
        // to one.
        const double points = words.last().toDouble(&ok);
        if (!ok || points <= 0)
            return bad(QStringLiteral("font size expected"));
        t.fontSize = points;
        t.fontFamily = words.mid(1, words.size() - 2).join(QLatin1Char(' '));
        return true;
    }

    bool rowHeight()
    {
        // Two forms: "rowheight H" sets the default height for all rows, and "rowheight R H" sets
        // one row. colwidth has only the per-column form.
        if (words.size() == 2) {
            bool ok = false;
            const int h = number(1, &ok);
            if (!ok || h < 0)
                return bad(QStringLiteral("height expected"));
            t.defaultRowHeight = h;
            return true;
        }
        return lineSize(t.rowHeights, t.rows, QStringLiteral("row and height expected"),
                        QStringLiteral("row outside the grid"));
    }

    bool colWidth()
    {
        return lineSize(t.colWidths, t.cols, QStringLiteral("column and width expected"),
                        QStringLiteral("column outside the grid"));
    }

    // "rowheight R H" and "colwidth C W": the size of one of `count` rows or columns.
    bool lineSize(std::vector<std::pair<int, int>> &sizes, int count, const QString &expected,
                  const QString &outside)
    {
        bool ok = false, ok2 = false;
        // Zero is accepted as a size; only negative sizes are refused.
        const int line = number(1, &ok), size = number(2, &ok2);
        if (!ok || !ok2 || size < 0 || words.size() != 3)
            return bad(expected);
        if (line < 0 || line >= count)
            return bad(outside);
        // Repeated entries for the same row or column are all kept, in file order.
        sizes.emplace_back(line, size);
        return true;
    }

    bool gridLines()
    {
        bool ok = false;
        const int on = number(1, &ok);
        if (!ok || (on != 0 && on != 1))
            return bad(QStringLiteral("0 or 1 expected"));
        // The value is stored as the number 0 or 1.
        t.gridLines = on;
        return true;
    }

    // The text is the rest of the raw line after one blank, inner and trailing blanks kept.
    bool text(const QString &raw)
    {
        // The text is capture 3, the part after the single blank that follows the column. "text 2
        // 3  a b " gives " a b ". "text 2 3" has no capture 3 and gives empty text.
        static const QRegularExpression form(QStringLiteral("^\\s*\\S+\\s+(\\S+)\\s+(\\S+)(?: (.*))?$"));
        const QRegularExpressionMatch m = form.match(raw);
        if (!m.hasMatch() || words.size() < 3)
            return bad(QStringLiteral("row and column expected"));
        GridTemplate::CellSetting value;
        value.setting = Setting::Text;
        // Only a single cell is allowed. Further numbers are not block corners but part of the
        // text.
        if (!block(1, &value.block, true))
            return false;
        const QString rest = m.captured(3);
        for (qsizetype i = 0; i < rest.size(); ++i) {
            // "\n" gives a newline and "\\" a backslash. A backslash that is the last character is
            // kept as it is, and any other escape fails the line.
            if (rest[i] == QLatin1Char('\\') && i + 1 < rest.size()) {
                const QChar n = rest[++i];
                if (n == QLatin1Char('n'))
                    value.text += QLatin1Char('\n');
                else if (n == QLatin1Char('\\'))
                    value.text += QLatin1Char('\\');
                else
                    return bad(QStringLiteral("unknown escape \\%1").arg(n));
            } else {
                value.text += rest[i];
            }
        }
        t.cells.push_back(value);
        return true;
    }

    // "size", "align", "fore", "back" and "border": a value, then a cell or block. readValue
    // reads the value into the setting (or reports it bad).
    template <typename ReadValue>
    bool valueSetting(Setting setting, ReadValue readValue)
    {
        // At least the key, the value, a row and a column.
        if (words.size() < 4)
            return bad(QStringLiteral("value and cell expected"));
        GridTemplate::CellSetting value;
        value.setting = setting;
        // The block is checked first, so a cell outside the grid is reported before a bad value.
        // The setting is added only when both are good.
        if (!block(2, &value.block) || !readValue(words[1], value))
            return false;
        t.cells.push_back(value);
        return true;
    }

    bool fontSize()
    {
        return valueSetting(Setting::FontSize, [this](const QString &text, GridTemplate::CellSetting &value) {
            bool ok = false;
            value.points = text.toDouble(&ok);
            // bad always returns false, so this returns false with the message set when the size
            // is not a positive number.
            return (ok && value.points > 0) || bad(QStringLiteral("font size expected"));
        });
    }

    bool alignment()
    {
        return valueSetting(Setting::Alignment, [this](const QString &text, GridTemplate::CellSetting &value) {
            bool ok = false;
            const int code = text.toInt(&ok);
            // The value is stored before it is checked. A refused value never reaches t.cells,
            // because valueSetting adds nothing then.
            value.value = std::uint32_t(code);
            return (ok && code >= 0 && code <= 15) || bad(QStringLiteral("alignment code 0-15 expected"));
        });
    }

    bool colour(Setting setting)
    {
        return valueSetting(setting, [this](const QString &text, GridTemplate::CellSetting &value) {
            bool ok = false;
            if (text.startsWith(QLatin1String("&H"), Qt::CaseInsensitive))
                value.value = text.mid(2).toUInt(&ok, 16);
            return ok || bad(QStringLiteral("colour &HBBGGRR expected"));
        });
    }

    // Edges: letters of LTRB, "all" (each cell boxed) or "box" (the block's outline).
    bool border()
    {
        return valueSetting(Setting::Border, [this](const QString &text, GridTemplate::CellSetting &value) {
            const QString edges = text.toUpper();
            // "box" changes the setting to BoxBorder and leaves the value as it was. "all" sets
            // all four edge bits, which boxes each cell.
            if (edges == QLatin1String("BOX")) {
                value.setting = Setting::BoxBorder;
                return true;
            }
            if (edges == QLatin1String("ALL")) {
                value.value = Box;
                return true;
            }
            // Each letter adds its edge bit, so "TB" adds Top and Bottom (2 | 8). A repeated
            // letter changes nothing, and any other character fails the line.
            for (QChar ch : edges) {
                switch (ch.unicode()) {
                case 'L': value.value |= Left; break;
                case 'T': value.value |= Top; break;
                case 'R': value.value |= Right; break;
                case 'B': value.value |= Bottom; break;
                default: return bad(QStringLiteral("border edges (LTRB, box, all) expected"));
                }
            }
            return true;
        });
    }

    bool merge()
    {
        // merge requires the full four-number block. A single cell passes cells() but is refused
        // here.
        if (words.size() != 5)
            return bad(QStringLiteral("a block R1 C1 R2 C2 expected"));
        return cells(Setting::Merge, 1);
    }

    QString source;
    // The current statement's words, replaced by each call to statement().
    QStringList words;
};

} // namespace

// The first line read is treated as the header whatever it holds, even when it is blank.
std::optional<GridTemplate> parseGridTemplate(const QString &text, const QString &sourceName, QString *error)
{
    Parser parser(sourceName);
    // QTextStream takes a non-const QString pointer, hence the copy of the const argument.
    QString content = text;
    QTextStream in(&content, QIODevice::ReadOnly);
    bool sawHeader = false;
    bool good = true;
    while (good && !in.atEnd()) {
        // readLine drops the line ending.
        const QString raw = in.readLine();
        ++parser.lineNo;
        const QString line = raw.trimmed();
        if (!sawHeader) {
            good = parser.firstLine(line);
            // Set even when the header was bad; the loop ends anyway because good is false.
            sawHeader = true;
        } else if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) {
            // The untrimmed line is passed so that "text" keeps trailing blanks.
            good = parser.statement(raw);
        }
    }
    if (good)
        good = parser.end(sawHeader);
    // A successful parse leaves an empty error string.
    if (error)
        *error = good ? QString() : parser.message;
    if (!good)
        return std::nullopt;
    return parser.t;
}

std::optional<GridTemplate> readGridTemplate(const QString &fileName, QString *error)
{
    const QString shortName = QFileInfo(fileName).fileName();
    // Only the file name, without its folder, prefixes any message.
    const files::ReadResult read = files::readLinkedFile(fileName, MaxTemplateBytes);
    if (!read) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(shortName, read.status.text(MaxTemplateBytes));
        return std::nullopt;
    }
    // The bytes are decoded as UTF-8, and messages are prefixed with the short name.
    return parseGridTemplate(QString::fromUtf8(read.bytes), shortName, error);
}

} // namespace vx
