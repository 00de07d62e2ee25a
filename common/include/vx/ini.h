#pragma once
// Reading and writing single keys of INI files.
#include <QString>

namespace vx {

// Maximum length of a value returned by ReadINI.
constexpr int IniValueMax = 1023;

// The value of key in section of the INI file, or the default when the file, section or key
// is missing. A key present with an empty value gives "". Never fails.
QString ReadINI(const QString &fileName, const QString &section, const QString &key,
                const QString &defaultValue = QString());
QString ReadINI(const QString &fileName, const QString &section, const QString &key,
                int defaultValue);

// Writes one key; true when the file was written. Other lines of the file are kept.
bool WriteINI(const QString &fileName, const QString &section, const QString &key,
              const QString &value);

} // namespace vx
