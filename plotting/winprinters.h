#pragma once

#include "printers.h"

// The printers Windows knows for the user (local printers and printer
// connections, in the order the spooler lists them), the default printer,
// and a printer's paper names as its driver reports them.
class WinPrinters : public IPrinters
{
public:
    QStringList printerNames() override;
    std::optional<QString> defaultPrinter() override;
    QStringList paperNames(const QString& printer) override;
};

// The driver's DC_PAPERNAMES answer: count entries of 64 UTF-16 units each,
// a name ending at its first NUL or filling its entry.
QStringList paperNamesFromBuffer(const char16_t* entries, int count);
