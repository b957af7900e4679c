#pragma once

#include "dxfreader.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <string_view>
#include <utility>

// A DXF text from (group code, raw value bytes) pairs, LF line ends.
inline QByteArray dxfText(std::initializer_list<std::pair<int, std::string_view>> pairs,
                          const char* lineEnd = "\n")
{
    QByteArray out;
    for (const auto& [code, value] : pairs) {
        out += QByteArray::number(code) + lineEnd;
        out += QByteArray(value.data(), static_cast<qsizetype>(value.size())) + lineEnd;
    }
    return out;
}

inline QString fixturePath(const char* name)
{
    return QStringLiteral(TARNWICK_DXF_DRAWINGS "/") + QString::fromUtf8(name);
}

// The raw line before byte offset `at` (which starts a line), line end excluded.
inline QByteArray lineBefore(const QByteArray& data, qint64 at)
{
    if (at <= 0 || data.at(at - 1) != '\n')
        return QByteArray("<offset does not start a line>");
    qint64 end = at - 1;
    if (end > 0 && data.at(end - 1) == '\r')
        --end;
    const qint64 begin = end > 0 ? data.lastIndexOf('\n', end - 1) + 1 : 0;
    return data.mid(begin, end - begin);
}
