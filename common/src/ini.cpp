/*
 * Reads and writes single keys of INI files through IniDocument, loading the whole file on every
 * call.
 */
#include <vx/ini.h>

#include <vx/inifile.h>
#include <vx/paths.h>
#include <vx/safefile.h>

namespace vx {

QString ReadINI(const QString &fileName, const QString &section, const QString &key,
                const QString &defaultValue)
{
    QString result = defaultValue;
    // An absent key keeps the default; either way the result is cut to IniValueMax characters.
    if (const auto value = IniDocument::load(fileName).value(section, key))
        result = *value;
    return result.left(IniValueMax);
}

QString ReadINI(const QString &fileName, const QString &section, const QString &key,
                int defaultValue)
{
    return ReadINI(fileName, section, key, QString::number(defaultValue));
}

bool WriteINI(const QString &fileName, const QString &section, const QString &key,
              const QString &value)
{
    // An empty section or key is refused before the file is touched.
    if (section.isEmpty() || key.isEmpty())
        return false;
    // A file that exists but cannot be read is never written over with this one key.
    files::Status read;
    IniDocument doc = IniDocument::load(fileName, nullptr, &read);
    // A missing file is allowed: the key then starts a new document that save writes out.
    if (!read.ok() && read.failure != files::Failure::Missing)
        return false;
    doc.setValue(section, key, value);
    return doc.save(fileName);
}

} // namespace vx
