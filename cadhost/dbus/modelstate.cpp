/*
 * Builds a JSON snapshot of a host model without changing it. modelState walks the drawings and
 * the recorded zooms, commands and plots, while one helper per nested level returns its part by
 * value. Lists keep the model's order, and an empty one becomes an empty array instead of a
 * missing key.
 */
#include "modelstate.h"

#include <QJsonArray>

namespace cadhost {
namespace {

// Takes a reference to exactly two doubles, so an array of another length does not compile. The
// values 1.5 and 2 become [1.5, 2].
QJsonArray point(const double (&p)[2])
{
    return QJsonArray{p[0], p[1]};
}

QJsonObject entityState(const cad::Entity& e)
{
    QJsonObject o{{QStringLiteral("handle"), e.handle}, {QStringLiteral("objectName"), e.objectName}};
    // Other entities end here with two keys. The block and attribute keys are then absent, not
    // empty, so a reader has to test for them.
    if (!e.isInsert())
        return o;
    o.insert(QStringLiteral("blockName"), e.blockName);
    o.insert(QStringLiteral("hasAttributes"), e.hasAttributes);
    o.insert(QStringLiteral("attributesLowerBound"), e.attributesLowerBound);
    // The JSON array starts at 0 whatever attributesLowerBound says; the bound is reported only as
    // a value beside it.
    QJsonArray attributes;
    for (const cad::Attribute& a : e.attributes)
        attributes.append(QJsonObject{{QStringLiteral("tag"), a.tag},
                                      {QStringLiteral("text"), a.text},
                                      {QStringLiteral("updates"), a.updates}});
    o.insert(QStringLiteral("attributes"), attributes);
    return o;
}

// Values are copied as they stand. Both parts of the scale are written even when useStandardScale
// is set, so a reader must look at that flag too.
QJsonObject configurationState(const cad::PlotConfiguration& p)
{
    return QJsonObject{
        {QStringLiteral("name"), p.name},
        {QStringLiteral("modelType"), p.modelType},
        {QStringLiteral("configName"), p.configName},
        {QStringLiteral("canonicalMediaName"), p.canonicalMediaName},
        {QStringLiteral("styleSheet"), p.styleSheet},
        {QStringLiteral("plotType"), p.plotType},
        {QStringLiteral("centerPlot"), p.centerPlot},
        {QStringLiteral("useStandardScale"), p.useStandardScale},
        {QStringLiteral("scaleNumerator"), p.scaleNumerator},
        {QStringLiteral("scaleDenominator"), p.scaleDenominator},
        {QStringLiteral("deviceRefreshes"), p.deviceRefreshes},
    };
}

QJsonObject documentState(const cad::Document& d)
{
    QJsonArray entities;
    for (const cad::Entity& e : d.modelSpace)
        entities.append(entityState(e));
    QJsonArray configurations;
    for (const cad::PlotConfiguration& p : d.plotConfigurations)
        configurations.append(configurationState(p));
    // IDs are cast because QJsonValue takes signed 64-bit integers but has no unsigned form. The
    // same holds for the documentId values below.
    return QJsonObject{
        {QStringLiteral("id"), qint64(d.id)},
        {QStringLiteral("name"), d.name},
        {QStringLiteral("prefix"), d.prefix},
        {QStringLiteral("path"), d.path},
        {QStringLiteral("limMin"), point(d.limMin)},
        {QStringLiteral("limMax"), point(d.limMax)},
        {QStringLiteral("regens"), d.regens},
        {QStringLiteral("entities"), entities},
        {QStringLiteral("plotConfigurations"), configurations},
    };
}

} // namespace

QJsonObject modelState(const cad::HostModel& model)
{
    QJsonArray documents;
    // The list holds pointers, and none of them may be null.
    for (const auto& d : model.documents)
        documents.append(documentState(*d));
    // Zooms, commands and plots name their drawing by ID, so their entries do not depend on its
    // position in documents.
    QJsonArray zooms;
    for (const cad::Zoom& z : model.zooms)
        zooms.append(QJsonObject{{QStringLiteral("documentId"), qint64(z.documentId)},
                                 {QStringLiteral("lowerLeft"), point(z.lowerLeft)},
                                 {QStringLiteral("upperRight"), point(z.upperRight)}});
    QJsonArray commands;
    for (const cad::Command& c : model.commands)
        commands.append(QJsonObject{{QStringLiteral("documentId"), qint64(c.documentId)},
                                    {QStringLiteral("text"), c.text}});
    // Has the same shape as commands but is a list of its own in the model, so the two are written
    // under separate keys.
    QJsonArray commandLog;
    for (const cad::Command& c : model.commandLog)
        commandLog.append(QJsonObject{{QStringLiteral("documentId"), qint64(c.documentId)},
                                      {QStringLiteral("text"), c.text}});
    QJsonArray plots;
    for (const cad::PlotRecord& p : model.plots)
        plots.append(QJsonObject{{QStringLiteral("documentId"), qint64(p.documentId)},
                                 {QStringLiteral("configName"), p.configName}});
    // QJsonObject sorts its keys itself, so the order of these lines does not affect the output.
    return QJsonObject{
        {QStringLiteral("activeIndex"), model.activeIndex},
        {QStringLiteral("documents"), documents},
        {QStringLiteral("zooms"), zooms},
        {QStringLiteral("commands"), commands},
        {QStringLiteral("commandLog"), commandLog},
        {QStringLiteral("plots"), plots},
    };
}

} // namespace cadhost
