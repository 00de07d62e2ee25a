/*
 * Reads a WAV image from disk, checks that it holds uncompressed PCM that can be played, and plays
 * it synchronously on the default ALSA device. parseWav walks the RIFF chunks and returns where
 * the samples are and how they are laid out, and playSync relies on that layout to configure the
 * device. A hook set by setPlayHook takes the place of the device for every later playSync, until
 * it is replaced by an empty function.
 */
#include "vx/sound.h"

#include "vx/safefile.h"
#include <QtEndian>

#include <alsa/asoundlib.h>
#include <cstring>

namespace vx::sound {

namespace {

// When set, receives each image in place of the device, and its result is what playSync returns.
std::function<bool(const QByteArray &)> g_playHook;

quint16 u16(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 u32(const char *p) { return qFromLittleEndian<quint32>(p); }

std::optional<WavInfo> fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

// ALSA reports a missing device on stderr; playing is silent by design.
void silentAlsaError(const char *, int, const char *, int, const char *, ...) {}

} // namespace

QByteArray loadImage(const QString &path)
{
    return files::readLinkedFile(path, MaxImageBytes).bytes;
}

std::optional<WavInfo> parseWav(const QByteArray &image, QString *error)
{
    const qsizetype size = image.size();
    const char *d = image.constData();
    // A RIFF header is 12 bytes: "RIFF", a 4-byte size that is not checked here, then "WAVE".
    if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0)
        return fail(error, QStringLiteral("not a RIFF/WAVE image"));

    WavInfo info;
    bool haveFormat = false;
    bool haveData = false;
    qsizetype pos = 12;
    // Stops at the first format and data chunks seen, in either order; any later chunks are never
    // looked at.
    while (pos + 8 <= size && !(haveFormat && haveData)) {
        const char *chunk = d + pos;
        const qsizetype chunkSize = qsizetype(u32(chunk + 4));
        const qsizetype body = pos + 8;
        // A chunk that claims more bytes than the image has is cut to the bytes actually present.
        const qsizetype available = qMin(chunkSize, size - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (available < 16)
                return fail(error, QStringLiteral("format chunk too short"));
            // Fields sit at fixed offsets from the chunk body (chunk + 8): tag at 0, channels at
            // 2, rate at 4, bits at 14, and the extensible sub-format tag at 24.
            quint16 tag = u16(chunk + 8);
            if (tag == 0xFFFE && available >= 26)   // extensible: the sub-format decides
                tag = u16(chunk + 8 + 24);
            if (tag != 1)
                return fail(error, QStringLiteral("not PCM (format %1)").arg(tag));
            info.channels = u16(chunk + 10);
            info.sampleRate = int(u32(chunk + 12));
            info.bitsPerSample = u16(chunk + 22);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            info.dataOffset = body;
            info.dataSize = available;
            haveData = true;
        }
        // Chunk bodies are padded to an even length; for example, a 7-byte chunk at 12 moves pos
        // to 12 + 8 + 7 + 1 = 28.
        pos = body + chunkSize + (chunkSize & 1);
    }
    if (!haveFormat)
        return fail(error, QStringLiteral("no format chunk"));
    if (!haveData)
        return fail(error, QStringLiteral("no data chunk"));
    if (info.channels != 1 && info.channels != 2)
        return fail(error, QStringLiteral("%1 channels").arg(info.channels));
    if (info.bitsPerSample != 8 && info.bitsPerSample != 16)
        return fail(error, QStringLiteral("%1 bits per sample").arg(info.bitsPerSample));
    if (info.sampleRate <= 0)
        return fail(error, QStringLiteral("sample rate %1").arg(info.sampleRate));
    const int frameBytes = info.channels * info.bitsPerSample / 8;
    // Drops a trailing partial frame: stereo 16-bit has 4-byte frames, so 1001 data bytes become
    // 1000.
    info.dataSize -= info.dataSize % frameBytes;
    if (info.dataSize <= 0)
        return fail(error, QStringLiteral("no samples"));
    return info;
}

bool playSync(const QByteArray &wavImage)
{
    if (g_playHook)
        return g_playHook(wavImage);
    const std::optional<WavInfo> info = parseWav(wavImage);
    if (!info)
        return false;

    snd_lib_error_set_handler(silentAlsaError);
    snd_pcm_t *pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return false;
    // 8-bit WAV samples are unsigned and 16-bit ones are signed little-endian.
    const snd_pcm_format_t format = info->bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    // Allows ALSA to resample and asks for a latency of 500000 microseconds.
    bool ok = snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(info->channels),
                                 unsigned(info->sampleRate), 1, 500000) == 0;
    const int frameBytes = info->channels * info->bitsPerSample / 8;
    const char *samples = wavImage.constData() + info->dataOffset;
    snd_pcm_uframes_t left = snd_pcm_uframes_t(info->frames());
    int retries = 0;
    while (ok && left > 0) {
        // May write fewer frames than asked for; the loop advances by what went in.
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples, left);
        if (written < 0)
            written = snd_pcm_recover(pcm, int(written), 1);
        // Only writes that return zero count toward the limit, so more than ten of them, not
        // necessarily in a row, end playback.
        if (written < 0 || (written == 0 && ++retries > 10)) {
            ok = false;
            break;
        }
        samples += written * frameBytes;
        left -= snd_pcm_uframes_t(written);
    }
    if (ok)
        ok = snd_pcm_drain(pcm) == 0;
    snd_pcm_close(pcm);
    return ok;
}

void setPlayHook(std::function<bool(const QByteArray &)> hook)
{
    g_playHook = std::move(hook);
}

} // namespace vx::sound
