/*
 * Gives a window the icon vt.ico from the program folder; a null window, missing file or sizeless
 * icon leaves it unchanged.
 */
#include <vx/loadicon.h>

#include <QIcon>
#include <QWidget>
#include <vx/paths.h>

namespace vx {

void LoadIcon(QWidget *window)
{
    if (!window)
        return;
    const QString file = paths::join(paths::appDir(), QStringLiteral("\\vt.ico"));
    if (!paths::fileExists(file))
        return;
    const QIcon icon(file);
    if (!icon.isNull() && !icon.availableSizes().isEmpty())
        window->setWindowIcon(icon);
}

} // namespace vx
