/*
 * Asks the host for each open drawing's folder and name and joins them into file paths.
 */
#include "opendrawings.h"

#include "folderpath.h"

using host::Variant;

QStringList openDrawingFiles(host::IAcadApplication& app)
{
    QStringList files;
    const auto docs = app.Documents();
    const qint32 count = docs->Count();
    for (qint32 j = 0; j < count; ++j) {
        const auto doc = docs->Item(Variant(j));
        const QString name = doc->GetVariable(QStringLiteral("DWGNAME")).toText();
        const QString prefix = doc->GetVariable(QStringLiteral("DWGPREFIX")).toText();
        // A drawing lacking either text is left out, so the list may be shorter than count.
        if (!name.isEmpty() && !prefix.isEmpty())
            files << drawingFile(prefix, name);
    }
    return files;
}
