#pragma once

// The automation interfaces over an in-process HostModel.

#include "drawingmodel.h"
#include "host/attach.h"

#include <memory>

namespace cad {

std::shared_ptr<host::IAcadApplication> makeApplication(std::shared_ptr<HostModel> model);

// Attaches to an in-process model: not running, refusing, or attached.
class InProcessConnector : public host::IHostConnector
{
public:
    explicit InProcessConnector(std::shared_ptr<HostModel> model) : m_model(std::move(model)) {}
    host::Attachment attach() override;

private:
    std::shared_ptr<HostModel> m_model;
};

// The model behind an in-process document object (nullptr for other objects).
std::shared_ptr<Document> documentOf(const std::shared_ptr<host::IAcadDocument>& doc);

// SendCommand and PlotToDevice up to their work, for cadhost's service,
// which runs the work apart: the call is counted, the drawing must be open
// (else HostError), and the request is logged as the whole call logs it.
// The drawing they run on.
std::shared_ptr<Document> beginSendCommand(const std::shared_ptr<host::IAcadDocument>& doc, const QString& text);
// Preview, or GetVariable of variable, up to the work on the drawing's
// geometry, for the service, which runs it apart: the call is counted and
// the drawing must be open (and the variable readable), else HostError.
std::shared_ptr<Document> beginDrawingCall(const std::shared_ptr<host::IAcadDocument>& doc,
                                           const QString& variable = QString());
std::shared_ptr<Document> beginPlotToDevice(const std::shared_ptr<host::IAcadPlot>& plot, const QString& configName);

} // namespace cad
