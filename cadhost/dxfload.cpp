/*
 * Turns a DXF file into a document of the host's model in two stages. The first reads the file
 * once and derives the entities, the digest and the deferred geometry from that one buffer,
 * touching no model. The second adds a document to the model and moves those results into it.
 */
#include "dxfload.h"

#include "dxfreader.h"

#include <QFileInfo>

namespace cad {

QList<Entity> modelSpaceOf(const DxfDrawing& drawing)
{
    QList<Entity> entities;
    entities.reserve(drawing.modelSpace.size());
    for (const DxfEntity& d : drawing.modelSpace) {
        Entity e;
        e.handle = d.handle;
        e.objectName = entityObjectName(d);
        if (d.type == u"INSERT") {
            // Never null: a null block name marks an entity that is no insert.
            e.blockName = d.blockName.isNull() ? QStringLiteral("") : d.blockName;
            for (const DxfAttrib& a : d.attribs) {
                Attribute attribute{a.tag, a.text};
                attribute.fileOffset = a.textOffset;
                attribute.fileLength = a.textLength;
                attribute.fileText = a.text;
                e.attributes.append(attribute);
            }
            e.hasAttributes = !e.attributes.isEmpty();
        }
        entities.append(std::move(e));
    }
    return entities;
}

LoadedDrawing loadDxfDrawing(const QString& path, qint64 maxBytes)
{
    LoadedDrawing loaded;
    // Resolved before reading, so errors raised now and by the deferred geometry name the same
    // path, even if the working directory changes in between.
    loaded.path = QFileInfo(path).absoluteFilePath();
    const QByteArray data = readDrawingFileBytes(loaded.path, maxBytes);
    const DxfDrawing drawing = readDxfModel(data, loaded.path);
    loaded.fileEncoding = drawing.textEncodingName;
    loaded.fileDigest = drawingDigest(data);
    for (int i = 0; i < 2; ++i) {
        loaded.limMin[i] = drawing.limMin[i];
        loaded.limMax[i] = drawing.limMax[i];
    }
    loaded.modelSpace = modelSpaceOf(drawing);
    // The closure owns what it needs after this function returns: its byte array shares the buffer
    // of data instead of copying it, and path is its own string.
    loaded.geometry = std::make_shared<LazyGeometry>([data, path = loaded.path](QString* error) {
        try {
            return readDxfGeometry(data, path);
        } catch (const DxfError& e) {
            *error = e.message();
        } catch (const std::bad_alloc&) {
            *error = QStringLiteral("%1: out of memory while reading what the plot draws").arg(path);
        }
        // Reached only from the two handlers, with *error already set; other exceptions pass
        // through to the caller.
        return std::shared_ptr<const dxf::Geometry>();
    });
    return loaded;
}

// Takes the drawing by value, so the moves below empty this parameter and not a caller's own copy.
std::shared_ptr<Document> openLoadedDrawing(HostModel& model, LoadedDrawing drawing)
{
    auto doc = model.addDocument(drawing.path);
    doc->fileEncoding = drawing.fileEncoding;
    doc->fileDigest = drawing.fileDigest;
    for (int i = 0; i < 2; ++i) {
        doc->limMin[i] = drawing.limMin[i];
        doc->limMax[i] = drawing.limMax[i];
    }
    doc->modelSpace = std::move(drawing.modelSpace);
    doc->geometrySource = std::move(drawing.geometry);
    return doc;
}

std::shared_ptr<Document> openDxfDrawing(HostModel& model, const QString& path)
{
    return openLoadedDrawing(model, loadDxfDrawing(path)); // raises before the model changes
}

} // namespace cad
