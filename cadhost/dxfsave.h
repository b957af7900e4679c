#pragma once

// Saves drawings of the host's model back to their DXF files.

#include "cadhost/model/drawingmodel.h"

#include <atomic>

namespace cad {

// Saves drawing `index` (in the host's order) to the file it was read from.
// Only the attribute values that changed since it was read or last saved are
// rewritten, encoded as the file requires; every other byte stays as it was.
// The file as it was is kept beside it as <base name>.bak, with the
// drawing's permission bits; the new one replaces it atomically. Raises
// HostError, leaving the file, its .bak and the model as they were, when the
// index names no drawing, the drawing has no file, the file was changed by
// someone else since, or it cannot be written.
void saveDrawing(HostModel& model, int index);

// A save in three steps, so that the slow middle one can run on another
// thread while the model goes on changing: prepared from the model, written
// from what was prepared alone, then settled back into the model.
struct PreparedSave
{
    struct Value
    {
        qsizetype entity = 0;
        qsizetype attribute = 0;
        qint64 offset = 0; // of its value line in the file as it is
        qint64 length = 0;
        QString text; // to write: the value when the save was prepared
    };
    quint64 documentId = 0;
    QString path;
    QString name;
    QString fileEncoding;
    QByteArray fileDigest; // of the file as the model knows it
    QList<Value> values;   // those that changed
    QStringList openDrawings; // every open drawing's file: the save replaces only its own
};

struct WrittenSave
{
    QList<qint64> lengths; // of each value as written, in the order prepared
    QByteArray fileDigest; // of the new file
};

// Raises HostError when the index names no drawing, the drawing has no file
// or a changed value has no line in it.
PreparedSave prepareSave(const HostModel& model, int index);
// Reads, checks and writes the file; touches no model, so it runs on any
// thread. cancel, when set, abandons the save up to the moment the new file,
// written whole, is renamed over the drawing. Raises HostError; the file and
// its .bak are then as they were.
WrittenSave writeSave(const PreparedSave& save, const std::atomic<bool>* cancel = nullptr);
// The values written are saved now; one written again since stays to be
// saved. Every value's place follows the new file. Nothing happens to a
// drawing closed in the meantime.
void settleSave(HostModel& model, const PreparedSave& save, const WrittenSave& written);

// Where saveDrawing keeps the previous file of `path`.
QString backupPathOf(const QString& path);

} // namespace cad
