/*
 * Turns the POS sale lines into the hotel's accountpost JSON after checking them. It also holds
 * the small rules around the link: status texts, port and reply-wait settings, success detection,
 * where a streamed JSON value ends, and numbers rewritten as strings. The history file name is
 * built to fit in 255 UTF-8 bytes. JsonStrings lets NumbersAsText and JsonEnd step over string
 * contents, escapes included.
 */
#include "roomrules.h"

#include <QRegularExpression>
#include <vx/textfile.h>

#include <cmath>

namespace hotel {

namespace {

// Whether Windows-1252 has a byte for the character (its five undefined bytes do not count).
bool definedIn1252(char16_t c)
{
    // U+0000–U+007F and U+00A0–U+00FF map one to one onto the same bytes, and only characters from
    // U+0100 up reach the encoder, so a '?' result always means no byte. U+0080–U+009F are C1
    // controls, whose bytes Windows-1252 gives to other characters.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return true;
    if (c < 0xA0)
        return false;
    return vx::text::encode1252(QString(QChar(c))) != "?";
}

QString quoted(const QString &value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\b': out += QStringLiteral("\\b"); break;
        case '\f': out += QStringLiteral("\\f"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20 || !definedIn1252(c.unicode()))
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString member(const QString &name, const QString &value)
{
    return QLatin1Char('"') + name + QStringLiteral("\":") + value;
}

const char *const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString fileSafe(const QString &text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out[i].unicode();
        // A valid surrogate pair is kept whole by stepping over its low half; a lone surrogate
        // falls to the check below and becomes '_'.
        if (QChar::isHighSurrogate(c) && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || QChar::isSurrogate(c)
            || QStringLiteral("/\\:*?\"<>|").contains(QChar(c)))
            out[i] = QLatin1Char('_');
    }
    // '.' and '..' alone name directories, so they become '_' and '__'.
    if (out == QLatin1String(".") || out == QLatin1String(".."))
        out.fill(QLatin1Char('_'));
    return out;
}

} // namespace

QString StatusText(int state)
{
    switch (state) {
    case 0: return QStringLiteral("Not connected to the server");
    case 1: return QStringLiteral("Open");
    case 2: return QStringLiteral("Listening");
    case 3: return QStringLiteral("Pending");
    case 4: return QStringLiteral("Resolving Host");
    case 5: return QStringLiteral("Host resolved");
    case 6: return QStringLiteral("Connecting to the server");
    case 7: return QStringLiteral("Connected to the server");
    case 8: return QStringLiteral("Peer is closing");
    case 9: return QStringLiteral("Not connected to the server");
    default: return {};
    }
}

std::optional<int> PortNumber(const QString &text, QString *error)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        if (error)
            *error = QStringLiteral("Type mismatch");
        return std::nullopt;
    }
    if (value < -2147483648.5 || value > 2147483647.5) {
        if (error)
            *error = QStringLiteral("Overflow");
        return std::nullopt;
    }
    // nearbyint follows the current rounding mode, half to even by default: 80.5 gives 80 and 81.5
    // gives 82.
    return int(std::nearbyint(value));
}

Sale SaleFromLines(const QStringList &lines)
{
    Sale s;
    QString *fields[] = {&s.Docket, &s.Terminal, &s.Waiter, &s.Date, &s.Time, &s.Tip};
    for (int i = 0; i < 6 && i < lines.size(); ++i)
        *fields[i] = lines[i];
    for (int i = 6; i < lines.size(); ++i)
        s.Items.append(lines[i]);
    return s;
}

