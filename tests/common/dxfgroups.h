#pragma once

// DXF text for test drawings built in place: each (group code, value) pair
// as two lines, the code right-justified in three columns as hosts write it.

#include <QByteArray>

#include <initializer_list>
#include <utility>

inline QByteArray groups(std::initializer_list<std::pair<int, const char*>> list)
{
    QByteArray r;
    for (const auto& [code, value] : list)
        r += QByteArray::number(code).rightJustified(3, ' ') + '\n' + value + '\n';
    return r;
}
