#pragma once
// The program's window icon.
class QWidget;

namespace vx {

// Gives the window the icon program folder + "\vt.ico"; a missing or unreadable file is
// ignored.
void LoadIcon(QWidget *window);

} // namespace vx
