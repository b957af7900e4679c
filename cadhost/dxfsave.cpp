#include "dxfsave.h"

#include "dxfload.h"
#include "dxfreader.h"
#include "dxfwriter.h"

#include "host/hosterror.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace cad {
namespace {

using host::HostError;

QByteArray digestOf(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

void writeAtomically(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw HostError(QStringLiteral("%1 に書き込めません: %2").arg(path, file.errorString()));
}

struct Change
{
    Attribute* attribute;
    DxfValueEdit edit;
};

QList<Change> changesOf(Document& doc)
{
    QList<Change> changes;
    for (Entity& e : doc.modelSpace)
        for (Attribute& a : e.attributes) {
            if (a.text == a.fileText)
                continue;
            if (a.fileOffset < 0)
                throw HostError(QStringLiteral("図面 %1 の属性 %2 にはファイル上の値の行がないため保存できません")
                                    .arg(doc.name, a.tag));
            try {
                changes.append({&a, {a.fileOffset, a.fileLength, dxfEncodeText(a.text, doc.fileEncoding, doc.path)}});
            } catch (const DxfError& error) {
                throw HostError(error.message());
            }
        }
    return changes;
}

// After the save the values lie where the new file has them.
void settle(Document& doc, const QList<Change>& changes)
{
    for (Entity& e : doc.modelSpace)
        for (Attribute& a : e.attributes) {
            if (a.fileOffset < 0)
                continue;
            qint64 shift = 0;
            for (const Change& c : changes)
                if (c.edit.offset < a.fileOffset)
                    shift += c.edit.bytes.size() - c.edit.length;
            a.fileOffset += shift;
        }
    for (const Change& c : changes) {
        c.attribute->fileLength = c.edit.bytes.size();
        c.attribute->fileText = c.attribute->text;
    }
}

} // namespace

QString backupPathOf(const QString& path)
{
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".bak"));
}

void saveDrawing(HostModel& model, int index)
{
    if (index < 0 || index >= model.documents.size())
        throw HostError(QStringLiteral("図面 %1 はありません (開いている図面は %2 枚)")
                            .arg(index)
                            .arg(model.documents.size()));
    Document& doc = *model.documents[index];
    if (doc.fileEncoding.isEmpty())
        throw HostError(QStringLiteral("図面 %1 はファイルから開かれていないため保存できません").arg(doc.name));

    QByteArray old;
    try {
        old = readDrawingFileBytes(doc.path);
    } catch (const DxfError& error) {
        throw HostError(error.message());
    }
    // The value ranges are those of the file as read: splicing them into
    // another file would corrupt it.
    if (digestOf(old) != doc.fileDigest)
        throw HostError(QStringLiteral("%1 は開いた後に変更されています。上書きしません").arg(doc.path));

    const QList<Change> changes = changesOf(doc);
    QList<DxfValueEdit> edits;
    for (const Change& c : changes)
        edits.append(c.edit);
    QByteArray saved;
    try {
        saved = dxfReplaceValues(old, edits, doc.path);
    } catch (const DxfError& error) {
        throw HostError(error.message());
    }
    writeAtomically(backupPathOf(doc.path), old);
    writeAtomically(doc.path, saved);
    settle(doc, changes);
    doc.fileDigest = digestOf(saved);
}

} // namespace cad
