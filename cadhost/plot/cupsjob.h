#pragma once

// Hands a PDF to a CUPS queue (the server CUPS_SERVER names, or the default one).

#include <QByteArray>
#include <QString>

namespace cadplot {

// The job id, or 0 with the reason in error. media: the queue's name of the
// paper (its PPD key), so the queue does not fit the page to its default.
int printPdf(const QString& printer, const QString& title, const QString& media, const QByteArray& pdf,
             QString* error);

} // namespace cadplot
