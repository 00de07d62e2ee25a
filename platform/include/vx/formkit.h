#pragma once
// Small helpers for building forms: the default font and palette, fonts in fractional
// points and named buttons.
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QString>

class QWidget;

namespace vx {

class Button;

// The font of every control the design gives none: Liberation Sans 8.25 pt. Every program
// (and every test) takes it as the application's font when its QApplication is made, and
// fonts a desktop theme gives classes of controls are dropped once events run, so a window
// looks the same whatever font the desktop proposes.
QFont defaultFont();

// The colours every window was designed on: a light desktop's system colours (vx/colour.h),
// window and button faces light grey, text boxes white, text black. Every program (and
// every test) takes it as the application's palette as it takes the default font, also over
// the palettes a desktop theme gives classes of controls, so a dark desktop theme changes
// no colour. Colours a window sets on its controls stay.
QPalette defaultPalette();

// "Arial 9.75" and the like: a font of the family at a point size that may be fractional.
QFont pointFont(const QString &family, double points, bool bold = false);

// A button with its object name, caption, font and geometry (in pixels).
Button *newButton(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry,
                  const QFont &font);

} // namespace vx
