#pragma once

#include <QByteArray>
#include <QString>

// Writes `contents` to `fileName`, creating its folder when needed; false when
// the file could not be written in full.
bool writeFile(const QString &fileName, const QByteArray &contents);

// The bytes of `fileName`; empty when it cannot be read.
QByteArray readFile(const QString &fileName);
