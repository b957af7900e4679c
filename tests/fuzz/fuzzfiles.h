#pragma once

// Scratch files and line comparisons for the harnesses of config/.

#include "config/textfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

namespace fuzzfiles {

// A path in a folder that lives as long as the process (in memory where there is /dev/shm).
inline QString scratchFile(const QString& name)
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/tarnwick-fuzz-XXXXXX")
                                                                       : QDir::tempPath() + QStringLiteral("/tarnwick-fuzz-XXXXXX"));
    return dir.filePath(name);
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Each line's bytes, line ends left off. UTF-16 has a fixed byte form per
// text, so its lines are compared as text.
inline QList<QByteArray> byteLines(const QByteArray& bytes, tarnwick::TextEncoding encoding, const QStringList& contents)
{
    using tarnwick::TextEncoding;
    QList<QByteArray> lines;
    if (encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE) {
        for (const QString& content : contents)
            lines << content.toUtf8();
        return lines;
    }
    const QByteArray body = encoding == TextEncoding::Utf8Bom ? bytes.sliced(3) : bytes;
    qsizetype start = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != '\r' && body[i] != '\n')
            continue;
        lines << body.sliced(start, i - start);
        if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < body.size())
        lines << body.sliced(start);
    return lines;
}

// The lines after one write: all old lines but at most one (the key's)
// unchanged and in place, and at most two new ones (a key and its section).
inline bool keptAllButOne(const QList<QByteArray>& before, const QList<QByteArray>& after)
{
    const qsizetype grown = after.size() - before.size();
    if (grown < 0 || grown > 2)
        return false;
    qsizetype prefix = 0;
    while (prefix < before.size() && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    return prefix + suffix >= before.size() - 1;
}

} // namespace fuzzfiles
