/*
 * Deletes leftover set folders, taking the owning process from each folder's name and removing
 * only those that pass every check.
 */
#include "sheetfolder.h"

#include "sheetfolderplatform.h"

#include <QDir>

using sheetfolder::kPrefix;

int SheetFolder::removeStale(const QString& folder)
{
    const QDir dir(folder.isEmpty() ? QDir::tempPath() : folder);
    int removed = 0;
    for (const QString& name : dir.entryList({kPrefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        bool ok = false;
        // "tarnwick-set-4211-Ab12Cd" gives 4211; a name without a number there is skipped.
        const qulonglong pid = name.mid(kPrefix.size()).section(u'-', 0, 0).toULongLong(&ok);
        if (!ok || pid == 0 || sheetfolder::processMayLive(pid) || !sheetfolder::ownPlainFolder(dir.filePath(name)))
            continue;
        if (QDir(dir.filePath(name)).removeRecursively())
            ++removed;
    }
    return removed;
}
