/*
 * Writes journal lines stamped with the clock's current time. Each line is the quoted stamp and
 * the quoted text separated by a comma, and appended through text::appendLine.
 */
#include <vx/journal.h>

#include <vx/clock.h>
#include <vx/paths.h>
#include <vx/textfile.h>

namespace vx {

namespace {
const char *const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}

QString StampedLine(const QDateTime &when, const QString &text)
{
    const QDate d = when.date();
    // The day is padded to two digits and run together with the month abbreviation and four-digit
    // year; for example, day 7 of month 3 gives "07Mar" followed by the year, then a space and
    // HH:mm:ss.
    const QString stamp = QStringLiteral("%1%2%3 %4")
                              .arg(d.day(), 2, 10, QLatin1Char('0'))
                              .arg(QLatin1String(Months[d.month() - 1]))
                              .arg(d.year(), 4, 10, QLatin1Char('0'))
                              .arg(when.time().toString(QStringLiteral("HH:mm:ss")));
    // The stamp is followed by three blanks inside its quotes, and the line ends in CR LF.
    return QStringLiteral("\"") + stamp + QStringLiteral("   \",\"") + text + QStringLiteral("\"\r\n");
}

bool AppendStampedLine(const QString &path, const QString &text)
{
    QString line = StampedLine(Clock::now(), text);
    line.chop(2); // appendLine adds CR LF
    return text::appendLine(path, line);
}

bool AppendJournalDetail(const QString &text)
{
    // The journal is a fixed file name under the posdata folder of the program's directory.
    return AppendStampedLine(paths::join(paths::appDir(), QStringLiteral("\\posdata\\JournalDetail.txt")), text);
}

} // namespace vx
