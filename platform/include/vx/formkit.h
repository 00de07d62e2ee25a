#pragma once
// Small helpers for building forms: the default font, fonts in fractional points and named
// buttons.
#include <QFont>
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

// "Arial 9.75" and the like: a font of the family at a point size that may be fractional.
QFont pointFont(const QString &family, double points, bool bold = false);

// A button with its object name, caption, font and geometry (in pixels).
Button *newButton(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry,
                  const QFont &font);

} // namespace vx
