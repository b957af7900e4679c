#pragma once

// The printers the system knows, behind a small interface: names in the
// system's order, the default printer, and the paper names of one printer.

#include "host/hosterror.h"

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
