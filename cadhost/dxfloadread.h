#pragma once

// The read loop both editions' readDrawingFileBytes share: a file's bytes
// from the size it was measured at, read on should it have grown since,
// never past the limit.

#include "dxfreader.h"

#include <QByteArray>
#include <QString>

#include <algorithm>

namespace cad {

// read(buffer, room) returns how many bytes it put there, 0 at the end of
// the file; it throws DxfError when reading fails.
template <class Read>
QByteArray readWithinLimit(const QString& path, qint64 measured, qint64 maxBytes, Read read)
{
    const auto tooLarge = [&] {
        return DxfError(path, 0, QStringLiteral("cannot open: larger than %1 MiB").arg(maxBytes >> 20));
    };
    if (measured > maxBytes)
        throw tooLarge();
    QByteArray data;
    data.resize(qsizetype(measured));
    qsizetype done = 0;
    for (;;) {
        if (done == data.size()) {
            // A file that grew since it was measured: read on, within the limit.
            if (data.size() > maxBytes)
                throw tooLarge();
            data.resize(std::min<qint64>(data.size() + 65536, maxBytes + 1));
        }
        const qint64 n = read(data.data() + done, qint64(data.size() - done));
        if (n == 0)
            break;
        done += qsizetype(n);
    }
    data.truncate(done);
    return data;
}

} // namespace cad
