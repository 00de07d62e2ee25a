/*
 * Mounts a tmpfs of a fixed byte size on a temporary folder or a given path, so tests can have a
 * full or read-only disk. Without root, or when mounting fails, why holds the reason and nothing
 * is mounted. The destructor detaches the mount lazily and setReadOnly remounts it with the same
 * size. fill() writes a .filler file until no space is left, and freeSpace() removes it.
 */
#include <vx/smalldisk.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace vx::test {

namespace {

QByteArray options(qint64 bytes)
{
    return "size=" + QByteArray::number(bytes) + ",mode=0755";
}

} // namespace

SmallDisk::SmallDisk(qint64 bytes, const QString &mountOn) : m_path(mountOn.isEmpty() ? m_dir.path() : mountOn), m_bytes(bytes)
{
    if (mountOn.isEmpty() && !m_dir.isValid()) {
        m_why = QStringLiteral("no temporary folder");
        return;
    }
    if (::geteuid() != 0) {
        m_why = QStringLiteral("mounting a small file system needs root");
        return;
    }
    if (::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", 0, options(bytes).constData()) != 0) {
        m_why = QStringLiteral("the small file system cannot be mounted: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

QString SmallDisk::path() const
{
    return m_path;
}

bool SmallDisk::setReadOnly(bool readOnly)
{
    if (!m_mounted)
        return false;
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", flags,
                   options(m_bytes).constData())
        == 0;
}

void SmallDisk::fill()
{
    const QByteArray filler = QFile::encodeName(m_path) + "/.filler";
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const QByteArray block(4096, 'x');
    // Writes 4096-byte blocks. On ENOSPC the block halves (2048, 1024, … 1, then 0) to take up the
    // last bytes, and the loop ends at 0. EINTR retries the same size; any other error ends the
    // loop at once.
    for (qsizetype size = block.size(); size > 0;) {
        if (::write(fd, block.constData(), size_t(size)) < 0)
            size = errno == EINTR ? size : (errno == ENOSPC ? size / 2 : 0);
    }
    ::close(fd);
}

void SmallDisk::freeSpace()
{
    ::unlink((QFile::encodeName(m_path) + "/.filler").constData());
}

} // namespace vx::test
