#pragma once
// Click for widgets that have none (frames, labels, plain containers).
#include <functional>

class QWidget;

namespace vx {

// Calls f on each left-button release over w. The event still reaches w; the filter lives
// as long as w.
void onClick(QWidget *w, std::function<void()> f);

} // namespace vx
