#pragma once
// The lines of a work file shown in a grid, one row each below the caption row. The lines
// are kept as the file's bytes; a row's cells are written only while the row is in view
// (the first rows always), so a file of any length takes little room in the grid.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace vx {
class Grid;
}

namespace loyal {

class GridLines : public QObject {
public:
    // Writes the cells of `row` from its line.
    using Fill = std::function<void(vx::Grid &grid, int row, const QString &line)>;

    GridLines(vx::Grid *grid, Fill fill);

    void clear();
    void append(const QByteArray &line);
    // Gives the grid a row for every line (row 0 stays) and writes the rows in view.
    void show();

    int count() const { return int(m_ends.size()); }
    QString line(int index) const;   // 0-based, decoded

    // Rows written whatever is in view.
    static constexpr int FirstRows = 64;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillInView();

    vx::Grid *m_grid;
    Fill m_fill;
    QByteArray m_bytes;
    std::vector<qsizetype> m_ends;   // end of each line in m_bytes
    std::vector<bool> m_filled;      // by row: its cells are written
    std::vector<int> m_inView;       // written rows beyond the first ones
};

} // namespace loyal
