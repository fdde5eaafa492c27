#pragma once

#include <SimpleIni.h>

class QByteArray;
class QString;

namespace VeskUtils {
// Reads the INI file `fileName` into `ini`. `contents`, when given, receives
// the file's bytes as they were parsed. False when the file cannot be read or
// parsed.
bool loadIniFile(CSimpleIniA &ini, const QString &fileName, QByteArray *contents = nullptr);
} // namespace VeskUtils
