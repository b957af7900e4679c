#include "dxfsave.h"

#include "dxfload.h"
#include "dxfreader.h"
#include "dxfwriter.h"

#include "config/safefile.h"
#include "config/writeguard.h"
#include "host/hosterror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace cad {
namespace {

using host::HostError;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void refuse(const QString& path, const QString& reason)
{
    throw HostError(QStringLiteral("%1 に保存できません: %2").arg(path, reason));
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

// 0, or why this process may not write there.
int accessError(const QString& path, int mode)
{
    return ::faccessat(AT_FDCWD, encoded(path).constData(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

// Whatever would fail the drawing's write after its .bak was written is
// looked for before either: a folder that takes no new file, a file or .bak
// that cannot be replaced, too little room for both.
void checkWritable(const QString& path, const QString& target, const QString& backup, qint64 bytes)
{
    const QString folder = QFileInfo(target).absolutePath();
    for (const QString& f : {folder, QFileInfo(backup).absolutePath()})
        if (const int e = accessError(f, W_OK | X_OK))
            refuse(path, QStringLiteral("%1: %2").arg(f, systemError(e)));
    if (const int e = accessError(target, W_OK))
        refuse(path, systemError(e));
    if (const int e = QFileInfo::exists(backup) ? accessError(backup, W_OK) : 0)
        refuse(path, QStringLiteral("%1: %2").arg(backup, systemError(e)));
    struct statvfs fs {};
    if (::statvfs(encoded(folder).constData(), &fs) == 0) {
        const quint64 blocks = ::geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
        constexpr qint64 kSlack = 64 * 1024; // folder entries, partly used blocks
        if (quint64(bytes + kSlack) > quint64(blocks) * fs.f_frsize)
            refuse(path, systemError(ENOSPC));
    }
}

// The .bak there was before, under a second name while the save runs: a
// save that fails once the new .bak is written puts the old one back.
class PreviousBackup
{
public:
    explicit PreviousBackup(QString backup) : m_backup(std::move(backup))
    {
        m_existed = QFileInfo::exists(m_backup);
        if (!m_existed)
            return;
        const QFileInfo info(m_backup);
        for (int n = 0; n < 100 && m_kept.isEmpty(); ++n) {
            const QString kept = info.dir().filePath(
                QStringLiteral(".%1.%2-%3").arg(info.fileName()).arg(::getpid()).arg(n));
            if (::link(encoded(m_backup).constData(), encoded(kept).constData()) == 0)
                m_kept = kept;
            else if (errno != EEXIST)
                break; // no hard links here: the old .bak cannot be kept
        }
    }
    ~PreviousBackup()
    {
        if (!m_kept.isEmpty())
            ::unlink(encoded(m_kept).constData());
    }
    PreviousBackup(const PreviousBackup&) = delete;
    PreviousBackup& operator=(const PreviousBackup&) = delete;

    void restore()
    {
        // When the .bak was never replaced, both names are links of one file
        // and rename() does nothing: the destructor removes the second name.
        if (!m_kept.isEmpty())
            ::rename(encoded(m_kept).constData(), encoded(m_backup).constData());
        else if (!m_existed)
            ::unlink(encoded(m_backup).constData());
    }

private:
    QString m_backup;
    QString m_kept;
    bool m_existed = false;
};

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

} // namespace cad
