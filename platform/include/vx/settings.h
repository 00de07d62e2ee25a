#pragma once
// The per-user settings store: named text values under application, section and key,
// one INI-format file shared by all programs ($VELTRIX_SETTINGS, else
// $XDG_CONFIG_HOME/VELTRIX/settings.ini, ~/.config when XDG_CONFIG_HOME is unset).
// Names are compared without regard to case. Every read sees the file as it is now
// (other programs' changes included); every write is a locked read-modify-write, atomic.
#include <QString>

namespace vx {

class SettingsStore {
public:
    // The store file that the environment names.
    static QString defaultPath();
    explicit SettingsStore(QString path = defaultPath());

    QString get(const QString &app, const QString &section, const QString &key,
                const QString &defaultValue = QString()) const;
    bool save(const QString &app, const QString &section, const QString &key,
              const QString &value);
    bool remove(const QString &app, const QString &section, const QString &key);
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

// GetSetting / SaveSetting on the default store.
QString GetSetting(const QString &app, const QString &section, const QString &key,
                   const QString &defaultValue = QString());
bool SaveSetting(const QString &app, const QString &section, const QString &key,
                 const QString &value);

} // namespace vx
