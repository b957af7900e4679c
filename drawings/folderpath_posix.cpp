/*
 * Joins a folder and a file name with '/' and compares folders as exact text, letter case
 * included.
 */
#include "folderpath.h"

QString drawingFile(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

bool sameFolder(const QString& written, const QString& host)
{
    return written == host;
}
