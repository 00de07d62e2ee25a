#include "vx/formkit.h"

#include "vx/button.h"

#include <QApplication>
#include <QCoreApplication>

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

void dropThemeClassFonts()
{
    QApplication::setFont(defaultFont());   // also empties the fonts by class
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *w : widgets) {
        QEvent changed(QEvent::ApplicationFontChange);
        QCoreApplication::sendEvent(w, &changed);
    }
}

// Runs while the application object is made, before any window exists.
void useDefaultFont()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!qobject_cast<QGuiApplication *>(app))
        return;
    QGuiApplication::setFont(defaultFont());
    // Later in the making of a QApplication a desktop theme may give classes of controls
    // (buttons, labels, lists, menus) fonts of its own. Once events run they are dropped,
    // and controls made meanwhile take the default font again before they are drawn.
    if (qobject_cast<QApplication *>(app))
        QMetaObject::invokeMethod(app, &dropThemeClassFonts, Qt::QueuedConnection);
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
