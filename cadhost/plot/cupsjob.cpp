#include "cupsjob.h"

#include <cups/cups.h>

namespace cadplot {

int printPdf(const QString& printer, const QString& title, const QString& media, const QByteArray& pdf,
             QString* error)
{
    const QByteArray queue = printer.toUtf8();
    const QByteArray name = title.toUtf8();
    const QByteArray paper = media.toUtf8();
    cups_option_t* options = nullptr;
    const int count = paper.isEmpty() ? 0 : cupsAddOption("media", paper.constData(), 0, &options);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), name.constData(), count, options);
    cupsFreeOptions(count, options);
    if (job <= 0) {
        *error = QString::fromUtf8(cupsLastErrorString());
        return 0;
    }
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, name.constData(), CUPS_FORMAT_PDF, 1)
            != HTTP_STATUS_CONTINUE
        || cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), static_cast<size_t>(pdf.size()))
               != HTTP_STATUS_CONTINUE
        || cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData()) != IPP_STATUS_OK) {
        *error = QString::fromUtf8(cupsLastErrorString());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
        return 0;
    }
    return job;
}

} // namespace cadplot
