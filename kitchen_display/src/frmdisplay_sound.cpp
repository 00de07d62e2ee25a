// The alert sound of the picking station.
#include "frmdisplay.h"

#include <vx/paths.h>
#include <vx/sound.h>

namespace kds {

QByteArray frmDisplay::StoreSound(const QString &path)
{
    // A link the technician made is followed; a FIFO, a device or an outsize file gives no sound.
    QByteArray image = vx::sound::loadImage(vx::paths::resolve(path));
    qsizetype start = 0;
    qsizetype end = image.size();
    while (start < end && image[start] == ' ')
        ++start;
    while (end > start && image[end - 1] == ' ')
        --end;
    return image.mid(start, end - start);
}

void frmDisplay::SoundAlarm()
{
    vx::sound::playSync(alertSound);
}

} // namespace kds
