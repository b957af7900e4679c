#include "programfiles_platform.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace tarnwick {

bool usableBesideProgram(const QString& folder)
{
    const QFileInfo info(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QString real = info.canonicalFilePath();
    if (real.isEmpty() || real == u"/usr" || real.startsWith(QStringLiteral("/usr/")))
        return false;
    // access() asks the kernel, so ACLs and read-only mounts count too.
    return ::access(QFile::encodeName(real).constData(), W_OK | X_OK) == 0;
}

} // namespace tarnwick
