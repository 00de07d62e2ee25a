#pragma once
// Saves a PNG of a widget under $VELTRIX_SCREENSHOT_DIR/<program>/<form>.png when
// VELTRIX_SCREENSHOTS=1; does nothing otherwise.
#include <QString>
class QWidget;
namespace vx {
bool saveScreenshot(QWidget *widget, const QString &program, const QString &form);
}
