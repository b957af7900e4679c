#include "dxfsave.h"

#include "dxfload.h"
#include "dxfreader.h"
#include "dxfsaveplatform.h"
#include "dxfwriter.h"

#include "config/safefile.h"
#include "config/writeguard.h"
#include "host/hosterror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace cad {

void refuseSave(const QString& path, const QString& reason)
{
    throw host::HostError(QStringLiteral("%1 に保存できません: %2").arg(path, reason));
}

namespace {

using host::HostError;

[[noreturn]] void refuse(const QString& path, const QString& reason)
{
    refuseSave(path, reason);
}

void checkCancel(const std::atomic<bool>* cancel, const QString& path)
{
    if (cancel && cancel->load())
        throw HostError(QStringLiteral("%1 の保存を中止しました (ホストの終了)").arg(path));
}

// In pieces, so that a save of a large drawing can be abandoned meanwhile.
QByteArray digestOf(const QByteArray& data, const std::atomic<bool>* cancel, const QString& path)
{
    return drawingDigest(data, [&] { checkCancel(cancel, path); });
}

} // namespace

QString backupPathOf(const QString& path)
{
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".bak"));
}

PreparedSave prepareSave(const HostModel& model, int index)
{
    if (index < 0 || index >= model.documents.size())
        throw HostError(QStringLiteral("図面 %1 はありません (開いている図面は %2 枚)")
                            .arg(index)
                            .arg(model.documents.size()));
    const Document& doc = *model.documents[index];
    if (doc.fileEncoding.isEmpty())
        throw HostError(QStringLiteral("図面 %1 はファイルから開かれていないため保存できません").arg(doc.name));
    PreparedSave save;
    save.documentId = doc.id;
    save.path = doc.path;
    save.name = doc.name;
    save.fileEncoding = doc.fileEncoding;
    save.fileDigest = doc.fileDigest;
    save.openDrawings = openDrawingFiles(model);
    for (qsizetype e = 0; e < doc.modelSpace.size(); ++e) {
        const QList<Attribute>& attributes = doc.modelSpace[e].attributes;
        for (qsizetype i = 0; i < attributes.size(); ++i) {
            const Attribute& a = attributes[i];
            if (a.text == a.fileText)
                continue;
            if (a.fileOffset < 0)
                throw HostError(QStringLiteral("図面 %1 の属性 %2 にはファイル上の値の行がないため保存できません")
                                    .arg(doc.name, a.tag));
            save.values.append(PreparedSave::Value{e, i, a.fileOffset, a.fileLength, a.text});
        }
    }
    return save;
}

WrittenSave writeSave(const PreparedSave& save, const std::atomic<bool>* cancel)
{
    const QString& path = save.path;
    QByteArray old;
    try {
        old = readDrawingFileBytes(path);
    } catch (const DxfError& error) {
        throw HostError(error.message());
    }
    // The value ranges are those of the file as read: splicing them into
    // another file would corrupt it.
    if (digestOf(old, cancel, path) != save.fileDigest)
        throw HostError(QStringLiteral("%1 は開いた後に変更されています。上書きしません").arg(path));

    WrittenSave written;
    QList<DxfValueEdit> edits;
    QByteArray saved;
    try {
        for (const PreparedSave::Value& v : save.values) {
            edits.append({v.offset, v.length, dxfEncodeText(v.text, save.fileEncoding, path)});
            written.lengths.append(edits.last().bytes.size());
        }
        saved = dxfReplaceValues(old, edits, path);
    } catch (const DxfError& error) {
        throw HostError(error.message());
    }
    written.fileDigest = digestOf(saved, cancel, path);

    const QString backup = backupPathOf(path);
    // A link is followed, as the writer follows it.
    const QFileInfo given(path);
    const QString target = given.isSymLink() && given.exists() ? given.canonicalFilePath() : path;
    checkWritable(path, target, backup, old.size() + saved.size());
    // The drawing itself and its own .bak, nothing else: a .bak that is a
    // link to another drawing or something not a file is left alone.
    const writeguard::Options own{save.openDrawings, {path, target, backup}};
    for (const QString& file : {backup, path}) {
        // The host's errors, like this message, speak Japanese.
        writeguard::Refusal why;
        if (!writeguard::check(file, own, &why))
            refuse(path, QStringLiteral("%1: %2").arg(file, writeguard::japaneseText(why)));
    }
    checkCancel(cancel, path);
    PreviousBackup previous(backup);
    try {
        // The .bak may be read by whoever may read the drawing, and nobody else.
        safefile::writeFile(backup, old, safefile::WriteOptions{.mode = safefile::permissionsOf(path)});
        checkCancel(cancel, path);
        // The drawing keeps its bits and owner; until the rename the save
        // can still be abandoned with the drawing as it was.
        safefile::writeFile(path, saved,
                            safefile::WriteOptions{.beforeReplace = [&] { checkCancel(cancel, path); }});
    } catch (const safefile::WriteError& error) {
        previous.restore();
        refuse(path, error.message());
    } catch (const HostError&) {
        previous.restore();
        throw;
    }
    return written;
}

