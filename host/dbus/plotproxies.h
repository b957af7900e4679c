/*
 * Client-side objects for plotting, each made of a shared link and the path of its counterpart in
 * the host. The collection works out its path from the document id, and its Item and Add turn the
 * path the host answers into a configuration object. No plot settings are kept here, so a getter
 * shows what the host holds at that moment. The objects share ownership of the link and must stay
 * on its thread.
 */
#pragma once

#include "proxies.h"

namespace hostdbus {

// Plotting is rare and each call matters: everything goes to the host.
class PlotConfigurationsProxy final : public host::IAcadPlotConfigurations, public Proxy
{
public:
    PlotConfigurationsProxy(std::shared_ptr<Link> link, quint64 document)
        : Proxy(std::move(link)), m_document(document) {}
    QString path() const override
    {
        return cadproto::documentPath(m_document) + QStringLiteral("/PlotConfigurations");
    }
    // Asked of the host each time, as no fetched page holds the answer for plot objects.
    host::ObjectRef queryInterface(host::InterfaceId id) override { return remoteQuery(id); }
    qint32 Count() override;
    std::shared_ptr<host::IAcadPlotConfiguration> Item(const host::Variant& index) override;
    std::shared_ptr<host::IAcadPlotConfiguration> Add(const QString& name, const host::Variant& modelType) override;

private:
    quint64 m_document;
};

// Addressed by the full path it was given, so it needs neither the collection object nor the
// document id to make its calls.
class PlotConfigurationProxy final : public host::IAcadPlotConfiguration, public Proxy
{
public:
    PlotConfigurationProxy(std::shared_ptr<Link> link, QString path) : Proxy(std::move(link)), m_path(std::move(path)) {}
    QString path() const override { return m_path; }
    host::ObjectRef queryInterface(host::InterfaceId id) override { return remoteQuery(id); }
    void RefreshPlotDeviceInfo() override;
    host::Variant GetPlotStyleTableNames() override;
    host::Variant GetPlotDeviceNames() override;
    host::Variant GetCanonicalMediaNames() override;
    QString ConfigName() override;
    void setConfigName(const QString& name) override;
    void setCanonicalMediaName(const QString& name) override;
    void setStyleSheet(const QString& name) override;
    void setPlotType(qint32 type) override;
    void setCenterPlot(bool centre) override;
    void setUseStandardScale(bool standard) override;
    void SetCustomScale(double numerator, double denominator) override;

private:
    // Set at construction and changed by no member: the object keeps addressing the same path for
    // life.
    QString m_path;
};

// The outcome text stays in the host: LastOutcome() is a call of its own and can also be made
// after PlotToDevice() has raised.
class PlotProxy final : public host::IAcadPlot, public Proxy
{
public:
    PlotProxy(std::shared_ptr<Link> link, QString path) : Proxy(std::move(link)), m_path(std::move(path)) {}
    QString path() const override { return m_path; }
    host::ObjectRef queryInterface(host::InterfaceId id) override { return remoteQuery(id); }
    host::Variant PlotToDevice(const host::Variant& configName) override;
    QString LastOutcome() override;

private:
    QString m_path;
};

} // namespace hostdbus
