// Sound: the WAV header, the image loader, the test hook, and playing without a device.
#include "vx/sound.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtEndian>
#include <QtTest>
#include <sys/stat.h>

#include <cstdio>
#include <unistd.h>

using namespace vx::sound;

namespace {

// Two little-endian bytes. The value is cut to 16 bits.
QByteArray le16(int v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}
QByteArray le32(qint64 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(quint32(v), b.data());
    return b;
}
// Builds a RIFF chunk: the 4-byte id, a 32-bit size, then the body. A chosen declared size
// overrides the real one. An odd body gets one pad byte that the size does not count. For example,
// chunk("LIST", "abc") is 4 + 4 + 3 + 1 = 12 bytes.
QByteArray chunk(const char *id, const QByteArray &body, qint64 declared = -1)
{
    QByteArray c = QByteArray(id, 4) + le32(declared < 0 ? body.size() : declared) + body;
    if (body.size() & 1)
        c += '\0';
    return c;
}
// Builds the 16-byte PCM format body. The block is channels * bits / 8, and the byte rate is rate
// * block. For example, stereo 16-bit at 44100 gives a block of 4 and a byte rate of 176400.
QByteArray fmtBody(int tag, int channels, int rate, int bits)
{
    const int block = channels * bits / 8;
    return le16(tag) + le16(channels) + le32(rate) + le32(qint64(rate) * block) + le16(block) + le16(bits);
}
// Builds the 40-byte extended format body: the 16-byte base with tag 0xFFFE, an extra size of 22,
// the valid bits, a channel mask, then a 16-byte sub-format whose first two bytes are subTag.
QByteArray extensibleBody(int subTag, int channels, int rate, int bits)
{
    QByteArray guid = le16(subTag) + QByteArray::fromHex("000000001000800000AA00389B71");
    return fmtBody(0xFFFE, channels, rate, bits) + le16(22) + le16(bits) + le32(channels == 2 ? 3 : 4) + guid;
}
// The RIFF size counts the 4-byte form id plus all chunks.
QByteArray riff(const QByteArray &chunks, const char *form = "WAVE")
{
    return QByteArray("RIFF") + le32(4 + chunks.size()) + QByteArray(form, 4) + chunks;
}
QByteArray samples(int bytes) { return QByteArray(bytes, char(0x80)); }

} // namespace

