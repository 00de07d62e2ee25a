#include "vx/formkit.h"

#include "vx/button.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace vx {

QFont pointFont(const QString &family, double points, bool bold)
{
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QFont defaultFont()
{
    return pointFont(QStringLiteral("Liberation Sans"), 8.25);
}

namespace {

// Runs while the application object is made, before any window exists.
void useDefaultFont()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setFont(defaultFont());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(useDefaultFont)

Button *newButton(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry,
                  const QFont &font)
{
    auto *b = new Button(caption, parent);
    b->setObjectName(name);
    b->setFont(font);
    b->setGeometry(geometry);
    return b;
}

} // namespace vx

// Named in the platform library's link options, so that every program and test links this
// file (and with it the start-up function above) from the static library.
extern "C" {
extern const int vx_default_font_anchor;
const int vx_default_font_anchor = 0;
}
