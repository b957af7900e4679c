/*
 * Puts a PDF into a CUPS queue in two stages: the job is created under an indefinite hold and
 * filled, then a later call either releases it to print or cancels it. Failure texts come from the
 * CUPS library's last-error state, so an error has to be read before another CUPS request replaces
 * it.
 */
#include "cupsjob.h"

#include <cups/cups.h>

namespace cadplot {
namespace {

QString lastError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

bool succeeded()
{
    // IPP has several success statuses, some of which carry warnings; all of them lie at or below
    // this one, so comparing with plain OK would report good requests as failed.
    return cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

} // namespace

int submitHeldPdf(const QString& printer, const QString& title, const QString& media, const QByteArray& pdf,
                  QString* error)
{
    const QByteArray queue = printer.toUtf8();
    const QByteArray name = title.toUtf8();
    const QByteArray paper = media.toUtf8();
    cups_option_t* options = nullptr;
    int count = cupsAddOption("job-hold-until", "indefinite", 0, &options);
    if (!paper.isEmpty())
        count = cupsAddOption("media", paper.constData(), count, &options);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), name.constData(), count, options);
    cupsFreeOptions(count, options);
    if (job <= 0) {
        *error = lastError();
        return 0;
    }
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, name.constData(), CUPS_FORMAT_PDF, 1)
            != HTTP_STATUS_CONTINUE
        || cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), static_cast<size_t>(pdf.size()))
               != HTTP_STATUS_CONTINUE
        || cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData()) != IPP_STATUS_OK) {
        *error = lastError();
        // The reason was read first: the cancel is a request of its own and would overwrite it.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
        return 0;
    }
    return job;
}

bool releaseJob(int job, QString* error)
{
    ipp_t* request = ippNewRequest(IPP_OP_RELEASE_JOB);
    const QByteArray uri = QByteArrayLiteral("ipp://localhost/jobs/") + QByteArray::number(job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    // cupsDoRequest() frees the request; its response is not needed, as the outcome is read from
    // the last status.
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/jobs/"));
    if (succeeded())
        return true;
    *error = lastError();
    return false;
}

bool cancelJob(const QString& printer, int job, QString* error)
{
    if (cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), job, 0) == IPP_STATUS_OK)
        return true;
    *error = lastError();
    return false;
}

} // namespace cadplot
