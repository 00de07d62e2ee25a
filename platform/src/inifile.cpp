/*
 * Holds an INI file as its list of lines, so edits keep comments, blank lines and order. Every
 * lookup scans the lines again. A section runs from its "[name]" header to the next header.
 * Section and key names match without regard to case, and the first match wins. load decodes
 * Windows-1252, and save encodes it back with a CRLF after every line.
 */
#include "vx/inifile.h"

#include "vx/paths.h"
#include "vx/safefile.h"
#include "vx/textfile.h"

namespace vx {

namespace {

// The section name of a "[name]" line (blanks around the line and the name ignored);
// nullopt for any other line.
std::optional<QString> sectionOf(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    // Text after the first ']' is ignored, so "[ a ] x" gives "a".
    return t.mid(1, close - 1).trimmed();
}

struct KeyLine {
    QString key;
    QString rawValue;   // trimmed, quotes still on
};

// "key=value" with a non-empty key; comments (";") and other lines give nullopt.
std::optional<KeyLine> keyOf(const QString &line)
{
    const QString t = line.trimmed();
    // A line starting with '[' is never a key, even when it has no ']' and so is not a section
    // either.
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    // Refuses a line without '=' and a line starting with '='.
    if (eq <= 0)
        return std::nullopt;
    KeyLine k{t.left(eq).trimmed(), t.mid(eq + 1).trimmed()};
    if (k.key.isEmpty())
        return std::nullopt;
    return k;
}

// A value in matching quotes (double or single, as the profile functions do) loses them.
QString unquote(const QString &v)
{
    if (v.size() >= 2) {
        const QChar first = v.front();
        // "'a'" becomes a and "\"a\"" becomes a. Mixed quotes such as "\"a'" and a lone quote stay
        // as they are.
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && v.back() == first)
            return v.mid(1, v.size() - 2);
    }
    return v;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Line range [begin, end) of the body of the first section named `section`; begin is the
// header line's index. Both -1 when missing.
std::pair<int, int> findSection(const QStringList &lines, const QString &section)
{
    // Only the first section with the name is used. value, setValue, removeKey and keys all ignore
    // later sections with the same name.
    for (int i = 0; i < lines.size(); ++i) {
        const auto name = sectionOf(lines[i]);
        if (!name || !sameName(*name, section))
            continue;
        int end = i + 1;
        // The body ends at the next header line or at the end of the file.
        while (end < lines.size() && !sectionOf(lines[end]))
            ++end;
        return {i, end};
    }
    return {-1, -1};
}

int findKey(const QStringList &lines, int header, int end, const QString &key)
{
    // The first matching key in the body wins.
    for (int i = header + 1; i < end; ++i) {
        const auto k = keyOf(lines[i]);
        if (k && sameName(k->key, key))
            return i;
    }
    return -1;
}

} // namespace

IniDocument IniDocument::parse(const QString &text)
{
    IniDocument doc;
    doc.m_lines = text::splitLines(text);
    return doc;
}

IniDocument IniDocument::load(const QString &path, bool *ok, files::Status *cause)
{
    const files::ReadResult read = files::readLinkedFile(paths::resolve(path), MaxBytes);
    if (ok)
        *ok = read.ok();
    if (cause)
        *cause = read.status;
    // A failed read gives an empty document; ok and cause tell why.
    return read ? parse(text::decode1252(read.bytes)) : IniDocument();
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    const auto [header, end] = findSection(m_lines, section);
    if (header < 0)
        return std::nullopt;
    const int line = findKey(m_lines, header, end, key);
    if (line < 0)
        return std::nullopt;
    // keyOf cannot fail here, because findKey matched this very line.
    return unquote(keyOf(m_lines[line])->rawValue);
}

void IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    auto [header, end] = findSection(m_lines, section);
    if (header < 0) {
        // A missing section is appended at the end of the file. The value is written as given, so
        // a value wrapped in matching quotes reads back without them.
        m_lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        m_lines.append(key + QLatin1Char('=') + value);
        return;
    }
    const int line = findKey(m_lines, header, end, key);
    if (line >= 0) {
        // The key keeps its spelling from the file. Blanks around '=' and any old quotes are
        // dropped.
        m_lines[line] = keyOf(m_lines[line])->key + QLatin1Char('=') + value;
        return;
    }
    // After the last non-blank line of the section, so blank lines before the next
    // section stay where they are.
    int at = end;
    // With the header at 3, keys at 4 and 5, a blank line at 6 and the next header at 7, end is 7
    // and at becomes 6, so the key goes before the blank line. In an empty section it goes right
    // after the header.
    while (at > header + 1 && m_lines[at - 1].trimmed().isEmpty())
        --at;
    m_lines.insert(at, key + QLatin1Char('=') + value);
}

bool IniDocument::removeKey(const QString &section, const QString &key)
{
    const auto [header, end] = findSection(m_lines, section);
    if (header < 0)
        return false;
    const int line = findKey(m_lines, header, end, key);
    if (line < 0)
        return false;
    // Only the first occurrence is removed; a repeated key stays.
    m_lines.removeAt(line);
    return true;
}

QStringList IniDocument::sections() const
{
    QStringList names;
    for (const QString &line : m_lines) {
        const auto name = sectionOf(line);
        // A name that appears twice is listed once, in its first spelling.
        if (name && !names.contains(*name, Qt::CaseInsensitive))
            names.append(*name);
    }
    return names;
}

QStringList IniDocument::keys(const QString &section) const
{
    QStringList names;
    const auto [header, end] = findSection(m_lines, section);
    // A missing section has header -1, and the loop does not run.
    for (int i = header + 1; header >= 0 && i < end; ++i) {
        const auto k = keyOf(m_lines[i]);
        if (k && !names.contains(k->key, Qt::CaseInsensitive))
            names.append(k->key);
    }
    return names;
}

QString IniDocument::toText() const
{
    QString out;
    for (const QString &line : m_lines) {
        out += line;
        // Every line is followed by CRLF, the last one included.
        out += QLatin1String("\r\n");
    }
    return out;
}

bool IniDocument::save(const QString &path, files::Status *cause) const
{
    const files::Status written = files::writeLinkedFile(paths::resolve(path), text::encode1252(toText()));
    if (cause)
        *cause = written;
    return written.ok();
}

} // namespace vx
