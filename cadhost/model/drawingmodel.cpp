/*
 * Holds the host's open drawings: adding, closing and finding them, making their geometry on
 * demand, and keeping the text logs within bounds. Documents are shared by shared_ptr, so
 * closeDocument empties the object in place as well as taking it off the list. Positions in the
 * list shift when a drawing closes, ids do not; activeIndex follows those shifts and is -1 when
 * nothing is open.
 */
#include "drawingmodel.h"

#include "host/automation.h"
#include "host/hosterror.h"

namespace cad {

void writeAttributeText(Attribute& attribute, const QString& text)
{
    // Both checks come before the assignment, so a refused write leaves the old text.
    host::requireStorableText(text);
    if (attribute.refusesWrite)
        throw host::HostError(QStringLiteral("属性 %1 は書き込めません (ロックされています)").arg(attribute.tag));
    attribute.text = text;
}

std::shared_ptr<const dxf::Geometry> LazyGeometry::get(QString* error)
{
    // The lock is held through the build, so the build function must not call back into this
    // object: it would deadlock.
    const std::lock_guard lock(m_mutex);
    if (m_geometry || !m_build)
        return m_geometry;
    ++m_builds;
    QString why;
    m_geometry = m_build(&why);
    if (!m_geometry) {
        if (error)
            *error = why.isEmpty() ? QStringLiteral("the drawing's geometry could not be made") : why;
        return nullptr;
    }
    m_build = nullptr;
    return m_geometry;
}

bool LazyGeometry::isBuilt() const
{
    const std::lock_guard lock(m_mutex);
    return m_geometry != nullptr;
}

int LazyGeometry::builds() const
{
    const std::lock_guard lock(m_mutex);
    return m_builds;
}

std::shared_ptr<const dxf::Geometry> Document::plotGeometry(QString* error) const
{
    // Cleared first, so that null with an empty error can mean a drawing without a geometry
    // source.
    if (error)
        error->clear();
    return geometrySource ? geometrySource->get(error) : nullptr;
}

QString loggedText(const QString& text)
{
    constexpr qsizetype kMaxLoggedText = 64 * 1024;
    if (text.size() <= kMaxLoggedText)
        return text;
    // A text of 70000 characters keeps its first 65536, followed by "... (70000 characters)".
    return text.left(kMaxLoggedText) + QStringLiteral("... (%1 characters)").arg(text.size());
}

void appendLogged(QList<Command>& log, Command entry, qint64* dropped)
{
    constexpr qsizetype kEntries = 10000;
    const auto bytesOf = [](const Command& c) { return qint64(sizeof(Command)) + 2 * qint64(c.text.size()); };
    entry.text = loggedText(entry.text);
    log.append(std::move(entry));
    qint64 bytes = 0;
    for (const Command& c : std::as_const(log))
        bytes += bytesOf(c);
    // Entries over the count go first, then more while the bytes exceed 4 MiB: of texts with 65536
    // characters, 128 KiB each plus overhead, 31 fit.
    qsizetype drop = qMax<qsizetype>(0, log.size() - kEntries);
    for (qsizetype i = 0; i < drop; ++i)
        bytes -= bytesOf(log[i]);
    // The newest entry always stays: loggedText keeps it well within the bound.
    while (bytes > kTextLogBytes && drop < log.size() - 1)
        bytes -= bytesOf(log[drop++]);
    if (drop > 0) {
        log.remove(0, drop);
        *dropped += drop;
    }
}

void splitDrawingPath(const QString& absolutePath, QString* prefix, QString* name)
{
    // Without a slash lastIndexOf gives -1, so the prefix is empty and the name is the whole path.
    const qsizetype slash = absolutePath.lastIndexOf(QLatin1Char('/'));
    *prefix = absolutePath.left(slash + 1);
    *name = absolutePath.mid(slash + 1);
}

std::shared_ptr<Document> HostModel::addDocument(const QString& absolutePath)
{
    auto doc = std::make_shared<Document>();
    doc->id = m_nextId++;
    doc->path = absolutePath;
    splitDrawingPath(absolutePath, &doc->prefix, &doc->name);
    documents.append(doc);
    activeIndex = int(documents.size()) - 1;
    return doc;
}

void HostModel::closeDocument(int index)
{
    if (index < 0 || index >= documents.size())
        return;
    // Clients may still hold objects of the drawing: they keep a small record
    // that answers "closed", not the drawing's content.
    Document& doc = *documents[index];
    Document record;
    record.id = doc.id;
    record.path = doc.path;
    record.name = doc.name;
    record.prefix = doc.prefix;
    record.closed = true;
    doc = std::move(record);
    documents.removeAt(index);
    // With drawings 0 to 2 and 2 active, closing 0 moves activeIndex to 1, still the same drawing;
    // closing the active one picks the last that remains.
    if (activeIndex >= index)
        activeIndex = activeIndex > index ? activeIndex - 1 : int(documents.size()) - 1;
    if (documents.isEmpty())
        activeIndex = -1;
}

int HostModel::indexOf(quint64 documentId) const
{
    for (int i = 0; i < documents.size(); ++i)
        if (documents[i]->id == documentId)
            return i;
    return -1;
}

std::shared_ptr<Document> HostModel::active() const
{
    if (activeIndex < 0 || activeIndex >= documents.size())
        return nullptr;
    return documents[activeIndex];
}

QStringList openDrawingFiles(const HostModel& model)
{
    QStringList files;
    for (const std::shared_ptr<Document>& doc : model.documents)
        if (doc && !doc->path.isEmpty())
            files << doc->path;
    return files;
}

} // namespace cad
