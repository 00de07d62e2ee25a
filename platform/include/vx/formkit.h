#pragma once
// Small helpers for building forms: fonts in fractional points and named buttons.
#include <QFont>
#include <QRect>
#include <QString>

class QWidget;

namespace vx {

class Button;

// "Arial 9.75" and the like: a font of the family at a point size that may be fractional.
QFont pointFont(const QString &family, double points, bool bold = false);

// A button with its object name, caption, font and geometry (in pixels).
Button *newButton(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry,
                  const QFont &font);

} // namespace vx
