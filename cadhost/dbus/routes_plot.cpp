/*
 * Registers the handlers for a drawing's plot configurations and for plotting itself.
 * Configurations are handed out as paths built from their index, and later calls on such a path
 * reach the object through c.self. Property setters share one wrapper that returns an empty
 * answer. PlotToDevice is the exception to answering at once: when the context has a longCalls
 * object, the plot is begun here and its answer is left to that object.
 */
#include "longcalls.h"
#include "routes.h"

#include "cadhost/model/inprocess.h"

namespace cadhost {

using host::IAcadPlot;
using host::IAcadPlotConfiguration;
using host::IAcadPlotConfigurations;
namespace PCs = cadproto::PlotConfigurations;
namespace PC = cadproto::PlotConfiguration;

namespace {

// The index is part of the path, so a path stands for a position in the collection rather than for
// a particular configuration.
QVariant configurationPath(const CallContext& c, qint32 index)
{
    return objectPath(cadproto::documentPath(c.where.document) + QStringLiteral("/PlotConfigurations/%1").arg(index));
}

// Makes a handler from a function taking the configuration and the first argument. The function is
// copied into the handler, so a temporary lambda may be passed.
template <class Set>
Handler setter(Set set)
{
    return [set](CallContext& c) -> QVariantList {
        set(*c.self<IAcadPlotConfiguration>(), c.arg(0));
        return {};
    };
}

} // namespace

void addPlotRoutes(RouteTable& t)
{
    t.add(PCs::Count, [](CallContext& c) -> QVariantList { return {c.self<IAcadPlotConfigurations>()->Count()}; });
    t.add(PCs::Item, [](CallContext& c) -> QVariantList {
        const host::Variant index = c.variantArg(0);
        // Called for its failure on a bad index; the path is built from the index alone.
        c.self<IAcadPlotConfigurations>()->Item(index);
        return {configurationPath(c, index.toInt())};
    });
    t.add(PCs::Add, [](CallContext& c) -> QVariantList {
        auto configs = c.self<IAcadPlotConfigurations>();
        configs->Add(c.arg(0).toString(), c.variantArg(1));
        // Relies on Add putting the new configuration last: with three configurations after the
        // call, the path ends in 2.
        return {configurationPath(c, configs->Count() - 1)};
    });

    t.add(PC::RefreshPlotDeviceInfo, [](CallContext& c) -> QVariantList {
        c.self<IAcadPlotConfiguration>()->RefreshPlotDeviceInfo();
        return {};
    });
    t.add(PC::GetPlotStyleTableNames, [](CallContext& c) -> QVariantList {
        return {plainVariant(c.self<IAcadPlotConfiguration>()->GetPlotStyleTableNames())};
    });
    t.add(PC::GetPlotDeviceNames, [](CallContext& c) -> QVariantList {
        return {plainVariant(c.self<IAcadPlotConfiguration>()->GetPlotDeviceNames())};
    });
    t.add(PC::GetCanonicalMediaNames, [](CallContext& c) -> QVariantList {
        return {plainVariant(c.self<IAcadPlotConfiguration>()->GetCanonicalMediaNames())};
    });
    t.add(PC::ConfigName, [](CallContext& c) -> QVariantList {
        return {c.self<IAcadPlotConfiguration>()->ConfigName()};
    });
    t.add(PC::SetConfigName, setter([](IAcadPlotConfiguration& p, const QVariant& v) { p.setConfigName(v.toString()); }));
    t.add(PC::SetCanonicalMediaName,
          setter([](IAcadPlotConfiguration& p, const QVariant& v) { p.setCanonicalMediaName(v.toString()); }));
    t.add(PC::SetStyleSheet, setter([](IAcadPlotConfiguration& p, const QVariant& v) { p.setStyleSheet(v.toString()); }));
    // QVariant conversions do not throw: a value that cannot be read as a number arrives as 0.
    t.add(PC::SetPlotType, setter([](IAcadPlotConfiguration& p, const QVariant& v) { p.setPlotType(v.toInt()); }));
    t.add(PC::SetCenterPlot, setter([](IAcadPlotConfiguration& p, const QVariant& v) { p.setCenterPlot(v.toBool()); }));
    t.add(PC::SetUseStandardScale,
          setter([](IAcadPlotConfiguration& p, const QVariant& v) { p.setUseStandardScale(v.toBool()); }));
    t.add(PC::SetCustomScale, [](CallContext& c) -> QVariantList {
        c.self<IAcadPlotConfiguration>()->SetCustomScale(c.arg(0).toDouble(), c.arg(1).toDouble());
        return {};
    });

    t.add(cadproto::Plot::PlotToDevice, [](CallContext& c) -> QVariantList {
        const auto plot = c.self<IAcadPlot>();
        const host::Variant configName = c.variantArg(0);
        // Without longCalls the plot runs to its end inside this handler, and its result is the
        // answer.
        if (!c.longCalls)
            return {plainVariant(plot->PlotToDevice(configName))};
        // Begun before answerLater() is called, so an exception thrown here still leaves the
        // handler as an ordinary failure. After that the answer belongs to longCalls, and the
        // empty list returned below carries no result.
        const std::shared_ptr<cad::Document> drawing = cad::beginPlotToDevice(plot, configName.toText());
        c.longCalls->plotToDevice(drawing, configName.toText(), c.answerLater());
        return {};
    });
    t.add(cadproto::Plot::LastOutcome,
          [](CallContext& c) -> QVariantList { return {c.self<IAcadPlot>()->LastOutcome()}; });
}

} // namespace cadhost
