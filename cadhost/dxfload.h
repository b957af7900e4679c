#pragma once

// Opens DXF drawings into the host's drawing model.

#include "cadhost/model/drawingmodel.h"

#include <functional>
#include <memory>

struct DxfDrawing;

namespace cad {

// Drawings larger than this are refused: reading one takes a few times its
// size in memory.
inline constexpr qint64 kMaxDrawingBytes = qint64(512) << 20;

// A drawing read from its file, not yet in a model: made on any thread.
struct LoadedDrawing
{
    QString path; // absolute
    QString fileEncoding;  // iconv name of the file's strings
    QByteArray fileDigest; // SHA-256 of the file as read
    double limMin[2] = {0.0, 0.0};
    double limMax[2] = {420.0, 297.0};
    QList<Entity> modelSpace;
    // Made at the first plot from the file's bytes as read here, which it
    // keeps till then: the file may have changed since, and a plot must
    // draw the drawing that was opened.
    std::shared_ptr<LazyGeometry> geometry;
};

// Reads a regular file of at most maxBytes (a folder, device, FIFO or socket
// is refused without reading from it, so nothing blocks or grows without
// end), ASCII or binary DXF. Raises DxfError naming the file, and the line
// (or byte) where it can.
LoadedDrawing loadDxfDrawing(const QString& path, qint64 maxBytes = kMaxDrawingBytes);

// SHA-256 of a drawing file's bytes, as Document::fileDigest holds it.
// between, when given, runs before each piece of a few MB (it may throw to
// abandon the digest).
QByteArray drawingDigest(QByteArrayView data, const std::function<void()>& between = {});

// The bytes of a regular file of at most maxBytes, refused as above; throws DxfError.
QByteArray readDrawingFileBytes(const QString& path, qint64 maxBytes = kMaxDrawingBytes);

// Opens a loaded drawing as the active one: DWGNAME and DWGPREFIX from its
// path, limits from the header, model space in file order.
std::shared_ptr<Document> openLoadedDrawing(HostModel& model, LoadedDrawing drawing);

// Both of the above; the model is left as it was when the file cannot be read.
std::shared_ptr<Document> openDxfDrawing(HostModel& model, const QString& path);

// The model space of a drawing read from DXF.
QList<Entity> modelSpaceOf(const DxfDrawing& drawing);

} // namespace cad
