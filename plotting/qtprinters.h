#pragma once

#include "printers.h"

// The printers CUPS knows, through Qt's printer information: names in the
// order Qt lists them, paper names as Qt reports them for the device.
class QtPrinters : public IPrinters
{
public:
    QStringList printerNames() override;
    std::optional<QString> defaultPrinter() override;
    QStringList paperNames(const QString& printer) override;
};
