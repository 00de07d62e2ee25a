#pragma once
// Colours as the Windows runtime writes them: &HBBGGRR (blue, green, red). A value with
// the high bit set names a system colour (&H8000000F is the button face); system colours
// have the standard Windows values, and an unknown index gives black.
#include <QColor>
#include <cstdint>

class QWidget;

namespace vx {

QColor vbColor(std::uint32_t value);
// The &HBBGGRR value of red, green and blue.
constexpr std::uint32_t RGB(int r, int g, int b) {
    return std::uint32_t(r & 0xFF) | (std::uint32_t(g & 0xFF) << 8) | (std::uint32_t(b & 0xFF) << 16);
}
std::uint32_t toVbColor(const QColor &c);

// Back and text colours of plain widgets (frames, labels, windows) as &HBBGGRR values.
void setBackColour(QWidget *w, std::uint32_t colour);
std::uint32_t backColour(const QWidget *w);
void setTextColour(QWidget *w, std::uint32_t colour);

namespace colours {
constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t Black = 0x000000;
constexpr std::uint32_t Red = 0x0000FF;
constexpr std::uint32_t Green = 0x00FF00;
constexpr std::uint32_t Blue = 0xFF0000;
constexpr std::uint32_t Yellow = 0x00FFFF;
constexpr std::uint32_t ButtonFace = 0x8000000F;
}

} // namespace vx
