// The grid's spreadsheet export (.xlsx through libxlsxwriter).
#include "vx/grid.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <xlsxwriter.h>

namespace vx {

namespace {

// A plain decimal number ("12", "-3.50"): no blanks inside, no leading zeros, no exponent.
// Returns the number of decimals, or -1 for any other text.
int plainNumberDecimals(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^-?(0|[1-9][0-9]{0,14})(\\.([0-9]{1,6}))?$"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return -1;
    return int(m.capturedLength(3));
}

// Excel's column width is in characters of the default font; about 7 pixels each.
double excelWidth(int pixels) { return pixels / 7.0; }

struct FormatKey {
    bool bold;
    int align;      // LXW_ALIGN_*
    int decimals;   // -1 text
    bool operator==(const FormatKey &o) const
    {
        return bold == o.bold && align == o.align && decimals == o.decimals;
    }
};

size_t qHash(const FormatKey &k, size_t seed = 0)
{
    return ::qHash((k.bold ? 1 : 0) + 2 * k.align + 64 * (k.decimals + 1), seed);
}

int excelAlign(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return LXW_ALIGN_RIGHT;
    if (a & Qt::AlignHCenter)
        return LXW_ALIGN_CENTER;
    return LXW_ALIGN_LEFT;
}

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

// A cell text as the sheet stores it: NUL (which would end the C string) as the escape
// "_x0000_", and a literal "_xHHHH_" guarded as "_x005F_xHHHH_" so it reads back as written.
// Other control characters are escaped by libxlsxwriter. The stored text is cut at the
// sheet's limit of characters (counted as stored, an escape and a character beyond the
// basic plane included), never inside an escape or a character; *cut tells whether it was.
QByteArray sheetText(const QString &text, bool *cut)
{
    QString out;
    out.reserve(qMin(text.size(), qsizetype(Grid::SheetCellLimit)));
    *cut = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        QString piece;
        if (c.unicode() == 0) {
            piece = QStringLiteral("_x0000_");
        } else if (c == QLatin1Char('_') && i + 6 < text.size() && text.at(i + 1) == QLatin1Char('x')
                   && isHexDigit(text.at(i + 2)) && isHexDigit(text.at(i + 3)) && isHexDigit(text.at(i + 4))
                   && isHexDigit(text.at(i + 5)) && text.at(i + 6) == QLatin1Char('_')) {
            piece = QStringLiteral("_x005F_");
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            piece = text.mid(i, 2);
            ++i;
        } else {
            piece = c;
        }
        if (out.size() + piece.size() > Grid::SheetCellLimit) {
            *cut = true;
            break;
        }
        out += piece;
    }
    return out.toUtf8();
}

} // namespace

bool Grid::exportXlsx(const QString &fileName, QString *error, QList<int> *cutRows) const
{
    return writeXlsx(xlsxSheet(), fileName, error, cutRows);
}

Grid::XlsxSheet Grid::xlsxSheet() const
{
    XlsxSheet sheet;
    std::vector<int> shownCols;
    for (int c = 0; c < columnCount(); ++c) {
        if (columnWidthUnits(c) > 0) {
            shownCols.push_back(c);
            sheet.columnWidths.append(columnWidthUnits(c));
        }
    }
    for (int r = 0; r < rowCount(); ++r) {
        if (rowHeightUnits(r) <= 0)
            continue;
        XlsxRow row;
        row.gridRow = r;
        for (std::size_t x = 0; x < shownCols.size(); ++x) {
            const QTableWidgetItem *it = item(r, shownCols[x]);
            if (!it || it->text().isEmpty())
                continue;
            row.cells.append({int(x), it->text(), it->font().bold(), Qt::Alignment(it->textAlignment())});
        }
        sheet.rows.append(std::move(row));
    }
    return sheet;
}

bool Grid::writeXlsx(const XlsxSheet &sheet, const QString &fileName, QString *error, QList<int> *cutRows)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QFileInfo(fileName).fileName(), why);
        return false;
    };
    if (fileName.isEmpty())
        return fail(QStringLiteral("no file name"));
    // Replace an old file: libxlsxwriter would write over it, but a file that cannot be
    // removed (read-only folder) should fail here with the system's reason.
    QFile old(fileName);
    if (old.exists() && !old.remove())
        return fail(old.errorString());

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;   // rows written in order; strings kept inline
    const QByteArray path = QFile::encodeName(fileName);
    lxw_workbook *book = workbook_new_opt(path.constData(), &options);
    if (!book)
        return fail(QStringLiteral("the workbook cannot be created"));
    lxw_worksheet *worksheet = workbook_add_worksheet(book, nullptr);

    QHash<FormatKey, lxw_format *> formats;
    auto formatFor = [&](const FormatKey &key) {
        auto it = formats.find(key);
        if (it != formats.end())
            return it.value();
        lxw_format *f = workbook_add_format(book);
        if (key.bold)
            format_set_bold(f);
        format_set_align(f, uint8_t(key.align));
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (key.decimals > 0)
            format_set_num_format(f, ("0." + QByteArray(key.decimals, '0')).constData());
        else if (key.decimals == 0)
            format_set_num_format(f, "0");
        formats.insert(key, f);
        return f;
    };

    for (int x = 0; x < sheet.columnWidths.size(); ++x)
        worksheet_set_column(worksheet, lxw_col_t(x), lxw_col_t(x), excelWidth(sheet.columnWidths[x]), nullptr);

    if (cutRows)
        cutRows->clear();
    lxw_error written = LXW_NO_ERROR;
    lxw_row_t outRow = 0;
    for (const XlsxRow &row : sheet.rows) {
        if (written != LXW_NO_ERROR)
            break;
        for (const XlsxCell &cell : row.cells) {
            const int decimals = plainNumberDecimals(cell.text.trimmed());
            const FormatKey key{cell.bold, excelAlign(cell.alignment), decimals};
            lxw_format *f = formatFor(key);
            if (decimals >= 0) {
                written = worksheet_write_number(worksheet, outRow, lxw_col_t(cell.column), cell.text.trimmed().toDouble(), f);
            } else {
                bool cut = false;
                const QByteArray utf8 = sheetText(cell.text, &cut);
                if (cut && cutRows && (cutRows->isEmpty() || cutRows->last() != row.gridRow))
                    cutRows->append(row.gridRow);
                written = worksheet_write_string(worksheet, outRow, lxw_col_t(cell.column), utf8.constData(), f);
            }
            if (written != LXW_NO_ERROR)
                break;
        }
        ++outRow;
    }

    const lxw_error rc = workbook_close(book);
    if (written != LXW_NO_ERROR || rc != LXW_NO_ERROR) {
        QFile::remove(fileName);   // a sheet without every cell would pass for the whole grid
        return fail(QString::fromUtf8(lxw_strerror(written != LXW_NO_ERROR ? written : rc)));
    }
    return true;
}

} // namespace vx
