#include "dxfload.h"

#include "dxfreader.h"

#include <QCryptographicHash>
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

std::shared_ptr<Document> openDxfDrawing(HostModel& model, const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray data = readDxfFileBytes(absolute); // raises before the model changes
    const DxfDrawing drawing = readDxfData(data, absolute);
    auto doc = model.addDocument(absolute);
    doc->fileEncoding = drawing.textEncodingName;
    doc->fileDigest = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    for (int i = 0; i < 2; ++i) {
        doc->limMin[i] = drawing.limMin[i];
        doc->limMax[i] = drawing.limMax[i];
    }
    doc->modelSpace = modelSpaceOf(drawing);
    doc->geometry = drawing.geometry;
    return doc;
}

} // namespace cad
