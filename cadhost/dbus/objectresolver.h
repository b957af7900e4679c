#pragma once

// Finds the in-process automation object an object path names, by asking
// the automation model itself, so the service answers with its semantics.

#include "protocol.h"

#include "cadhost/model/drawingmodel.h"
#include "host/automation.h"

#include <QHash>
#include <memory>

namespace cadhost {

class ObjectResolver
{
public:
    explicit ObjectResolver(std::shared_ptr<cad::HostModel> model);

    const std::shared_ptr<cad::HostModel>& model() const { return m_model; }
    const std::shared_ptr<host::IAcadApplication>& application() const { return m_app; }

    // nullptr when the path names nothing; HostError when the model refuses
    // to answer (a closed drawing, ...).
    host::ObjectRef resolve(const cadproto::ObjectPath& where);

    // A document by its id: open ones, and closed ones a client may still
    // hold (they answer "closed" as in-process). nullptr: never opened here.
    std::shared_ptr<host::IAcadDocument> document(quint64 id);
    // The path of a document object and remembers it.
    QString pathOf(const std::shared_ptr<host::IAcadDocument>& doc);

private:
    std::shared_ptr<host::IAcadModelSpace> modelSpace(quint64 id);

    std::shared_ptr<cad::HostModel> m_model;
    std::shared_ptr<host::IAcadApplication> m_app;
    QHash<quint64, std::shared_ptr<host::IAcadDocument>> m_documents;
};

} // namespace cadhost
