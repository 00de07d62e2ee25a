/*
 * Keeps a work file's lines packed in one byte array, with m_ends marking where each line ends,
 * and writes grid cells lazily. Call append for every line, then show. fillInView runs on scroll,
 * resize and show. It writes the first FirstRows rows plus the rows in view, widened by Margin,
 * through the caller's Fill, and it deletes the cells of rows that scroll away. clear empties the
 * lines and the records of written rows but not the grid.
 */
#include "gridlines.h"

#include <QEvent>
#include <QScrollBar>
#include <vx/grid.h>
#include <vx/textfile.h>

namespace loyal {

namespace {

// Rows written beyond those in view, so a short scroll shows them at once.
constexpr int Margin = 40;

} // namespace

GridLines::GridLines(vx::Grid *grid, Fill fill) : QObject(grid), m_grid(grid), m_fill(std::move(fill))
{
    m_grid->viewport()->installEventFilter(this);
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fillInView(); });
}

void GridLines::clear()
{
    m_bytes.clear();
    m_ends.clear();
    m_filled.clear();
    m_inView.clear();
}

void GridLines::append(const QByteArray &line)
{
    m_bytes.append(line);
    // Storing the running size means line i spans from m_ends[i-1] (0 for the first) to m_ends[i];
    // lines "AB" and "CDE" give ends 2 and 5.
    m_ends.push_back(m_bytes.size());
}

QString GridLines::line(int index) const
{
    if (index < 0 || index >= count())
        return {};
    const qsizetype begin = index == 0 ? 0 : m_ends[std::size_t(index) - 1];
    return vx::text::decode1252(m_bytes.mid(begin, m_ends[std::size_t(index)] - begin));
}

void GridLines::show()
{
    m_grid->setRows(1);
    m_grid->setRows(count() + 1);
    m_filled.clear();
    m_inView.clear();
    fillInView();
}

bool GridLines::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        fillInView();
    return QObject::eventFilter(watched, event);
}

void GridLines::fillInView()
{
    const int rows = m_grid->rows();
    if (rows <= 1)
        return;
    if (int(m_filled.size()) != rows)
        m_filled.assign(std::size_t(rows), false);
    // Without a visible, non-empty viewport, first exceeds last, so only the first rows are
    // written.
    int first = FirstRows + 1, last = FirstRows;
    if (m_grid->isVisible() && m_grid->viewport()->height() > 0) {
        const int top = m_grid->rowAt(0);
        const int bottom = m_grid->rowAt(m_grid->viewport()->height() - 1);
        // With 500 as the top row in view, first is 460; it never drops below FirstRows + 1, so
        // the always-written rows are never tracked in m_inView.
        first = qMax(FirstRows + 1, (top < 0 ? 1 : top) - Margin);
        last = qMin(rows - 1, (bottom < 0 ? rows - 1 : bottom) + Margin);
    }
    // Rows out of view give their cells back.
    std::vector<int> kept;
    for (int r : m_inView) {
        if (r >= first && r <= last) {
            kept.push_back(r);
            continue;
        }
        // Only rows tracked in m_inView give their cells back, so the first FirstRows rows stay
        // written.
        for (int c = 0; c < m_grid->cols(); ++c)
            delete m_grid->takeItem(r, c);
        m_filled[std::size_t(r)] = false;
    }
    m_inView = std::move(kept);
    const bool redraw = m_grid->autoRedraw();
    // Redraw is off while cells are written and restored afterwards to its earlier setting.
    m_grid->setAutoRedraw(false);
    const auto fill = [&](int r) {
        if (m_filled[std::size_t(r)])
            return false;
        // Grid row r shows line r-1, because row 0 is the caption.
        m_fill(*m_grid, r, line(r - 1));
        m_filled[std::size_t(r)] = true;
        return true;
    };
    for (int r = 1; r <= qMin(FirstRows, rows - 1); ++r)
        fill(r);
    for (int r = first; r <= last; ++r) {
        if (fill(r))
            m_inView.push_back(r);
    }
    m_grid->setAutoRedraw(redraw);
}

} // namespace loyal
