#pragma once
// Saves a PNG of a widget under $VELTRIX_SCREENSHOT_DIR/<program>/<form>.png when
// VELTRIX_SCREENSHOTS=1 (the folder build/screenshots of the current folder when the
// variable is unset; folders are made); does nothing otherwise. A hidden window is shown
// off the screen for the grab and hidden again. True when the file was written.
#include <QString>
class QWidget;
namespace vx {
bool saveScreenshot(QWidget *widget, const QString &program, const QString &form);
}