class TestSound : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test, so a hook set in one test never reaches the next.
    void cleanup() { setPlayHook({}); }

    void parseGood_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("frames");
        // The offset is 12 (RIFF header) + 24 (format chunk) + 8 (data header) = 44. The frames
        // are 100 bytes over 1 byte per frame = 100.
        QTest::newRow("mono 8 bit") << riff(chunk("fmt ", fmtBody(1, 1, 8000, 8)) + chunk("data", samples(100)))
                                    << 1 << 8000 << 8 << 44 << 100;
        QTest::newRow("stereo 16 bit") << riff(chunk("fmt ", fmtBody(1, 2, 44100, 16)) + chunk("data", samples(400)))
                                       << 2 << 44100 << 16 << 44 << 100;
        // The padded LIST chunk takes 12 bytes, so the offset is 12 + 12 + 24 + 8 = 56. The frames
        // are 20 bytes / 2 = 10.
        QTest::newRow("odd chunk before the format is padded")
            << riff(chunk("LIST", "abc") + chunk("fmt ", fmtBody(1, 1, 22050, 16)) + chunk("data", samples(20)))
            << 1 << 22050 << 16 << 56 << 10;
        // The data comes right after the RIFF header: 12 + 8 = 20.
        QTest::newRow("data before format") << riff(chunk("data", samples(8)) + chunk("fmt ", fmtBody(1, 1, 11025, 8)))
                                            << 1 << 11025 << 8 << 20 << 8;
        // The declared size of 100000 is limited to the 42 bytes present. At 4 bytes per frame
        // that gives 10 frames; the 2 bytes left over are not a whole frame.
        QTest::newRow("data size larger than the file") << riff(chunk("fmt ", fmtBody(1, 2, 48000, 16)) + chunk("data", samples(42), 100000))
                                                         << 2 << 48000 << 16 << 44 << 10;
        // 11 bytes at 4 bytes per frame give 2 frames; the 3-byte remainder is dropped.
        QTest::newRow("part frame at the end dropped") << riff(chunk("fmt ", fmtBody(1, 2, 8000, 16)) + chunk("data", samples(11)))
                                                       << 2 << 8000 << 16 << 44 << 2;
        // The format chunk is 8 + 40 = 48 bytes, so the offset is 12 + 48 + 8 = 68.
        QTest::newRow("extensible PCM") << riff(chunk("fmt ", extensibleBody(1, 2, 32000, 16)) + chunk("data", samples(40)))
                                        << 2 << 32000 << 16 << 68 << 10;
    }
    void parseGood()
    {
        QFETCH(QByteArray, image);
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(int, bits);
        QFETCH(int, offset);
        QFETCH(int, frames);
        QString error;
        const std::optional<WavInfo> info = parseWav(image, &error);
        QVERIFY2(info, qPrintable(error));
        QCOMPARE(info->channels, channels);
        QCOMPARE(info->sampleRate, rate);
        QCOMPARE(info->bitsPerSample, bits);
        QCOMPARE(info->dataOffset, qsizetype(offset));
        QCOMPARE(info->frames(), qsizetype(frames));
        // Holds even for the row that declares more data than the image has.
        QVERIFY(info->dataOffset + info->dataSize <= image.size());
    }

    void parseBad_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QString>("error");
        const QByteArray data = chunk("data", samples(16));
        QTest::newRow("empty") << QByteArray() << "not a RIFF/WAVE image";
        QTest::newRow("text file") << QByteArray("hello, this is not a sound") << "not a RIFF/WAVE image";
        QTest::newRow("other RIFF form") << riff(chunk("fmt ", fmtBody(1, 1, 8000, 8)) + data, "AVI ")
                                         << "not a RIFF/WAVE image";
        QTest::newRow("ADPCM") << riff(chunk("fmt ", fmtBody(2, 1, 8000, 4)) + data) << "not PCM (format 2)";
        QTest::newRow("extensible float") << riff(chunk("fmt ", extensibleBody(3, 1, 8000, 32)) + data)
                                          << "not PCM (format 3)";
        QTest::newRow("24 bit") << riff(chunk("fmt ", fmtBody(1, 1, 8000, 24)) + data) << "24 bits per sample";
        QTest::newRow("three channels") << riff(chunk("fmt ", fmtBody(1, 3, 8000, 8)) + data) << "3 channels";
        QTest::newRow("rate 0") << riff(chunk("fmt ", fmtBody(1, 1, 0, 8)) + data) << "sample rate 0";
        QTest::newRow("no data") << riff(chunk("fmt ", fmtBody(1, 1, 8000, 8))) << "no data chunk";
        QTest::newRow("no format") << riff(data) << "no format chunk";
        QTest::newRow("short format") << riff(chunk("fmt ", fmtBody(1, 1, 8000, 8).left(10)) + data)
                                      << "format chunk too short";
        // 30 bytes leave only 10 of the 16 format bytes, so the error is "format chunk too short"
        // rather than a missing chunk.
        QTest::newRow("header cut off") << riff(chunk("fmt ", fmtBody(1, 1, 8000, 8))).left(30) << "format chunk too short";
        // 3 bytes are less than one 4-byte stereo 16-bit frame.
        QTest::newRow("no samples") << riff(chunk("fmt ", fmtBody(1, 2, 8000, 16)) + chunk("data", samples(3)))
                                    << "no samples";
    }
    void parseBad()
    {
        QFETCH(QByteArray, image);
        QFETCH(QString, error);
        QString why;
        QVERIFY(!parseWav(image, &why));
        QCOMPARE(why, error);
        // cleanup has cleared the hook, so playSync parses the image and must refuse each one that
        // parseWav rejects.
        QVERIFY(!playSync(image));   // nothing to play, nothing shown
    }

    void loadImage()
    {
        QTemporaryDir dir;
        const QByteArray image = riff(chunk("fmt ", fmtBody(1, 1, 8000, 8)) + chunk("data", samples(9)));
        const QString path = dir.filePath("SoundFile.wav");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(image);
        f.close();
        QCOMPARE(vx::sound::loadImage(path), image);
        QVERIFY(vx::sound::loadImage(dir.filePath("missing.wav")).isEmpty());
        // A path that names a folder gives an empty result, just as a missing file does.
        QVERIFY(vx::sound::loadImage(dir.path()).isEmpty());

        // Linked: followed to the file; a FIFO or device: nothing, at once.
        QVERIFY(QFile::link("SoundFile.wav", dir.filePath("linked.wav")));
        QCOMPARE(vx::sound::loadImage(dir.filePath("linked.wav")), image);
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("fifo.wav")).constData(), 0644) == 0);
        // Nothing writes to the FIFO, so an open or read that blocked would hang the test here.
        QVERIFY(vx::sound::loadImage(dir.filePath("fifo.wav")).isEmpty());
        QVERIFY(QFile::link("/dev/zero", dir.filePath("zero.wav")));
        // /dev/zero never ends. An empty result shows loadImage does not read a device.
        QVERIFY(vx::sound::loadImage(dir.filePath("zero.wav")).isEmpty());
    }

    // The hook gets every image as it is, bad ones included, and decides the result.
    void hook()
    {
        QList<QByteArray> played;
        setPlayHook([&played](const QByteArray &image) {
            played << image;
            return image.startsWith("RIFF");
        });
        const QByteArray good = riff(chunk("fmt ", fmtBody(1, 1, 8000, 8)) + chunk("data", samples(4)));
        QVERIFY(playSync(good));
        // "junk" still reaches the hook, and the hook's false is the result.
        QVERIFY(!playSync("junk"));
        QCOMPARE(played, (QList<QByteArray>{good, "junk"}));
        setPlayHook({});
        // With the hook cleared, "junk" fails without being recorded, so the list stays at 2.
        QVERIFY(!playSync("junk"));
        QCOMPARE(played.size(), 2);
    }

    // Through ALSA: with or without a device it returns, and it writes nothing to
    // standard error.
    void playWithoutHookIsSilent()
    {
        // 160 zero bytes of mono 16-bit audio are 80 frames, or 10 ms at 8000 Hz.
        const QByteArray image = riff(chunk("fmt ", fmtBody(1, 1, 8000, 16)) + chunk("data", QByteArray(160, '\0')));
        QTemporaryFile err;
        QVERIFY(err.open());
        // Flushing first keeps earlier buffered output out of the temporary file.
        std::fflush(stderr);
        const int saved = dup(2);
        // File descriptor 2 now points at the temporary file. Anything written to standard error
        // during playSync, by this code or the libraries it calls, lands there.
        dup2(err.handle(), 2);
        const bool played = playSync(image);
        std::fflush(stderr);
        // Restores the saved descriptor, then closes the duplicate.
        dup2(saved, 2);
        close(saved);
        QFile written(err.fileName());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLocal8Bit(written.readAll()), QString());
        // The result is only reported, not checked, because a machine may have no sound device.
        qInfo("played through ALSA: %s", played ? "yes" : "no (no device)");
    }
};

QTEST_GUILESS_MAIN(TestSound)
#include "test_sound.moc"
