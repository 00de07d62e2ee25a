#pragma once
// Twips (1/1440 inch) to pixels: 15 twips a pixel.
#include <QRect>

namespace vx {
constexpr int TwipsPerPixel = 15;
constexpr int twips(int t) { return t / TwipsPerPixel; }
inline QRect twipsRect(int left, int top, int width, int height) {
    return QRect(twips(left), twips(top), twips(width), twips(height));
}
} // namespace vx
