#include "interfaces.h"
#include "longcalls.h"
#include "pagetypes.h"
#include "routes.h"

#include "cadhost/model/commandhost.h"
#include "cadhost/model/inprocess.h"

#include <QStringList>

namespace cadhost {
namespace {

using host::HostError;
using host::IAcadApplication;
using host::IAcadDocument;
using host::IAcadDocuments;
using host::Variant;
namespace App = cadproto::Application;
namespace Docs = cadproto::Documents;
namespace Doc = cadproto::Document;

// Documents.Page answers at most this many at once, whatever is asked.
constexpr qint32 kMaxDocumentPage = 4096;

QVariantList queryInterface(CallContext& c)
{
    const QString name = c.arg(0).toString();
    if (const auto id = interfaceIdOf(name))
        return {c.object->queryInterface(*id) != nullptr};
    return {interfacesOf(c.where.kind).fixed.contains(name)};
}

cadproto::Outcome outcome(const std::function<QVariant()>& read)
{
    cadproto::Outcome o;
    try {
        o.value = QDBusVariant(read());
        o.ok = true;
    } catch (const HostError& e) {
        o.error = e.message();
    }
    return o;
}

QVariantList documentsPage(CallContext& c)
{
    const qint32 first = c.arg(0).toInt();
    const qint32 count = qBound(0, c.arg(1).toInt(), kMaxDocumentPage);
    const QStringList variables = c.arg(2).toStringList();
    if (first < 0)
        throw HostError(QStringLiteral("インデックス %1 は範囲外です").arg(first));
    auto docs = c.self<IAcadDocuments>();
    const qint32 total = docs->Count();
    QList<cadproto::DocumentEntry> page;
    for (qint32 j = first; j < total && j - first < count; ++j) {
        auto doc = docs->Item(Variant(j));
        cadproto::DocumentEntry e;
        e.path = QDBusObjectPath(c.objects.pathOf(doc));
        for (const QString& name : variables)
            e.variables.append(outcome([&] { return plain(doc->GetVariable(name)).variant(); }));
        e.modelSpace = outcome([&] {
            doc->ModelSpace();
            return objectPath(e.path.path() + QStringLiteral("/ModelSpace"));
        });
        page.append(std::move(e));
    }
    return {total, QVariant::fromValue(page)};
}

QVariantList outcomeAnswer(const host::CommandOutcome& outcome)
{
    QList<cadproto::CommandResultEntry> results;
    for (const host::CommandResult& r : outcome.results)
        results.append({r.command, r.done, r.message});
    return {QVariant::fromValue(results), outcome.waiting};
}

} // namespace

void addDocumentRoutes(RouteTable& t)
{
    t.add(cadproto::Object::QueryInterface, queryInterface);

    t.add(App::Documents, [](CallContext&) -> QVariantList {
        return {objectPath(cadproto::str(cadproto::kDocumentsPath))};
    });
    t.add(App::ActiveDocument, [](CallContext& c) -> QVariantList {
        return {objectPath(c.objects.pathOf(c.self<IAcadApplication>()->ActiveDocument()))};
    });
    t.add(App::SetActiveDocument, [](CallContext& c) -> QVariantList {
        const QString path = qvariant_cast<QDBusObjectPath>(c.arg(0)).path();
        const auto where = cadproto::parseObjectPath(path);
        const host::ObjectRef object = where ? c.objects.resolve(*where) : nullptr;
        c.self<IAcadApplication>()->setActiveDocument(std::dynamic_pointer_cast<IAcadDocument>(object));
        return {};
    });
    t.add(App::ZoomWindow, [](CallContext& c) -> QVariantList {
        c.self<IAcadApplication>()->ZoomWindow(c.variantArg(0), c.variantArg(1));
        return {};
    });

    t.add(Docs::Count, [](CallContext& c) -> QVariantList { return {c.self<IAcadDocuments>()->Count()}; });
    t.add(Docs::Item, [](CallContext& c) -> QVariantList {
        return {objectPath(c.objects.pathOf(c.self<IAcadDocuments>()->Item(c.variantArg(0))))};
    });
    t.add(Docs::Page, documentsPage);

    t.add(Doc::GetVariable, [](CallContext& c) -> QVariantList {
        return {plainVariant(c.self<IAcadDocument>()->GetVariable(c.arg(0).toString()))};
    });
    t.add(Doc::ModelSpace, [](CallContext& c) -> QVariantList {
        c.self<IAcadDocument>()->ModelSpace();
        return {objectPath(cadproto::documentPath(c.where.document) + QStringLiteral("/ModelSpace"))};
    });
    t.add(Doc::PlotConfigurations, [](CallContext& c) -> QVariantList {
        c.self<IAcadDocument>()->PlotConfigurations();
        return {objectPath(cadproto::documentPath(c.where.document) + QStringLiteral("/PlotConfigurations"))};
    });
    t.add(Doc::Plot, [](CallContext& c) -> QVariantList {
        c.self<IAcadDocument>()->Plot();
        return {objectPath(cadproto::documentPath(c.where.document) + QStringLiteral("/Plot"))};
    });
    t.add(Doc::Regen, [](CallContext& c) -> QVariantList {
        c.self<IAcadDocument>()->Regen(c.arg(0).toInt());
        return {};
    });
    t.add(Doc::SendCommand, [](CallContext& c) -> QVariantList {
        const QString text = c.arg(0).toString();
        const auto doc = c.self<IAcadDocument>();
        if (!c.longCalls)
            return outcomeAnswer(doc->SendCommand(text));
        const std::shared_ptr<cad::Document> drawing = cad::beginSendCommand(doc, text);
        c.longCalls->sendCommand(drawing, text, c.answerLater());
        return {};
    });
    t.add(Doc::Activate, [](CallContext& c) -> QVariantList {
        c.self<IAcadDocument>()->Activate();
        return {};
    });
    t.add(Doc::Preview, [](CallContext& c) -> QVariantList {
        return {c.self<IAcadDocument>()->Preview(c.arg(0).toString(), c.arg(1).toString(), c.arg(2).toString(),
                                                 c.arg(3).toDouble(), c.arg(4).toInt(), c.arg(5).toInt(),
                                                 c.arg(6).toString())};
    });
    t.add(Doc::Layouts, [](CallContext& c) -> QVariantList {
        const std::shared_ptr<cad::Document> drawing = cad::documentOf(c.self<IAcadDocument>());
        return {drawing ? cad::layoutNames(*drawing) : QStringList()};
    });
}

} // namespace cadhost
