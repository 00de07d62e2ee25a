#pragma once
// Plain rules of the hotel room-charge interface: texts on the link, the sale file, the
// history file name.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace hotel {

// The program's title, used for its messages.
inline const QString AppTitle = QStringLiteral("Roomlink");

// The in-house request as it goes on the wire: 21 characters, no braces, no line end.
inline const QString InHouseRequest = QStringLiteral("\"request\" : \"inhouse\"");

// The text of the status panel for a socket state number.
QString StatusText(int state);

// The port text as a number: blanks around it ignored, a decimal rounded half to even.
// nullopt (with the error's description) when the text is not a number.
std::optional<int> PortNumber(const QString &text, QString *error = nullptr);

// The sale the POS left in Hotel.txt.
struct Sale {
    QString Docket, Terminal, Waiter, Date, Time, Tip;
    QStringList Items;   // one sale line each: item,category,type,qty,unitcost[,...]
};
// Lines 1-6 are the header fields (missing ones are empty), every further line one item.
Sale SaleFromLines(const QStringList &lines);

// Why the sale cannot be posted, naming the value that is missing or unusable; "" when every
// value the posting needs is there: six header lines, a tip and every unit cost that are
// JSON numbers (blanks around them allowed), five fields in every sale line.
QString SaleProblem(const QStringList &lines);

// The accountpost text, compact, members in their fixed order. Quoted values are written
// with JSON escapes for '"', '\', control characters and every character that Windows-1252
// does not define (\uXXXX, a pair of them beyond U+FFFF); tip and unitcost go in unchanged.
// A sale line with fewer than five fields gives empty values for the missing ones.
QString AccountPostText(const Sale &sale, const QString &resno, const QString &split);

// The JSON text with every number written as a string of its own characters, so that the
// values read from it are the texts the hotel system sent (12345678901234567890 stays so).
// Meant for a text that parses: strings are stepped over with their escapes, and a number
// is a '-' or digit outside a string with the characters that continue it.
QString NumbersAsText(QStringView json);

// The reply wait of key ReplyWait (whole seconds, 1 to 3600) in milliseconds; the default
// 30 s for an empty or other value.
int ReplyWaitMs(const QString &setting);

// Whether a reply to a posting reports success: it holds "Success" (exact case) anywhere.
bool IsPostingSuccess(const QString &reply);

// Follows JSON strings character by character, with their escapes.
class JsonStrings {
public:
    // Takes the next character outside or inside a string; true when it belongs to a string
    // (its quotes included).
    bool take(char16_t c)
    {
        if (!m_inString)
            return m_inString = c == u'"';
        if (m_escape)
            m_escape = false;
        else if (c == u'\\')
            m_escape = true;
        else if (c == u'"')
            m_inString = false;
        return true;
    }

private:
    bool m_inString = false, m_escape = false;
};

// Finds where the first JSON object or array of a text ends while the text arrives in
// pieces: blanks before it are skipped, strings (with their escapes) are stepped over and
// brackets counted, each character looked at once.
class JsonEnd {
public:
    // Takes the next piece. Returns the length of the text fed so far up to and including
    // the bracket that closes the first value, once that has arrived; -1 until then.
    qsizetype feed(QStringView piece);
    // The text does not start with { or [, so no end will be found.
    bool hopeless() const { return m_hopeless; }
    void reset() { *this = JsonEnd(); }

private:
    qsizetype m_fed = 0;
    qsizetype m_end = -1;
    int m_depth = 0;
    bool m_started = false, m_hopeless = false;
    JsonStrings m_strings;
};

// The text after the last blank of a parse error's description as a 1-based position.
std::optional<int> ErrorPosition(const QString &description);

// "Hotel_<customer>_<resno>_<split>_<ddMmmyyyy_hhmmss>.txt". Characters that a file name
// cannot hold on Windows or Linux (path separators, ':', '*', '?', '"', '<', '>', '|',
// control characters C0, DEL and C1, a surrogate without its partner) are written as '_', so
// the copy always stays in the history folder under a name both systems can hold.
// The longest name a file may have on Linux, in UTF-8 bytes (Windows allows 255 UTF-16
// units, never fewer characters).
constexpr qsizetype MaxFileNameBytes = 255;
// The longest start of text that takes at most maxBytes in UTF-8, cut between characters.
QString Utf8Prefix(const QString &text, qsizetype maxBytes);

// Names longer than MaxFileNameBytes are shortened: the customer first, then the reservation
// number, then the split, each on a character boundary.
QString HistoryFileName(const QString &customer, const QString &resno, const QString &split,
                        const QDateTime &when);

} // namespace hotel
