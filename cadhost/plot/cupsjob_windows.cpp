// The Windows edition lists the system's printers but cannot print to them
// yet: a plot to one fails with this reason, and nothing is reported as
// printed.

#include "cupsjob.h"

namespace cadplot {
namespace {

QString notAvailable()
{
    return QStringLiteral("printing to a system printer is not available in this build; plot to the PDF device");
}

} // namespace

int submitHeldPdf(const QString& printer, const QString& title, const QString& media, const QByteArray& pdf,
                  QString* error)
{
    (void)printer, (void)title, (void)media, (void)pdf;
    *error = notAvailable();
    return 0;
}

bool releaseJob(int job, QString* error)
{
    (void)job;
    *error = notAvailable();
    return false;
}

bool cancelJob(const QString& printer, int job, QString* error)
{
    (void)printer, (void)job;
    *error = notAvailable();
    return false;
}

} // namespace cadplot
