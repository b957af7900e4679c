// cadhost's command line as SendCommand feeds it: the input (UTF-8, split
// into several texts at NUL bytes) goes to a small drawing whose plotter
// only records. A plot happens only as the accepted answer to the last PLOT
// prompt, with settings the host offers; after a refused answer nothing more
// of that text runs; the command log stays bounded; only HostError comes out.

#include "fuzzcheck.h"

#include "cadhost/dxfload.h"
#include "cadhost/model/inprocess.h"
#include "cadhost/model/plotbackend.h"
#include "host/automation.h"

#include <cmath>
#include <cstdint>

namespace {

// Log lines start with the drawing's name.
const QString kLinePrefix = QStringLiteral("[A-101.dxf] ");
const QString kProceedPrompt = kLinePrefix + QStringLiteral("Proceed with plot? [Yes/No] <Yes>: ");
const QString kRefused = kLinePrefix + QStringLiteral("Invalid answer \"");
const QString kDropped = kLinePrefix + QStringLiteral("(dropped: the rest of the text)");
const QString kSent = kLinePrefix + QStringLiteral("Plot sent: job 1");
const QString kFailed = kLinePrefix + QStringLiteral("Plot failed: refused");

class RecordingPlotter : public cad::PlotBackend
{
public:
    explicit RecordingPlotter(cad::HostModel& model) : m_model(model) {}

    QStringList devices() override { return {QStringLiteral("PDF"), QStringLiteral("複合機 (A3)")}; }
    QStringList papers(const QString& device) override
    {
        if (device == u"PDF")
            return {QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("ISO A1")};
        return device.isEmpty() ? QStringList() : QStringList{QStringLiteral("A3")};
    }
    QStringList styleTables() override
    {
        return {QStringLiteral("monochrome.ctb"), QStringLiteral("screening 50%.ctb"), QStringLiteral("acad.stb")};
    }
    void refresh() override {}
    bool plot(const cad::Document&, const cadcmd::PlotJob& job, QString* message) override
    {
        // What the command printed last is the answer that asked for this plot.
        FUZZ_CHECK(!m_model.commandLog.isEmpty());
        const QString& last = m_model.commandLog.last().text;
        FUZZ_CHECK(last.startsWith(kProceedPrompt));
        const QString answer = last.sliced(kProceedPrompt.size()).trimmed().toUpper();
        FUZZ_CHECK(answer.isEmpty() || answer == u"Y" || answer == u"YES");

        const cadcmd::PageSetup& s = job.setup;
        FUZZ_CHECK(devices().contains(s.device));
        FUZZ_CHECK(papers(s.device).contains(s.paper));
        FUZZ_CHECK(s.styleTable.isEmpty() || styleTables().contains(s.styleTable));
        FUZZ_CHECK(std::isfinite(s.paperUnits) && s.paperUnits > 0);
        FUZZ_CHECK(std::isfinite(s.drawingUnits) && s.drawingUnits > 0);
        FUZZ_CHECK(std::isfinite(s.offset[0]) && std::isfinite(s.offset[1]));
        FUZZ_CHECK(job.outputFile.isNull() || !job.outputFile.isEmpty());
        ++plots;
        // Now and then a plot fails, as a printer may refuse a job.
        *message = job.outputFile.size() % 3 == 1 ? QStringLiteral("refused") : QStringLiteral("job 1");
        return *message != u"refused";
    }

    int plots = 0;

private:
    cad::HostModel& m_model;
};

struct Host
{
    std::shared_ptr<cad::HostModel> model = std::make_shared<cad::HostModel>();
    std::shared_ptr<RecordingPlotter> plotter = std::make_shared<RecordingPlotter>(*model);
    std::shared_ptr<cad::Document> doc;
    std::shared_ptr<host::IAcadDocument> document;
    int saves = 0;

    Host()
    {
        model->plotter = plotter;
        model->saver = [this](cad::HostModel&, int) {
            if (++saves % 2 == 0)
                throw host::HostError(QStringLiteral("disk full"));
        };
        doc = cad::openDxfDrawing(*model, QStringLiteral(FUZZ_DRAWING));
        document = cad::makeApplication(model)->ActiveDocument();
    }
};

// After a refused answer only the note that the rest was dropped may follow.
void checkRefusalsEndTheText(const QList<cad::Command>& log)
{
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (log[i].text.startsWith(kRefused))
            FUZZ_CHECK(i + 1 == log.size() || (i + 2 == log.size() && log[i + 1].text == kDropped));
    }
}

// Each input starts afresh: no command running, nothing pending, no page
// setup saved, empty logs. Also done after each input, so that it frees what
// it made (libFuzzer takes what an input leaves behind for a leak).
void reset(Host& host)
{
    host.doc->commandLine.reset();
    host.doc->plotConfigurations = {};
    host.model->commands = {};
    host.model->commandLog = {};
    host.plotter->plots = 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Host host;
    reset(host);
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    int sent = 0;
    for (const QByteArray& piece : input.split('\0')) {
        host.model->commandLog = {};
        const int plotsBefore = host.plotter->plots;
        try {
            host.document->SendCommand(QString::fromUtf8(piece));
        } catch (const host::HostError&) {
            // The documented failure of an automation call; anything else escapes.
        }
        ++sent;
        const QList<cad::Command>& log = host.model->commandLog;
        FUZZ_CHECK(log.size() <= 10000);
        checkRefusalsEndTheText(log);
        const auto sentLines = std::count_if(log.cbegin(), log.cend(), [](const cad::Command& c) {
            return c.text == kSent || c.text == kFailed;
        });
        // Every plot is reported, and none is reported that did not happen (lines
        // dropped from the front of a full log excepted).
        FUZZ_CHECK(log.size() == 10000 ? sentLines <= host.plotter->plots - plotsBefore
                                       : sentLines == host.plotter->plots - plotsBefore);
    }
    FUZZ_CHECK(host.model->commands.size() == std::min(sent, 10000));
    reset(host);
    return 0;
}
