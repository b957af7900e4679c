/*
 * Registers the handlers for the application, the documents collection and a single document, plus
 * the interface query. Most forward to the automation object at the call's path and answer within
 * the call. Those that may take long (extents, previews, layouts, commands) first fetch the
 * drawing in the service's thread, then hand the work to LongCalls with a LaterReply and return an
 * empty list that is not the answer. Without LongCalls the same work runs within the call. Objects
 * are answered as paths, which later calls resolve again.
 */
#include "interfaces.h"
#include "longcalls.h"
#include "pagetypes.h"
#include "routes.h"

#include "cadhost/model/commandhost.h"
#include "cadhost/model/inprocess.h"

#include <QSize>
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

// A name with an interface id is asked of the object itself; any other name is looked up in the
// fixed list for the kind of object the path names.
QVariantList queryInterface(CallContext& c)
{
    const QString name = c.arg(0).toString();
    if (const auto id = interfaceIdOf(name))
        return {c.object->queryInterface(*id) != nullptr};
    return {interfacesOf(c.where.kind).fixed.contains(name)};
}

// Turns a HostError into part of the answer, so one value that cannot be read does not fail the
// whole page. Other exceptions pass through. ok is set only after read has returned.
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
    // A negative count becomes 0 and gives an empty page, while a negative first is an error. A
    // first at or past the end also gives an empty page, still with the total.
    const qint32 count = qBound(0, c.arg(1).toInt(), kMaxDocumentPage);
    const QStringList variables = c.arg(2).toStringList();
    if (first < 0)
        throw HostError(QStringLiteral("インデックス %1 は範囲外です").arg(first));
    auto docs = c.self<IAcadDocuments>();
    const qint32 total = docs->Count();
    QList<cadproto::DocumentEntry> page;
    // EXTMIN and EXTMAX measure their drawings: on the worker, the page then
    // answered with them.
    struct Measure
    {
        // Where the measured value belongs: the index of the drawing in page and of the variable
        // within that entry.
        qsizetype entry;
        qsizetype variable;
        bool min;
    };
    QList<Measure> measures;
    QList<std::shared_ptr<cad::Document>> measured;
    const bool apart = c.longCalls && c.model().plotter;
    // Compares j - first rather than computing first + count, which could overflow for a large
    // first. With 10 drawings, first 8 and count 5, it visits 8 and 9.
    for (qint32 j = first; j < total && j - first < count; ++j) {
        // Outside outcome: a HostError from Item or pathOf fails the whole call, unlike one from a
        // variable or the model space.
        auto doc = docs->Item(Variant(j));
        cadproto::DocumentEntry e;
        e.path = QDBusObjectPath(c.objects.pathOf(doc));
        for (const QString& name : variables) {
            if (apart && cad::measuresDrawing(name)) {
                e.variables.append(outcome([&] {
                    // Comes before measures.append: if beginDrawingCall raises, neither list
                    // grows, so measured[i] and measures[i] stay a pair and the error remains as
                    // the variable's outcome.
                    measured.append(cad::beginDrawingCall(doc, name));
                    // Both sizes are read before the matching append, so they are the indexes the
                    // new items will get: the second variable of the page's third drawing is {2,
                    // 1}. The empty value returned next only holds that place until the worker
                    // fills it.
                    measures.append({page.size(), e.variables.size(), name.compare(u"EXTMIN", Qt::CaseInsensitive) == 0});
                    return QVariant();
                }));
                continue;
            }
            // Unwrapped with variant() because outcome wraps the value in a QDBusVariant itself;
            // otherwise the client would get a variant inside a variant.
            e.variables.append(outcome([&] { return plain(doc->GetVariable(name)).variant(); }));
        }
        e.modelSpace = outcome([&] {
            // Called only so that a drawing that refuses raises its error here; the path is built
            // from the entry's own.
            doc->ModelSpace();
            return objectPath(e.path.path() + QStringLiteral("/ModelSpace"));
        });
        page.append(std::move(e));
    }
    if (measures.isEmpty())
        return {total, QVariant::fromValue(page)};
    // The page is copied into the work, which is mutable because it fills in that copy. A drawing
    // asked for both extents is in measured twice, once for each measure.
    c.longCalls->onWorker(
        measured, QStringLiteral("measuring %1 drawings").arg(measured.size()),
        [total, page, measures](const QList<std::shared_ptr<const cad::Document>>& drawings,
                                cad::PlotBackend& plotter) mutable -> QVariantList {
            for (qsizetype i = 0; i < measures.size(); ++i)
                page[measures[i].entry].variables[measures[i].variable] = outcome([&] {
                    return plain(cad::measuredExtent(plotter, *drawings[i], measures[i].min)).variant();
                });
            return {total, QVariant::fromValue(page)};
        },
        c.answerLater());
    return {};
}

