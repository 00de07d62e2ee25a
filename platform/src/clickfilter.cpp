/*
 * Calls a given function whenever a widget receives a left mouse button release, through an event
 * filter object parented to that widget so it is deleted with the widget.
 */
#include <vx/clickfilter.h>

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace vx {

namespace {

class ClickFilter : public QObject {
public:
    ClickFilter(QObject *parent, std::function<void()> onClick) : QObject(parent), m_onClick(std::move(onClick)) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton)
            m_onClick();
        // Passes every event on, the click included.
        return false;
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

void onClick(QWidget *w, std::function<void()> f)
{
    w->installEventFilter(new ClickFilter(w, std::move(f)));
}

} // namespace vx