QString AccountPostText(const Sale &sale, const QString &resno, const QString &split)
{
    QString t = QStringLiteral("{");
    t += member(QStringLiteral("request"), quoted(QStringLiteral("accountpost"))) + QLatin1Char(',');
    t += member(QStringLiteral("resno"), quoted(resno)) + QLatin1Char(',');
    t += member(QStringLiteral("split"), quoted(split)) + QLatin1Char(',');
    t += member(QStringLiteral("docket"), quoted(sale.Docket)) + QLatin1Char(',');
    t += member(QStringLiteral("terminal"), quoted(sale.Terminal)) + QLatin1Char(',');
    t += member(QStringLiteral("waiter"), quoted(sale.Waiter)) + QLatin1Char(',');
    t += member(QStringLiteral("date"), quoted(sale.Date)) + QLatin1Char(',');
    t += member(QStringLiteral("time"), quoted(sale.Time)) + QLatin1Char(',');
    // Tip and unitcost are written as raw text, so they must already be JSON numbers, which
    // SaleProblem checks; qty is quoted like the other fields.
    t += member(QStringLiteral("tip"), sale.Tip) + QLatin1Char(',');
    t += QStringLiteral("\"lineitems\":[");
    for (int i = 0; i < sale.Items.size(); ++i) {
        QStringList f = sale.Items[i].split(QLatin1Char(','));
        // Padding to five keeps every index below in range; fields past the fifth are not sent.
        while (f.size() < 5)
            f.append(QString());
        t += QLatin1Char('{');
        t += member(QStringLiteral("item"), quoted(f[0])) + QLatin1Char(',');
        t += member(QStringLiteral("category"), quoted(f[1])) + QLatin1Char(',');
        t += member(QStringLiteral("type"), quoted(f[2])) + QLatin1Char(',');
        t += member(QStringLiteral("qty"), quoted(f[3])) + QLatin1Char(',');
        t += member(QStringLiteral("unitcost"), f[4]);
        t += i + 1 < sale.Items.size() ? QStringLiteral("},") : QStringLiteral("}");
    }
    t += QStringLiteral("]}");
    return t;
}

namespace {

// Blanks and tabs around a value are allowed where JSON allows white space.
QStringView withoutBlanks(QStringView v)
{
    while (!v.isEmpty() && (v.front() == u' ' || v.front() == u'\t'))
        v = v.mid(1);
    while (!v.isEmpty() && (v.back() == u' ' || v.back() == u'\t'))
        v.chop(1);
    return v;
}

bool isJsonNumber(QStringView v)
{
    static const QRegularExpression number(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
    return number.match(v).hasMatch();
}

// "" when the unquoted value is a number; else what is wrong with it.
QString numberProblem(const QString &what, const QString &value)
{
    const QStringView v = withoutBlanks(value);
    if (v.isEmpty())
        return what + QStringLiteral(" is empty.");
    if (!isJsonNumber(v))
        return what + QStringLiteral(" is not a number: ") + value;
    return {};
}

} // namespace

QString SaleProblem(const QStringList &lines)
{
    static const char *const header[] = {"docket number", "terminal", "waiter", "date", "time", "tip"};
    static const char *const fields[] = {"item", "category", "type", "quantity", "unit cost"};
    const QString cannot = QStringLiteral("The sale cannot be posted: ");
    if (lines.size() < 6)
        return cannot + QStringLiteral("Hotel.txt has no %1 (line %2).")
                            .arg(QLatin1String(header[lines.size()]))
                            .arg(lines.size() + 1);
    QString problem = numberProblem(QStringLiteral("the tip in Hotel.txt (line 6)"), lines[5]);
    if (!problem.isEmpty())
        return cannot + problem;
    for (qsizetype i = 6; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(QLatin1Char(','));
        const QString where = QStringLiteral("sale line %1 of Hotel.txt (line %2)").arg(i - 5).arg(i + 1);
        // split always gives at least one field, so f.size() is 1 to 4 and names the first missing
        // one: 'Soup,Food' has no type.
        if (f.size() < 5)
            return cannot + where + QStringLiteral(" has no ") + QLatin1String(fields[f.size()]) + QLatin1Char('.');
        if (withoutBlanks(f[3]).isEmpty())
            return cannot + QStringLiteral("the quantity of ") + where + QStringLiteral(" is empty.");
        problem = numberProblem(QStringLiteral("the unit cost of ") + where, f[4]);
        if (!problem.isEmpty())
            return cannot + problem;
    }
    return {};
}

QString NumbersAsText(QStringView json)
{
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    QString out;
    out.reserve(json.size() + json.size() / 8);
    JsonStrings strings;
    // Example: {"a":-12.5e+3,"b":[1,"7"]} becomes {"a":"-12.5e+3","b":["1","7"]}; the 7 inside a
    // string is left alone, and true, false and null stay as they are.
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char16_t c = json[i].unicode();
        if (strings.take(c)) {
            // inside a string: as it is
        } else if (c == u'-' || isDigit(c)) {
            // Digits and dots after the first character, then an optional exponent, make up the
            // number; i = j - 1 with the loop's ++i resumes at the first character after it.
            qsizetype j = i + 1;
            while (j < json.size() && (isDigit(json[j].unicode()) || json[j] == u'.'))
                ++j;
            if (j < json.size() && (json[j] == u'e' || json[j] == u'E')) {
                ++j;
                while (j < json.size() && (isDigit(json[j].unicode()) || json[j] == u'+' || json[j] == u'-'))
                    ++j;
            }
            out += QLatin1Char('"');
            out += json.mid(i, j - i);
            out += QLatin1Char('"');
            i = j - 1;
            continue;
        }
        out += QChar(c);
    }
    return out;
}