void settleSave(HostModel& model, const PreparedSave& save, const WrittenSave& written)
{
    const int index = model.indexOf(save.documentId);
    if (index < 0)
        return;
    Document& doc = *model.documents[index];
    // Where each value line moved: the growth of the lines written before it.
    QList<std::pair<qint64, qint64>> growth; // offset, growth of the lines up to it
    for (qsizetype i = 0; i < save.values.size(); ++i)
        growth.append({save.values[i].offset, written.lengths[i] - save.values[i].length});
    std::sort(growth.begin(), growth.end());
    for (qsizetype i = 1; i < growth.size(); ++i)
        growth[i].second += growth[i - 1].second;
    const auto shiftAt = [&growth](qint64 offset) {
        const auto after = std::lower_bound(growth.cbegin(), growth.cend(), std::pair{offset, std::numeric_limits<qint64>::min()});
        return after == growth.cbegin() ? qint64(0) : std::prev(after)->second;
    };
    for (Entity& e : doc.modelSpace)
        for (Attribute& a : e.attributes)
            if (a.fileOffset >= 0)
                a.fileOffset += shiftAt(a.fileOffset);
    for (qsizetype i = 0; i < save.values.size(); ++i) {
        const PreparedSave::Value& v = save.values[i];
        if (v.entity >= doc.modelSpace.size() || v.attribute >= doc.modelSpace[v.entity].attributes.size())
            continue;
        Attribute& a = doc.modelSpace[v.entity].attributes[v.attribute];
        a.fileLength = written.lengths[i];
        a.fileText = v.text;
    }
    doc.fileDigest = written.fileDigest;
}

void saveDrawing(HostModel& model, int index)
{
    const PreparedSave save = prepareSave(model, index);
    settleSave(model, save, writeSave(save));
}

PreviousBackup::PreviousBackup(QString backup) : m_backup(std::move(backup))
{
    m_existed = QFileInfo::exists(m_backup);
    if (!m_existed)
        return;
    const QFileInfo info(m_backup);
    for (int n = 0; n < 100 && m_kept.isEmpty(); ++n) {
        const QString kept =
            info.dir().filePath(QStringLiteral(".%1.%2-%3").arg(info.fileName()).arg(processNumber()).arg(n));
        const LinkResult linked = linkFile(m_backup, kept);
        if (linked == LinkResult::Made)
            m_kept = kept;
        else if (linked == LinkResult::Impossible)
            break; // no hard links here: the old .bak cannot be kept
    }
}

PreviousBackup::~PreviousBackup()
{
    if (!m_kept.isEmpty())
        removeFile(m_kept);
}

void PreviousBackup::restore()
{
    // When the .bak was never replaced, both names are links of one file
    // and the move may do nothing (POSIX rename, and Wine's): the destructor
    // removes the second name. Should the move fail, the second name is all
    // there is of the old .bak: it stays.
    if (!m_kept.isEmpty()) {
        if (!moveOver(m_kept, m_backup))
            m_kept.clear();
    } else if (!m_existed) {
        removeFile(m_backup);
    }
}

} // namespace cad