// The answer for commands that ran within the call: one entry per command, then the outcome's
// waiting value.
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
        // pathOf also remembers the document, so the path can still be resolved after the drawing
        // is closed.
        return {objectPath(c.objects.pathOf(c.self<IAcadApplication>()->ActiveDocument()))};
    });
    t.add(App::SetActiveDocument, [](CallContext& c) -> QVariantList {
        const QString path = qvariant_cast<QDBusObjectPath>(c.arg(0)).path();
        const auto where = cadproto::parseObjectPath(path);
        const host::ObjectRef object = where ? c.objects.resolve(*where) : nullptr;
        // A path that does not parse, names nothing or names something other than a document
        // arrives here as null; setActiveDocument decides what that means.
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
        const QString name = c.arg(0).toString();
        const auto face = c.self<IAcadDocument>();
        // EXTMIN and EXTMAX measure the drawing: on the worker.
        if (!c.longCalls || !c.model().plotter || !cad::measuresDrawing(name))
            return {plainVariant(face->GetVariable(name))};
        // Done before answerLater, so a HostError raised here leaves the handler as an ordinary
        // failure with answeredLater still false. Keep this order in the other handlers that
        // answer later.
        const std::shared_ptr<cad::Document> doc = cad::beginDrawingCall(face, name);
        // measuresDrawing has already let the name through, so anything but EXTMIN is taken as
        // EXTMAX. Case is ignored.
        const bool min = name.compare(u"EXTMIN", Qt::CaseInsensitive) == 0;
        c.longCalls->onWorker(doc, QStringLiteral("measuring %1").arg(doc->name),
                              [min](const cad::Document& drawing, cad::PlotBackend& plotter) -> QVariantList {
                                  return {plainVariant(cad::measuredExtent(plotter, drawing, min))};
                              },
                              c.answerLater());
        return {};
    });
    t.add(Doc::ModelSpace, [](CallContext& c) -> QVariantList {
        // The returned object is not needed; the call lets a drawing that refuses raise its error
        // instead of handing out a path. PlotConfigurations and Plot below do the same.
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
        // Only begins the call; the text itself is run by LongCalls, in turn with the drawing's
        // earlier texts.
        const std::shared_ptr<cad::Document> drawing = cad::beginSendCommand(doc, text);
        c.longCalls->sendCommand(drawing, text, c.answerLater());
        return {};
    });
    t.add(Doc::Activate, [](CallContext& c) -> QVariantList {
        c.self<IAcadDocument>()->Activate();
        return {};
    });
    t.add(Doc::Preview, [](CallContext& c) -> QVariantList {
        const auto face = c.self<IAcadDocument>();
        const QSize size(c.arg(4).toInt(), c.arg(5).toInt());
        if (!c.longCalls || !c.model().plotter)
            return {face->Preview(c.arg(0).toString(), c.arg(1).toString(), c.arg(2).toString(), c.arg(3).toDouble(),
                                  size.width(), size.height(), c.arg(6).toString())};
        // Rendered on the worker, as a plot is.
        const std::shared_ptr<cad::Document> doc = cad::beginDrawingCall(face);
        // The arguments are read here and captured by value: the work runs after this handler has
        // returned, when c must no longer be used.
        const cadcmd::PageSetup setup =
            cad::previewSetup(c.arg(0).toString(), c.arg(1).toString(), c.arg(2).toString(), c.arg(3).toDouble());
        const QString layout = c.arg(6).toString();
        c.longCalls->onWorker(doc, QStringLiteral("previewing %1").arg(doc->name),
                              [setup, size, layout](const cad::Document& drawing, cad::PlotBackend& plotter) -> QVariantList {
                                  return {cad::drawPreview(plotter, drawing, setup, size, layout)};
                              },
                              c.answerLater());
        return {};
    });
    t.add(Doc::Layouts, [](CallContext& c) -> QVariantList {
        const std::shared_ptr<cad::Document> drawing = cad::documentOf(c.self<IAcadDocument>());
        // A document with no drawing behind it has no layouts, which is an empty list and not an
        // error.
        if (!drawing)
            return {QStringList()};
        // Built geometry answers at once; building it is the worker's.
        if (!c.longCalls || !drawing->geometrySource || drawing->geometrySource->isBuilt())
            return {cad::layoutNames(*drawing)};
        c.longCalls->onWorker(drawing, QStringLiteral("reading %1").arg(drawing->name),
                              [](const cad::Document& copy, cad::PlotBackend&) -> QVariantList {
                                  return {cad::layoutNames(copy)};
                              },
                              c.answerLater());
        return {};
    });
}

} // namespace cadhost
