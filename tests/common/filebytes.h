#pragma once

// What a file holds, for tests comparing a file with what it was; a file
// that cannot be read gives a value no file compared against holds.

#include <QByteArray>
#include <QFile>
#include <QString>

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
