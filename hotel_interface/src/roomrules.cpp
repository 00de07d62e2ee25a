#include "roomrules.h"

#include <QCryptographicHash>

#include <cmath>

namespace hotel {

namespace {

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
            if (c.unicode() < 0x20)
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
    for (QChar &c : out) {
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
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
    t += member(QStringLiteral("tip"), sale.Tip) + QLatin1Char(',');
    t += QStringLiteral("\"lineitems\":[");
    for (int i = 0; i < sale.Items.size(); ++i) {
        QStringList f = sale.Items[i].split(QLatin1Char(','));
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

bool IsPostingSuccess(const QString &reply)
{
    return reply.contains(QStringLiteral("Success"), Qt::CaseSensitive);
}

qsizetype JsonEnd::feed(QStringView piece)
{
    if (m_end >= 0 || m_hopeless) {
        m_fed += piece.size();
        return m_end;
    }
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const char16_t c = piece[i].unicode();
        if (!m_started) {
            if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
                continue;
            if (c != u'{' && c != u'[') {
                m_hopeless = true;
                break;
            }
            m_started = true;
            m_depth = 1;
        } else if (m_inString) {
            if (m_escape)
                m_escape = false;
            else if (c == u'\\')
                m_escape = true;
            else if (c == u'"')
                m_inString = false;
        } else if (c == u'"') {
            m_inString = true;
        } else if (c == u'{' || c == u'[') {
            ++m_depth;
        } else if ((c == u'}' || c == u']') && --m_depth == 0) {
            m_end = m_fed + i + 1;
            break;
        }
    }
    m_fed += piece.size();
    return m_end;
}

std::optional<int> ErrorPosition(const QString &description)
{
    const QString tail = description.mid(description.lastIndexOf(QLatin1Char(' ')) + 1);
    bool ok = false;
    const int p = tail.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return p;
}

QString HistoryFileName(const QString &customer, const QString &resno, const QString &split,
                        const QDateTime &when)
{
    const QDate d = when.date();
    const QString stamp = QStringLiteral("%1%2%3_%4")
                              .arg(d.day(), 2, 10, QLatin1Char('0'))
                              .arg(QLatin1String(Months[d.month() - 1]))
                              .arg(d.year(), 4, 10, QLatin1Char('0'))
                              .arg(when.time().toString(QStringLiteral("HHmmss")));
    return QStringLiteral("Hotel_") + fileSafe(customer) + QLatin1Char('_') + fileSafe(resno) + QLatin1Char('_')
           + fileSafe(split) + QLatin1Char('_') + stamp + QStringLiteral(".txt");
}

QString SaleHash(const QByteArray &saleFile)
{
    return QString::fromLatin1(QCryptographicHash::hash(saleFile, QCryptographicHash::Sha256).toHex());
}

QStringList PostingRecordLines(const PostingRecord &r)
{
    return {r.SaleHash, r.State, r.Reservation, r.Customer, r.SentAt};
}

std::optional<PostingRecord> ParsePostingRecord(const QStringList &lines)
{
    if (lines.size() < 5 || lines[0].size() != 64
        || (lines[1] != QLatin1String("SENT") && lines[1] != QLatin1String("CHARGED")))
        return std::nullopt;
    return PostingRecord{lines[0], lines[1], lines[2], lines[3], lines[4]};
}

QString EarlierPostingText(const PostingRecord &r)
{
    const QString outcome = r.State == QLatin1String("CHARGED")
                                ? QStringLiteral("The hotel reported it as charged.")
                                : QStringLiteral("Its outcome is unknown.");
    return QStringLiteral("This sale was already sent to the hotel for reservation ") + r.Reservation
           + QStringLiteral(" (") + r.Customer + QStringLiteral(") at ") + r.SentAt + QStringLiteral(". ") + outcome
           + QStringLiteral(" Check the room's account in the hotel system before posting it again.");
}

} // namespace hotel
