#pragma once

// Hands a PDF to a CUPS queue (the server CUPS_SERVER names, or the default one).

#include <QByteArray>
#include <QString>

namespace cadplot {

// The job id, or 0 with the reason in error.
int printPdf(const QString& printer, const QString& title, const QByteArray& pdf, QString* error);

} // namespace cadplot
