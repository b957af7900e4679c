#include "folderpath.h"

#include <windows.h>

namespace {

bool isSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

// Backslashes, and no trailing separator but a root's ("C:\", "\").
QString plain(const QString& folder)
{
    QString text = folder;
    text.replace(u'/', u'\\');
    while (text.size() > 1 && text.endsWith(u'\\') && !(text.size() == 3 && text[1] == u':'))
        text.chop(1);
    return text;
}

} // namespace

QString drawingFile(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || isSeparator(folder.back()) || (folder.size() == 2 && folder[1] == u':'))
        return folder + name;
    return folder + u'\\' + name;
}

bool sameFolder(const QString& written, const QString& host)
{
    const QString a = plain(written);
    const QString b = plain(host);
    // Case is folded as the file system folds it, not by the user's locale.
    return CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.utf16()), int(a.size()),
                                reinterpret_cast<const wchar_t*>(b.utf16()), int(b.size()), TRUE)
           == CSTR_EQUAL;
}
