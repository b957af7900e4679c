#pragma once

// The calls whose work may take long, as cadhost's service runs them:
// Document.SendCommand, Plot.PlotToDevice and Control.Save, and every call
// that builds or walks a drawing's geometry (a preview, its extents, its
// layouts). Their work goes to the job runner, and each call is answered
// once its work has ended, while the service answers other calls. Lives in
// the service's thread.

#include "routes.h"

#include "app/jobrunner.h"
#include "cadhost/commands/commandline.h"
#include "cadhost/model/drawingmodel.h"
#include "cadhost/model/plotbackend.h"

#include <QHash>
#include <memory>

namespace cadhost {

class LongCalls
{
public:
    // plotter: the worker's own; the model's answers the service's questions.
    LongCalls(std::shared_ptr<cad::HostModel> model, JobRunner& runner, std::shared_ptr<cad::PlotBackend> plotter);

    // The text runs after the drawing's earlier texts have ended; answered
    // with the outcome once its commands have ended.
    void sendCommand(const std::shared_ptr<cad::Document>& doc, const QString& text, LaterReply reply);
    // Answered true once the plot was handed over.
    void plotToDevice(const std::shared_ptr<cad::Document>& doc, const QString& device, LaterReply reply);
    // Answered once the drawing is saved, or with the reason it is not.
    void save(const std::shared_ptr<cad::Document>& doc, LaterReply reply);

    // Work on a drawing's geometry: runs on the worker, in turn with plots
    // and saves, with a copy of the drawing as it is now and the worker's
    // plotter; answered with what it returns, or the HostError it raises.
    using DrawingWork = std::function<QVariantList(const cad::Document& drawing, cad::PlotBackend& plotter)>;
    void onWorker(const std::shared_ptr<cad::Document>& doc, const QString& activity, DrawingWork work,
                  LaterReply reply);
    // The same over several drawings (copies in the order given); one
    // closed meanwhile is a copy of its closed record.
    using DrawingsWork = std::function<QVariantList(const QList<std::shared_ptr<const cad::Document>>& drawings,
                                                    cad::PlotBackend& plotter)>;
    void onWorker(const QList<std::shared_ptr<cad::Document>>& docs, const QString& activity, DrawingsWork work,
                  LaterReply reply);

    // Control.Status.
    bool busy() const { return m_runner.busy(); }
    QString activity() const { return m_runner.activity(); }

private:
    struct Sending;
    using Done = std::function<void(bool ok, const QString& message)>;

    void begin(const std::shared_ptr<Sending>& s);
    void feed(const std::shared_ptr<Sending>& s);
    void carryOn(const std::shared_ptr<Sending>& s, const cadcmd::Fed& fed);
    void resume(const std::shared_ptr<Sending>& s, bool ok, const QString& message);
    void answer(const std::shared_ptr<Sending>& s);
    void fail(const std::shared_ptr<Sending>& s, const QString& why);
    void ended(const std::shared_ptr<Sending>& s);

    JobRunner::Job plotJob(const std::shared_ptr<cad::Document>& doc, const cadcmd::PlotJob& job, Done done,
                           std::function<void(const QString&)> fail);
    JobRunner::Job saveJob(const std::shared_ptr<cad::Document>& doc, Done done,
                           std::function<void(const QString&)> fail);

    std::shared_ptr<cad::HostModel> m_model;
    JobRunner& m_runner;
    std::shared_ptr<cad::PlotBackend> m_plotter;
    // Per drawing: the text under way first, then those waiting for it.
    QHash<quint64, QList<std::shared_ptr<Sending>>> m_sending;
};

} // namespace cadhost
