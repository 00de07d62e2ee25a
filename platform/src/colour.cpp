#include "vx/colour.h"

#include <QPalette>
#include <QWidget>

#include <array>

namespace vx {

namespace {

// The standard Windows system colours by index (the low byte of a &H800000xx value),
// as RGB. Index 25 is unused by Windows and is given the button face.
constexpr std::array<std::uint32_t, 31> SystemColours = {
    0xC8C8C8, // 0  scroll bar
    0x000000, // 1  desktop
    0x99B4D1, // 2  active caption
    0xBFCDDB, // 3  inactive caption
    0xF0F0F0, // 4  menu
    0xFFFFFF, // 5  window background
    0x646464, // 6  window frame
    0x000000, // 7  menu text
    0x000000, // 8  window text
    0x000000, // 9  caption text
    0xB4B4B4, // 10 active border
    0xF4F7FC, // 11 inactive border
    0xABABAB, // 12 application workspace
    0x0078D7, // 13 highlight
    0xFFFFFF, // 14 highlight text
    0xF0F0F0, // 15 button face
    0xA0A0A0, // 16 button shadow
    0x6D6D6D, // 17 grey text
    0x000000, // 18 button text
    0x000000, // 19 inactive caption text
    0xFFFFFF, // 20 button highlight
    0x696969, // 21 3D dark shadow
    0xE3E3E3, // 22 3D light
    0x000000, // 23 tooltip text
    0xFFFFE1, // 24 tooltip background
    0xF0F0F0, // 25 (unused)
    0x0066CC, // 26 hot-track
    0xB9D1EA, // 27 active caption gradient
    0xD7E4F2, // 28 inactive caption gradient
    0x3399FF, // 29 menu highlight
    0xF0F0F0, // 30 menu bar
};

} // namespace

QColor vbColor(std::uint32_t value)
{
    if (value & 0x80000000u) {
        const std::uint32_t index = value & 0xFFFFFFu;
        if (index >= SystemColours.size())
            return QColor(0, 0, 0);
        return QColor::fromRgb(QRgb(SystemColours[index]));
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

std::uint32_t toVbColor(const QColor &c)
{
    return RGB(c.red(), c.green(), c.blue());
}

void setBackColour(QWidget *w, std::uint32_t colour)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, vbColor(colour));
    w->setPalette(p);
}

std::uint32_t backColour(const QWidget *w)
{
    return toVbColor(w->palette().color(QPalette::Window));
}

void setTextColour(QWidget *w, std::uint32_t colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, vbColor(colour));
    w->setPalette(p);
}

} // namespace vx
