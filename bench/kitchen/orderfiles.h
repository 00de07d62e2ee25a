#pragma once
// The order files of the kitchen benchmarks: file f holds LinesPerFile lines of one order.
#include <QString>
#include <QStringList>

namespace kitchenbench {

constexpr int LinesPerFile = 10;

inline QStringList orderFileLines(int f)
{
    QStringList lines;
    for (int l = 1; l <= LinesPerFile; ++l) {
        lines << QStringLiteral("Menu item %1,%2,,%3,%4,Maria,Customer %5,%6,,,,%7,,,,%8")
                     .arg(l)
                     .arg(1 + l % 3)
                     .arg(l % 4 == 0 ? 1 : 0)
                     .arg(f % 40 + 1)
                     .arg(f)
                     .arg(20000 + f)
                     .arg(1000 + f)
                     .arg(500 + l);
    }
    return lines;
}

} // namespace kitchenbench
