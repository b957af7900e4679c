/*
 * Turns each plot operation into one blocking call on the object's own path and unpacks the first
 * value of the answer where there is one. Calls pass through the link, which sends held writes
 * first and raises HostError on failure. An answer of the wrong signature raises there too, before
 * at(0) is reached.
 */
#include "plotproxies.h"

namespace hostdbus {

namespace PCs = cadproto::PlotConfigurations;
namespace PC = cadproto::PlotConfiguration;
using host::Variant;

qint32 PlotConfigurationsProxy::Count()
{
    return call(PCs::Count).at(0).toInt();
}

// The host answers with an object path; proxyAs() raises HostError when that path names another
// kind of object.
std::shared_ptr<host::IAcadPlotConfiguration> PlotConfigurationsProxy::Item(const Variant& index)
{
    return proxyAs<host::IAcadPlotConfiguration>(m_link, call(PCs::Item, {encode(index)}).at(0));
}

std::shared_ptr<host::IAcadPlotConfiguration> PlotConfigurationsProxy::Add(const QString& name,
                                                                           const Variant& modelType)
{
    return proxyAs<host::IAcadPlotConfiguration>(m_link, call(PCs::Add, {name, encode(modelType)}).at(0));
}

void PlotConfigurationProxy::RefreshPlotDeviceInfo()
{
    call(PC::RefreshPlotDeviceInfo);
}

Variant PlotConfigurationProxy::GetPlotStyleTableNames()
{
    return decode(call(PC::GetPlotStyleTableNames).at(0));
}

Variant PlotConfigurationProxy::GetPlotDeviceNames()
{
    return decode(call(PC::GetPlotDeviceNames).at(0));
}

Variant PlotConfigurationProxy::GetCanonicalMediaNames()
{
    return decode(call(PC::GetCanonicalMediaNames).at(0));
}

QString PlotConfigurationProxy::ConfigName()
{
    return call(PC::ConfigName).at(0).toString();
}

// The setters are sent at once, not held through Link::write, so a refusal raises at the setter
// that caused it.
void PlotConfigurationProxy::setConfigName(const QString& name)
{
    call(PC::SetConfigName, {name});
}

void PlotConfigurationProxy::setCanonicalMediaName(const QString& name)
{
    call(PC::SetCanonicalMediaName, {name});
}

void PlotConfigurationProxy::setStyleSheet(const QString& name)
{
    call(PC::SetStyleSheet, {name});
}

void PlotConfigurationProxy::setPlotType(qint32 type)
{
    call(PC::SetPlotType, {type});
}

void PlotConfigurationProxy::setCenterPlot(bool centre)
{
    call(PC::SetCenterPlot, {centre});
}

void PlotConfigurationProxy::setUseStandardScale(bool standard)
{
    call(PC::SetUseStandardScale, {standard});
}

// Both numbers travel in one message, so the host never has one without the other.
void PlotConfigurationProxy::SetCustomScale(double numerator, double denominator)
{
    call(PC::SetCustomScale, {numerator, denominator});
}

// Goes round call() for a wait without a deadline: with the default settings a plot of 60 seconds
// outlasts the 5000 ms timeout, provided Control.Status keeps answering.
Variant PlotProxy::PlotToDevice(const Variant& configName)
{
    return decode(m_link->callLong(path(), cadproto::Plot::PlotToDevice, {encode(configName)}).at(0));
}

QString PlotProxy::LastOutcome()
{
    return call(cadproto::Plot::LastOutcome).at(0).toString();
}

} // namespace hostdbus
