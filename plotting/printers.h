#pragma once

// The printers the system knows, behind a small interface: names in the
// system's order, the default printer, and the paper names of one printer.

#include "host/hosterror.h"

#include <QMap>
#include <QStringList>
#include <optional>

class IPrinters
{
public:
    virtual ~IPrinters() = default;
    virtual QStringList printerNames() = 0;
    // The system's default printer, or nothing when it has none.
    virtual std::optional<QString> defaultPrinter() = 0;
    // The printer's paper names in its driver's order; PaperQueryError when
    // the printer cannot be asked.
    virtual QStringList paperNames(const QString& printer) = 0;
};

// A failed paper query ends the handler like a failing host call.
class PaperQueryError : public host::HostError
{
public:
    using host::HostError::HostError;
};

// The printer list is gathered at its first use in a run and reused from
// then on; a printer installed later is listed after a restart.
class OncePerRunPrinters : public IPrinters
{
public:
    explicit OncePerRunPrinters(IPrinters& system) : m_system(system) {}
    QStringList printerNames() override
    {
        if (!m_names)
            m_names = m_system.printerNames();
        return *m_names;
    }
    std::optional<QString> defaultPrinter() override { return m_system.defaultPrinter(); }
    QStringList paperNames(const QString& printer) override { return m_system.paperNames(printer); }

private:
    IPrinters& m_system;
    std::optional<QStringList> m_names;
};

// The host's plot devices as acquisition found them: all of them in the
// host's order, and the papers of those the system does not have (the
// host's PDF writer, say), kept so that a later printer pick needs no host
// call.
struct HostDevices
{
    QStringList names;
    QMap<QString, QStringList> papers;
};

// The system's printers in its order, then the host's devices it does not
// have (names compare exactly). With no default printer of its own (no
// CUPS) the host's first device is the default.
class WithHostDevices : public IPrinters
{
public:
    WithHostDevices(IPrinters& system, const HostDevices& host) : m_system(system), m_host(host) {}
    QStringList printerNames() override
    {
        QStringList names = m_system.printerNames();
        for (const QString& device : m_host.names)
            if (!names.contains(device))
                names.append(device);
        return names;
    }
    std::optional<QString> defaultPrinter() override
    {
        if (std::optional<QString> name = m_system.defaultPrinter())
            return name;
        if (m_host.names.isEmpty())
            return std::nullopt;
        return m_host.names.first();
    }
    QStringList paperNames(const QString& printer) override
    {
        const auto kept = m_host.papers.constFind(printer);
        return kept != m_host.papers.cend() ? *kept : m_system.paperNames(printer);
    }

private:
    IPrinters& m_system;
    const HostDevices& m_host;
};

// A system without printers.
class NoPrinters : public IPrinters
{
public:
    QStringList printerNames() override { return {}; }
    std::optional<QString> defaultPrinter() override { return std::nullopt; }
    QStringList paperNames(const QString&) override { return {}; }
};

// A paper name as the driver hands it over: at most 64 characters, up to the
// first NUL.
QString driverPaperName(const QString& name);
