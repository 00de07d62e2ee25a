#pragma once
// Sound: a WAV image held in memory, played synchronously through ALSA. Without a sound
// device (or with an image ALSA cannot play) nothing is played and nothing is shown.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace vx::sound {

// The playable part of a RIFF/WAVE image: uncompressed PCM, 8 bit (unsigned) or 16 bit
// (signed little-endian), mono or stereo, any sample rate.
struct WavInfo {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    qsizetype dataOffset = 0;   // first sample byte in the image
    qsizetype dataSize = 0;     // whole frames only, cut to what the image holds
    qsizetype frames() const { return dataSize / (channels * bitsPerSample / 8); }
};
// Reads the header; nothing when the image is not such a WAV (error says why).
std::optional<WavInfo> parseWav(const QByteArray &image, QString *error = nullptr);

// The largest sound file read.
constexpr qint64 MaxImageBytes = 32 * 1024 * 1024;
// Reads the whole file (a symlink followed to a regular file; a FIFO or device refused
// without blocking); an empty image when it cannot be read or is larger than MaxImageBytes.
QByteArray loadImage(const QString &path);
// Plays the image and returns when it has finished. Returns false when nothing played.
bool playSync(const QByteArray &wavImage);

// Test seam: when set, playSync calls it instead of ALSA.
void setPlayHook(std::function<bool(const QByteArray &)> hook);

} // namespace vx::sound
