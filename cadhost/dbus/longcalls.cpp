/*
 * Runs plots, saves and read-only work on drawings as JobRunner jobs, so that their D-Bus calls
 * are answered when the job ends. A job has three parts: start checks the live model and copies
 * what is needed, work uses that and leaves an outcome, finish brings the outcome back. Texts sent
 * to a drawing's command line also wait in a queue per drawing: begin() and feed() enter a text,
 * carryOn() and resume() alternate for each plot or save it contains, and ended() starts the next
 * text.
 */
#include "longcalls.h"

#include "dxfsave.h"
#include "pagetypes.h"

#include "cadhost/model/commandhost.h"
#include "host/hosterror.h"

#include <optional>

namespace cadhost {
namespace {

QString closedMessage(const cad::Document& doc)
{
    return QStringLiteral("図面 %1 は閉じられています").arg(doc.name);
}

// Whether feeding text may ask for the drawing's layouts (PLOT's layout
// prompt), which builds its geometry.
bool mayPlot(const cad::Document& doc, const QString& text)
{
    // A waiting command may be PLOT itself, so any text counts then. A needless yes, as for a file
    // name containing "plot", only sends the text through the worker first.
    const bool unbuilt = doc.geometrySource && !doc.geometrySource->isBuilt();
    return unbuilt && ((doc.commandLine && doc.commandLine->busy()) || text.contains(u"PLOT", Qt::CaseInsensitive));
}

// The drawing as it is now, for the worker to read while the service
// changes the live one (its geometry is shared, made once).
std::shared_ptr<const cad::Document> snapshot(const cad::Document& doc)
{
    auto copy = std::make_shared<cad::Document>(doc);
    // The copy would otherwise share the live command line through its pointer.
    copy->commandLine.reset();
    return copy;
}

} // namespace

// One sendCommand() call from arrival to reply, kept alive by the callbacks that hold it. line
// stays null until feed(), and results grows with each stop for work.
struct LongCalls::Sending
{
    std::shared_ptr<cad::Document> doc;
    QString text;
    LaterReply reply;
    std::shared_ptr<cadcmd::CommandLine> line;
    QList<cadcmd::Result> results;
    QString waiting;
};

LongCalls::LongCalls(std::shared_ptr<cad::HostModel> model, JobRunner& runner,
                     std::shared_ptr<cad::PlotBackend> plotter)
    : m_model(std::move(model)), m_runner(runner), m_plotter(std::move(plotter))
{
}

// A text stays at the front of its drawing's queue while it runs, so a size of 1 after appending
// means no other text is under way. A second text sent during a plot makes it 2 and waits for
// ended(), because the command line takes no input while its work is out.
void LongCalls::sendCommand(const std::shared_ptr<cad::Document>& doc, const QString& text, LaterReply reply)
{
    auto s = std::make_shared<Sending>(Sending{doc, text, std::move(reply), nullptr, {}, {}});
    QList<std::shared_ptr<Sending>>& queue = m_sending[doc->id];
    queue.append(s);
    // begin() can end s at once and erase the queue, so the reference is not used after it.
    if (queue.size() == 1)
        begin(s);
}

void LongCalls::begin(const std::shared_ptr<Sending>& s)
{
    if (s->doc->closed) {
        fail(s, closedMessage(*s->doc));
        return;
    }
    if (!mayPlot(*s->doc, s->text)) {
        feed(s);
        return;
    }
    // The geometry is built on the worker first; the command line then
    // finds it made.
    JobRunner::Job j;
    j.activity = QStringLiteral("plotting %1").arg(s->doc->name); // the first step of PLOT
    j.abandonable = true;
    j.fail = [this, s](const QString& why) { fail(s, why); };
    // Time may pass before the runner gets here, so closing is checked again. An empty Started
    // means there is nothing to run: the call has already been answered.
    j.start = [this, s]() -> JobRunner::Started {
        if (s->doc->closed) {
            fail(s, closedMessage(*s->doc));
            return {};
        }
        JobRunner::Started started;
        started.work = [source = s->doc->geometrySource](const std::atomic<bool>&) {
            QString ignored; // a failed build is tried again, and reported, by the command that needs it
            source->get(&ignored);
        };
        started.finish = [this, s] { feed(s); };
        return started;
    };
    m_runner.add(std::move(j));
}

void LongCalls::feed(const std::shared_ptr<Sending>& s)
{
    if (s->doc->closed) {
        fail(s, closedMessage(*s->doc));
        return;
    }
    // Called for its effect on the drawing, whose command line may still be null; s then shares
    // it, so that resume() goes on with the same one.
    cad::commandLineOf(*s->doc);
    s->line = s->doc->commandLine;
    cad::DocumentCommandHost host(*m_model, *s->doc);
    carryOn(s, s->line->feed(s->text, host, cad::commandPrinter(*m_model, *s->doc)));
}

// Each round ends in an answer or in one more job. A text with a plot and then a save comes here
// three times: with the plot, with the save, and with no work, when the results of all rounds are
// sent.
void LongCalls::carryOn(const std::shared_ptr<Sending>& s, const cadcmd::Fed& fed)
{
    s->results += fed.results;
    if (!fed.work) {
        s->waiting = fed.waiting;
        answer(s);
        return;
    }
    Done done = [this, s](bool ok, const QString& message) { resume(s, ok, message); };
    // Work that will not finish ends its command as not done, so the command
    // line goes on as after any failed plot or save.
    auto failed = [this, s](const QString& why) { resume(s, false, why); };
    m_runner.add(fed.work.kind == cadcmd::Work::Kind::Plot ? plotJob(s->doc, fed.work.plot, done, failed)
                                                           : saveJob(s->doc, done, failed));
}

// finish() is called even for a closed drawing: the command whose work ended still needs its
// result. With the rest dropped, the text ends there and the call is answered, not failed.
void LongCalls::resume(const std::shared_ptr<Sending>& s, bool ok, const QString& message)
{
    // A drawing closed meanwhile takes no more commands.
    if (s->doc->closed)
        s->line->dropRest();
    cad::DocumentCommandHost host(*m_model, *s->doc);
    carryOn(s, s->line->finish(ok, message, host, cad::commandPrinter(*m_model, *s->doc)));
}

void LongCalls::answer(const std::shared_ptr<Sending>& s)
{
    QList<cadproto::CommandResultEntry> results;
    for (const cadcmd::Result& r : std::as_const(s->results))
        results.append({r.command, r.done, r.message});
    s->reply.answer({QVariant::fromValue(results), s->waiting});
    ended(s);
}

// Used only before the text is fed, so no results are lost; later failures go through resume() and
// appear as a command's result.
void LongCalls::fail(const std::shared_ptr<Sending>& s, const QString& why)
{
    s->reply.fail(why);
    ended(s);
}

// answer() and fail() both come through here; without it the next text for the drawing would never
// start. If the drawing is closed, begin() fails that text too and comes back, so the queue
// empties one by one.
void LongCalls::ended(const std::shared_ptr<Sending>& s)
{
    const auto it = m_sending.find(s->doc->id);
    if (it == m_sending.end())
        return;
    it->removeOne(s);
    if (it->isEmpty()) {
        m_sending.erase(it);
        return;
    }
    const std::shared_ptr<Sending> next = it->first();
    begin(next);
}

// Does not pass through the text queue. A plot that fails, or cannot be prepared, answers false
// and logs the reason; an error reply comes only from the job's fail callback.
void LongCalls::plotToDevice(const std::shared_ptr<cad::Document>& doc, const QString& device, LaterReply reply)
{
    const auto answer = [reply](bool ok) { reply.answer({plainVariant(host::Variant(ok))}); };
    if (!m_model->plotter) {
        answer(true); // as in-process: a host without plotter only records plots
        return;
    }
    QString why;
    const std::optional<cadcmd::PlotJob> job = cad::plotToDeviceJob(*m_model, *doc, device, &why);
    if (!job) {
        cad::logPlotToDevice(*m_model, *doc, false, why);
        answer(false);
        return;
    }
    m_runner.add(plotJob(
        doc, *job,
        [this, doc, answer](bool ok, const QString& message) {
            cad::logPlotToDevice(*m_model, *doc, ok, message);
            answer(ok);
        },
        [reply](const QString& failure) { reply.fail(failure); }));
}

void LongCalls::save(const std::shared_ptr<cad::Document>& doc, LaterReply reply)
{
    m_runner.add(saveJob(
        doc,
        [reply](bool ok, const QString& message) {
            if (ok)
                reply.answer({});
            else
                reply.fail(message);
        },
        [reply](const QString& failure) { reply.fail(failure); }));
}

JobRunner::Job LongCalls::plotJob(const std::shared_ptr<cad::Document>& doc, const cadcmd::PlotJob& job, Done done,
                                  std::function<void(const QString&)> fail)
{
    JobRunner::Job j;
    j.activity = QStringLiteral("plotting %1").arg(doc->name);
    j.fail = std::move(fail);
    j.abandonable = true;
    j.start = [this, doc, job, done]() -> JobRunner::Started {
        if (doc->closed) {
            done(false, closedMessage(*doc));
            return {};
        }
        if (!m_plotter) {
            done(false, QStringLiteral("this host has no plot devices"));
            return {};
        }
        std::shared_ptr<const cad::Document> drawing = snapshot(*doc);
        auto outcome = std::make_shared<std::pair<bool, QString>>(false, QString());
        JobRunner::Started started;
        // The list of open files is made by this capture, still within start, so the worker does
        // not have to read the model.
        started.work = [drawing, job, plotter = m_plotter, outcome,
                        open = cad::openDrawingFiles(*m_model)](const std::atomic<bool>& cancel) {
            cadcmd::PlotJob running = job;
            running.cancel = &cancel;
            running.openDrawings = open;
            plotter->refresh(); // printers come and go between plots
            outcome->first = plotter->plot(*drawing, running, &outcome->second);
        };
        started.finish = [done, outcome] { done(outcome->first, outcome->second); };
        return started;
    };
    return j;
}

// Split so that the worker only writes: prepareSave() reads the live model, writeSave() uses what
// was prepared, and settleSave() goes back to the model after a successful write. Unlike the other
// jobs here, it is not marked abandonable.
JobRunner::Job LongCalls::saveJob(const std::shared_ptr<cad::Document>& doc, Done done,
                                  std::function<void(const QString&)> fail)
{
    struct Outcome
    {
        std::optional<cad::WrittenSave> written;
        QString error;
    };
    JobRunner::Job j;
    j.activity = QStringLiteral("saving %1").arg(doc->name);
    j.fail = std::move(fail);
    j.start = [this, doc, done]() -> JobRunner::Started {
        // Looked up by id at the start, since positions may shift while the job waits; negative
        // when the drawing has left the model.
        const int index = m_model->indexOf(doc->id);
        if (index < 0 || doc->closed) {
            done(false, closedMessage(*doc));
            return {};
        }
        // The values as they are when the save starts; later writes wait for the next save.
        std::shared_ptr<const cad::PreparedSave> prepared;
        try {
            prepared = std::make_shared<const cad::PreparedSave>(cad::prepareSave(*m_model, index));
        } catch (const host::HostError& e) {
            done(false, e.message());
            return {};
        }
        auto outcome = std::make_shared<Outcome>();
        JobRunner::Started started;
        started.work = [prepared, outcome](const std::atomic<bool>& cancel) {
            try {
                outcome->written = cad::writeSave(*prepared, &cancel);
            } catch (const host::HostError& e) {
                outcome->error = e.message();
            }
        };
        started.finish = [this, prepared, outcome, done] {
            if (!outcome->written) {
                done(false, outcome->error);
                return;
            }
            cad::settleSave(*m_model, *prepared, *outcome->written);
            done(true, QStringLiteral("\"%1\"").arg(prepared->path));
        };
        return started;
    };
    return j;
}

// Wraps the one drawing in a list. The closed check looks at the snapshot, so it tells the state
// when the job started, and the HostError thrown becomes the error reply.
void LongCalls::onWorker(const std::shared_ptr<cad::Document>& doc, const QString& activity, DrawingWork work,
                         LaterReply reply)
{
    onWorker(
        QList<std::shared_ptr<cad::Document>>{doc}, activity,
        [doc, work = std::move(work)](const QList<std::shared_ptr<const cad::Document>>& drawings,
                                      cad::PlotBackend& plotter) -> QVariantList {
            if (drawings.first()->closed)
                throw host::HostError(closedMessage(*doc));
            return work(*drawings.first(), plotter);
        },
        std::move(reply));
}

// work gets the snapshots in the order of docs. Closed drawings are not filtered out, so work has
// to look at closed itself.
void LongCalls::onWorker(const QList<std::shared_ptr<cad::Document>>& docs, const QString& activity,
                         DrawingsWork work, LaterReply reply)
{
    struct Outcome
    {
        QVariantList values;
        QString error;
        // Separate from values, because an empty list is a valid answer.
        bool ok = false;
    };
    JobRunner::Job j;
    j.activity = activity;
    j.abandonable = true; // it writes nothing
    j.readsOnly = true;
    j.fail = [reply](const QString& why) { reply.fail(why); };
    j.start = [this, docs, work = std::move(work), reply]() -> JobRunner::Started {
        if (!m_plotter) {
            reply.fail(QStringLiteral("this host cannot draw or measure drawings"));
            return {};
        }
        QList<std::shared_ptr<const cad::Document>> drawings;
        for (const std::shared_ptr<cad::Document>& doc : docs)
            drawings.append(snapshot(*doc));
        auto outcome = std::make_shared<Outcome>();
        JobRunner::Started started;
        started.work = [drawings, work, plotter = m_plotter, outcome](const std::atomic<bool>&) {
            try {
                outcome->values = work(drawings, *plotter);
                outcome->ok = true;
            } catch (const host::HostError& e) {
                outcome->error = e.message();
            }
        };
        started.finish = [outcome, reply] {
            if (outcome->ok)
                reply.answer(outcome->values);
            else
                reply.fail(outcome->error);
        };
        return started;
    };
    m_runner.add(std::move(j));
}

} // namespace cadhost
