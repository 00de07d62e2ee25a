#include "vx/settings.h"

#include "vx/inifile.h"
#include "vx/safefile.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace vx {

namespace {

constexpr int kLockWaitMs = 10000;

QString sectionName(const QString &app, const QString &section)
{
    return app + QLatin1Char('\\') + section;
}

// Backslash, CR and LF become \\, \r and \n; a value that the INI reading would change
// (blanks at either end, matching quotes around it) is put in double quotes.
QString encodeValue(const QString &value)
{
    QString out;
    out.reserve(value.size() + 2);
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else
            out += c;
    }
    const bool quoted = out.size() >= 2
        && (out.front() == QLatin1Char('"') || out.front() == QLatin1Char('\''))
        && out.back() == out.front();
    if (quoted || out != out.trimmed())
        out = QLatin1Char('"') + out + QLatin1Char('"');
    return out;
}

// The reverse of encodeValue (quotes are already gone); an unknown escape stays as written.
QString decodeValue(const QString &stored)
{
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored[i];
        if (c == QLatin1Char('\\') && i + 1 < stored.size()) {
            const QChar n = stored[i + 1];
            if (n == QLatin1Char('\\')) { out += QLatin1Char('\\'); ++i; continue; }
            if (n == QLatin1Char('r')) { out += QLatin1Char('\r'); ++i; continue; }
            if (n == QLatin1Char('n')) { out += QLatin1Char('\n'); ++i; continue; }
        }
        out += c;
    }
    return out;
}

// The store as it is on disk now; a missing file is an empty store. False when the file
// exists but cannot be read. The store may be a symlink to a regular file.
bool readStore(const QString &path, IniDocument *doc)
{
    const files::ReadResult read = files::readLinkedFile(path, IniDocument::MaxBytes);
    if (read.status.failure == files::Failure::Missing) {
        *doc = IniDocument();
        return true;
    }
    if (!read)
        return false;
    *doc = IniDocument::parse(QString::fromUtf8(read.bytes));
    return true;
}

bool writeStore(const QString &path, const IniDocument &doc)
{
    return files::writeLinkedFile(path, doc.toText().toUtf8()).ok();
}

// Locked read-modify-write. `change` returns false when nothing needs writing.
template <typename Change>
bool modifyStore(const QString &path, Change change)
{
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        return false;
    QLockFile lock(path + QLatin1String(".lock"));
    if (!lock.tryLock(kLockWaitMs))
        return false;
    IniDocument doc;
    if (!readStore(path, &doc))
        return false;
    if (!change(doc))
        return true;
    return writeStore(path, doc);
}

} // namespace

QString SettingsStore::defaultPath()
{
    const QString explicitPath = qEnvironmentVariable("VELTRIX_SETTINGS");
    if (!explicitPath.isEmpty())
        return explicitPath;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QLatin1String("/.config");
    return config + QLatin1String("/VELTRIX/settings.ini");
}

SettingsStore::SettingsStore(QString path) : m_path(std::move(path)) {}

QString SettingsStore::get(const QString &app, const QString &section, const QString &key,
                           const QString &defaultValue) const
{
    IniDocument doc;
    if (!readStore(m_path, &doc))
        return defaultValue;
    const auto stored = doc.value(sectionName(app, section), key);
    return stored ? decodeValue(*stored) : defaultValue;
}

bool SettingsStore::save(const QString &app, const QString &section, const QString &key,
                         const QString &value)
{
    const QString encoded = encodeValue(value);
    return modifyStore(m_path, [&](IniDocument &doc) {
        doc.setValue(sectionName(app, section), key, encoded);
        return true;
    });
}

bool SettingsStore::remove(const QString &app, const QString &section, const QString &key)
{
    return modifyStore(m_path, [&](IniDocument &doc) {
        return doc.removeKey(sectionName(app, section), key);
    });
}

QString GetSetting(const QString &app, const QString &section, const QString &key,
                   const QString &defaultValue)
{
    return SettingsStore().get(app, section, key, defaultValue);
}

bool SaveSetting(const QString &app, const QString &section, const QString &key,
                 const QString &value)
{
    return SettingsStore().save(app, section, key, value);
}

} // namespace vx
