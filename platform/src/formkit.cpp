#include "vx/formkit.h"

#include "vx/button.h"
#include "vx/colour.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPalette>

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

QPalette defaultPalette()
{
    const auto system = [](std::uint32_t index) { return vbColor(0x80000000u | index); };
    const QColor face = system(15), text = system(8), window = system(5), grey = system(17);
    QPalette p;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, face);
        p.setColor(group, QPalette::WindowText, disabled ? grey : text);
        p.setColor(group, QPalette::Base, disabled ? face : window);
        p.setColor(group, QPalette::AlternateBase, system(22));
        p.setColor(group, QPalette::Text, disabled ? grey : text);
        p.setColor(group, QPalette::PlaceholderText, grey);
        p.setColor(group, QPalette::Button, face);
        p.setColor(group, QPalette::ButtonText, disabled ? grey : system(18));
        p.setColor(group, QPalette::BrightText, window);
        p.setColor(group, QPalette::Light, system(20));
        p.setColor(group, QPalette::Midlight, system(22));
        p.setColor(group, QPalette::Mid, system(16));
        p.setColor(group, QPalette::Dark, system(16));
        p.setColor(group, QPalette::Shadow, system(21));
        p.setColor(group, QPalette::Highlight, disabled ? system(16) : system(13));
        p.setColor(group, QPalette::HighlightedText, system(14));
        p.setColor(group, QPalette::Link, system(26));
        p.setColor(group, QPalette::LinkVisited, QColor(0x80, 0x00, 0x80));
        p.setColor(group, QPalette::ToolTipBase, system(24));
        p.setColor(group, QPalette::ToolTipText, system(23));
    }
    return p;
}

namespace {

// The classes of controls a desktop theme gives palettes of their own.
constexpr const char *ThemedPaletteClasses[] = {
    "QToolButton", "QAbstractButton", "QCheckBox", "QRadioButton", "QHeaderView",
    "QAbstractItemView", "QMessageBoxLabel", "QTabBar", "QLabel", "QGroupBox", "QMenu",
    "QMenuBar", "QTextEdit", "QTextControl", "QLineEdit", "QComboBox", "QSpinBox",
};

void dropThemeClassFontsAndPalettes()
{
    QApplication::setFont(defaultFont());   // also empties the fonts by class
    const QPalette palette = defaultPalette();
    QApplication::setPalette(palette);
    for (const char *className : ThemedPaletteClasses)
        QApplication::setPalette(palette, className);
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *w : widgets) {
        QEvent changed(QEvent::ApplicationFontChange);
        QCoreApplication::sendEvent(w, &changed);
    }
}

// Runs while the application object is made, before any window exists.
void useDefaultFontAndPalette()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!qobject_cast<QGuiApplication *>(app))
        return;
    QGuiApplication::setFont(defaultFont());
    QGuiApplication::setPalette(defaultPalette());
    // Later in the making of a QApplication a desktop theme may give classes of controls
    // (buttons, labels, lists, menus, text boxes) fonts and palettes of its own. Once events
    // run they are replaced, and controls made meanwhile take the default font and palette
    // again before they are drawn.
    if (qobject_cast<QApplication *>(app))
        QMetaObject::invokeMethod(app, &dropThemeClassFontsAndPalettes, Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(useDefaultFontAndPalette)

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
