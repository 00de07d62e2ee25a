#pragma once
// Back and text colours of plain widgets (frames, labels, dialogs) as &HBBGGRR values.
#include <QPalette>
#include <QWidget>
#include <cstdint>
#include <vx/colour.h>

namespace kds {

inline void setBackColour(QWidget *w, std::uint32_t colour)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, vx::vbColor(colour));
    w->setPalette(p);
}

inline std::uint32_t backColour(const QWidget *w)
{
    return vx::toVbColor(w->palette().color(QPalette::Window));
}

inline void setTextColour(QWidget *w, std::uint32_t colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, vx::vbColor(colour));
    w->setPalette(p);
}

} // namespace kds
