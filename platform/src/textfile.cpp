/*
 * Converts text between QString and Windows-1252 bytes and uses that conversion to read and write
 * whole text files. Reads resolve the path with paths::resolve, fetch at most `limit` bytes
 * through files::readFile and decode them; readLines and readFirstLine then split the decoded
 * text. Writes encode first, joining lines with CRLF, then hand the whole byte array to
 * files::writeFile, or to files::appendLine for a single line. Each public function returns only
 * success or failure, as a bool or an empty optional, and copies the full files::Status into
 * `cause` when the caller passes one.
 */
#include "vx/textfile.h"

#include "vx/paths.h"
#include "vx/safefile.h"

#include <QHash>

namespace vx::text {

namespace {

// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Built on the first call and then reused. It maps each of the 32 kHigh entries back to its byte
// 0x80 + i, so the five control values map to themselves.
const QHash<char16_t, char> &reverseHigh()
{
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int i = 0; i < 32; ++i)
            t.insert(kHigh[i], char(0x80 + i));
        return t;
    }();
    return table;
}

// The outcome as a bool, and in full for the caller who asked.
bool report(const files::Status &status, files::Status *cause)
{
    // A null `cause` is allowed, and then only the bool reaches the caller.
    if (cause)
        *cause = status;
    return status.ok();
}

// Resolves the path and writes the whole byte array in one files::writeFile call, so any existing
// content is replaced rather than extended.
bool saveAtomically(const QString &path, const QByteArray &bytes, files::Status *cause)
{
    return report(files::writeFile(paths::resolve(path), bytes), cause);
}

} // namespace

// Each byte becomes exactly one UTF-16 unit, so the output length equals the input length. Bytes
// outside 0x80..0x9F equal their Latin-1 code point: 0xE9 becomes U+00E9. Bytes inside that range
// come from kHigh[b - 0x80].
QString decode1252(const QByteArray &bytes)
{
    QString out;
    out.resize(bytes.size());
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kHigh[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

QByteArray encode1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    const auto &rev = reverseHigh();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // ASCII and 0xA0..0xFF pass through as the same byte. A unit in 0x80..0x9F falls through
        // to the table, so it is kept only when it is one of the table's entries.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.append(char(c));
            continue;
        }
        // Looks up characters such as the typographic quotes, which sit above 0xFF but have a byte
        // in 0x80..0x9F.
        const auto it = rev.constFind(c);
        if (it != rev.cend()) {
            out.append(*it);
            continue;
        }
        // One '?' for a character outside the code page, also when it takes two units.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        out.append('?');
    }
    return out;
}

std::optional<QString> readAll(const QString &path, qint64 limit, files::Status *cause)
{
    const files::ReadResult read = files::readFile(paths::resolve(path), limit);
    if (!report(read.status, cause))
        return std::nullopt;
    return decode1252(read.bytes);
}

// CR, LF and CRLF each end one line, and a CRLF counts once. A final terminator adds no empty
// line: "a\r\n\r\nb" gives ["a", "", "b"], "a\r\n" gives ["a"], and empty text gives an empty
// list.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        // Skips the LF of a CRLF so that the pair does not produce an extra empty line.
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Keeps text after the last terminator as a final line.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

std::optional<QStringList> readLines(const QString &path, qint64 limit, files::Status *cause)
{
    const auto text = readAll(path, limit, cause);
    if (!text)
        return std::nullopt;
    return splitLines(*text);
}

std::optional<QString> readFirstLine(const QString &path, qint64 limit, files::Status *cause)
{
    const auto lines = readLines(path, limit, cause);
    if (!lines)
        return std::nullopt;
    // An empty file is still a successful read and gives an empty QString; nullopt means only that
    // the read failed.
    return lines->isEmpty() ? QString() : lines->first();
}

bool writeLines(const QString &path, const QStringList &lines, files::Status *cause)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += encode1252(line);
        // Every line, the last one included, ends with CRLF, so an empty list writes an empty
        // file.
        bytes += "\r\n";
    }
    return saveAtomically(path, bytes, cause);
}

bool writeText(const QString &path, const QString &text, files::Status *cause)
{
    return saveAtomically(path, encode1252(text), cause);
}

bool appendLine(const QString &path, const QString &line, files::Status *cause)
{
    return report(files::appendLine(paths::resolve(path), encode1252(line)), cause);
}

bool createEmpty(const QString &path, files::Status *cause)
{
    // Writes zero bytes, which also empties a file that already exists.
    return saveAtomically(path, {}, cause);
}

} // namespace vx::text
