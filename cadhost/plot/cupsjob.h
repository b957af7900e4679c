#pragma once

// Hands a PDF to a CUPS queue (the server CUPS_SERVER names, or the default one).

#include <QByteArray>
#include <QString>

namespace cadplot {

// The job id, or 0 with the reason in error. media: the queue's name of the
// paper (its PPD key), so the queue does not fit the page to its default.
// The job is held until releaseJob: what else the plot writes can still fail
// and take the job back with cancelJob before anything is printed.
int submitHeldPdf(const QString& printer, const QString& title, const QString& media, const QByteArray& pdf,
                  QString* error);

// Lets a held job print; false with the reason.
bool releaseJob(int job, QString* error);

// Takes a job back; false with the reason (a job that has printed stays printed).
bool cancelJob(const QString& printer, int job, QString* error);

} // namespace cadplot
