#pragma once
// The per-user settings store: named text values under application, section and key,
// one INI-format file shared by all programs ($VELTRIX_SETTINGS, else
// $XDG_CONFIG_HOME/VELTRIX/settings.ini, ~/.config when XDG_CONFIG_HOME is unset).
// Names are compared without regard to case. Every read sees the file as it is now
// (other programs' changes included); every write is a locked read-modify-write, atomic.
//
// File format (UTF-8, CR LF): one INI section per application and section, named
// "<app>\<section>", for example
//     [VELTRIX\COMMS]
//     STORENAME=Main Street
// In a stored value "\" is written "\\", CR "\r" and LF "\n"; a value with blanks at either
// end or in matching quotes is put in double quotes. Reading undoes both; a "\" followed by
// any other character is read as written (so a hand-written D:\POS stays as it is).
// Writes hold the lock file "<store>.lock" beside the store.
#include <QString>

namespace vx {

class SettingsStore {
public:
    // The store file that the environment names.
    static QString defaultPath();
    explicit SettingsStore(QString path = defaultPath());

    // defaultValue when the key is missing; a key stored with "" gives "".
    QString get(const QString &app, const QString &section, const QString &key,
                const QString &defaultValue = QString()) const;
    // Creates missing folders. False when the lock or the write fails.
    bool save(const QString &app, const QString &section, const QString &key,
              const QString &value);
    // False only when the store could not be written (true also for a key already absent).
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
