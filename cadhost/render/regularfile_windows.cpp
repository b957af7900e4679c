#include "regularfile.h"

#include <QFileInfo>

namespace cadplot {

// Windows has no FIFOs among files: a folder or device is told from the name.
bool openRegularFile(const QString& path, const QString& shownPath, QFile& file, QString* error)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("%1 is not a regular file").arg(shownPath);
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(shownPath, file.errorString());
        return false;
    }
    return true;
}

} // namespace cadplot