int ReplyWaitMs(const QString &setting)
{
    bool ok = false;
    const int seconds = setting.trimmed().toInt(&ok);
    // ' 45 ' gives 45000; '0', '3601', '' and '1.5' give the 30000 default.
    return ok && seconds >= 1 && seconds <= 3600 ? seconds * 1000 : 30000;
}

bool IsPostingSuccess(const QString &reply)
{
    return reply.contains(QStringLiteral("Success"), Qt::CaseSensitive);
}

qsizetype JsonEnd::feed(QStringView piece)
{
    // Once an end is found or the start was not a bracket, later pieces only add to the count, and
    // the end already found is returned unchanged.
    if (m_end >= 0 || m_hopeless) {
        m_fed += piece.size();
        return m_end;
    }
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const char16_t c = piece[i].unicode();
        if (!m_started) {
            if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
                continue;
            // Only an object or array can be framed: a first character other than a blank, '{' or
            // '[' makes the whole text hopeless.
            if (c != u'{' && c != u'[') {
                m_hopeless = true;
                break;
            }
            m_started = true;
            m_depth = 1;
        } else if (m_strings.take(c)) {
            // inside a string: no bracket counts
        } else if (c == u'{' || c == u'[') {
            ++m_depth;
        } else if ((c == u'}' || c == u']') && --m_depth == 0) {
            // The end is counted over everything fed so far: after '  {"a"' (6 characters),
            // feeding ':1}x' ends at 6 + 2 + 1 = 9.
            m_end = m_fed + i + 1;
            break;
        }
    }
    m_fed += piece.size();
    return m_end;
}

std::optional<int> ErrorPosition(const QString &description)
{
    // With no blank, lastIndexOf gives -1 and the whole description is tried; a text ending in '
    // 17' gives 17, one ending in a word gives nullopt.
    const QString tail = description.mid(description.lastIndexOf(QLatin1Char(' ')) + 1);
    bool ok = false;
    const int p = tail.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return p;
}

QString Utf8Prefix(const QString &text, qsizetype maxBytes)
{
    qsizetype bytes = 0, i = 0;
    while (i < text.size()) {
        const char16_t c = text[i].unicode();
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        // A pair takes 4 UTF-8 bytes and a lone surrogate is counted as 3. Example: 'aé€' with
        // maxBytes 4 takes a (1) and é (2), and € (3) would make 6, so 'aé' is returned.
        const qsizetype size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += units;
    }
    return text.left(i);
}

QString HistoryFileName(const QString &customer, const QString &resno, const QString &split,
                        const QDateTime &when)
{
    const QDate d = when.date();
    // The stamp is the day in two digits, the English month abbreviation, the four-digit year, an
    // underscore and then hours, minutes and seconds.
    const QString stamp = QStringLiteral("%1%2%3_%4")
                              .arg(d.day(), 2, 10, QLatin1Char('0'))
                              .arg(QLatin1String(Months[d.month() - 1]))
                              .arg(d.year(), 4, 10, QLatin1Char('0'))
                              .arg(when.time().toString(QStringLiteral("HHmmss")));
    QString parts[] = {fileSafe(customer), fileSafe(resno), fileSafe(split)};
    const auto name = [&] {
        return QStringLiteral("Hotel_") + parts[0] + QLatin1Char('_') + parts[1] + QLatin1Char('_') + parts[2]
               + QLatin1Char('_') + stamp + QStringLiteral(".txt");
    };
    // The customer gives way first, then the reservation number, then the split.
    for (QString &part : parts) {
        // The excess is measured again after each cut, because Utf8Prefix may stop below its byte
        // budget and a part may be shorter than the excess.
        const qsizetype over = name().toUtf8().size() - MaxFileNameBytes;
        if (over <= 0)
            break;
        // Example: a 300-byte name with a 100-byte customer is 45 over, so the customer is cut to
        // 55 bytes and the loop stops; with a 20-byte customer it becomes empty and the remaining
        // 25 come off the reservation number.
        part = Utf8Prefix(part, std::max<qsizetype>(0, part.toUtf8().size() - over));
    }
    return name();
}

} // namespace hotel
