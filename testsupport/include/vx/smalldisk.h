#pragma once
// A small file system of its own for tests of a full or read-only disk: a tmpfs mounted on a
// new temporary folder, or on a folder given (which it hides while mounted). Mounting needs
// root; without it (or when the mount is refused) mounted() is false and why() says why, for
// QSKIP.
#include <QString>
#include <QTemporaryDir>

namespace vx::test {

class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes = 1024 * 1024, const QString &mountOn = {});
    ~SmallDisk();   // unmounts (lazily, also with files still open)
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path() const;   // the mounted folder

    // Mounts it read-only or writable again; false when the kernel refuses (files open for
    // writing keep a tmpfs writable).
    bool setReadOnly(bool readOnly);
    // Fills the free space with a hidden file (".filler") until writes fail for lack of space.
    void fill();
    // Removes the filler.
    void freeSpace();

private:
    QTemporaryDir m_dir;
    QString m_path;
    qint64 m_bytes = 0;
    bool m_mounted = false;
    QString m_why;
};

} // namespace vx::test
