#include "vx/screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace vx {

namespace {

// A name from the code becomes one path component.
QString component(QString name)
{
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("_");
    return name;
}

} // namespace

bool saveScreenshot(QWidget *widget, const QString &program, const QString &form)
{
    if (!widget || qEnvironmentVariable("VELTRIX_SCREENSHOTS") != QLatin1String("1"))
        return false;
    QString root = qEnvironmentVariable("VELTRIX_SCREENSHOT_DIR");
    if (root.isEmpty())
        root = QStringLiteral("build/screenshots");
    const QString folder = QDir(root).filePath(component(program));
    if (!QDir().mkpath(folder))
        return false;

    // A window that was never shown has no final size or layout yet: show it without
    // putting it on the screen, grab it, and hide it again.
    const bool showForGrab = widget->isWindow() && !widget->isVisible();
    const bool hadDontShow = widget->testAttribute(Qt::WA_DontShowOnScreen);
    if (showForGrab) {
        widget->setAttribute(Qt::WA_DontShowOnScreen, true);
        widget->show();
    }
    widget->ensurePolished();
    const QPixmap picture = widget->grab();
    if (showForGrab) {
        widget->hide();
        widget->setAttribute(Qt::WA_DontShowOnScreen, hadDontShow);
    }
    if (picture.isNull())
        return false;
    return picture.save(QDir(folder).filePath(component(form) + QStringLiteral(".png")), "PNG");
}

} // namespace vx
