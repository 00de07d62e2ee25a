#pragma once
// An INI document: [section] headers and key=value lines. Section and key names are
// matched without regard to case; lines that are neither are kept as they are on write.
#include <QString>
#include <QStringList>
#include <optional>

namespace vx::files {
struct Status;
}

namespace vx {

class IniDocument {
public:
    IniDocument() = default;
    static IniDocument parse(const QString &text);
    // Reads a file (Windows-1252); a missing or unreadable file gives an empty document
    // and ok = false, the cause in *cause. A symlink is followed to a regular file (INI
    // files may be linked to a shared one); a FIFO or device is refused without blocking.
    static IniDocument load(const QString &path, bool *ok = nullptr, files::Status *cause = nullptr);

    // nullopt when section or key is missing; a present key with nothing after '=' gives "".
    std::optional<QString> value(const QString &section, const QString &key) const;
    // Sets the value, adding the section and/or key when missing (key appended at the end
    // of its section, new sections at the end of the document).
    void setValue(const QString &section, const QString &key, const QString &value);
    bool removeKey(const QString &section, const QString &key);
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // Text with CR LF line ends.
    QString toText() const;
    // Atomic write (temporary + rename), Windows-1252. False when the folder is missing or
    // the file cannot be written (the cause in *cause). Through a symlink the target is
    // replaced in its own folder, the symlink and the target's mode kept.
    bool save(const QString &path, files::Status *cause = nullptr) const;

    // The largest INI file read.
    static constexpr qint64 MaxBytes = 16 * 1024 * 1024;

private:
    QStringList m_lines;
};

} // namespace vx
