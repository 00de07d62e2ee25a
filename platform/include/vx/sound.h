#pragma once
// Sound: a WAV image held in memory, played synchronously through ALSA. Without a sound
// device (or with an image ALSA cannot play) nothing is played and nothing is shown.
#include <QByteArray>
#include <QString>
#include <functional>

namespace vx::sound {

// Reads the whole file; an empty image when it cannot be read.
QByteArray loadImage(const QString &path);
// Plays the image and returns when it has finished. Returns false when nothing played.
bool playSync(const QByteArray &wavImage);

// Test seam: when set, playSync calls it instead of ALSA.
void setPlayHook(std::function<bool(const QByteArray &)> hook);

} // namespace vx::sound
