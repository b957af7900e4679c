/*
 * Answers the printer questions from QPrinterInfo, turning Qt's empty default name into no value
 * and an unknown printer into PaperQueryError.
 */
#include "qtprinters.h"

#include <QPageSize>
#include <QPrinterInfo>

QStringList QtPrinters::printerNames()
{
    return QPrinterInfo::availablePrinterNames();
}

std::optional<QString> QtPrinters::defaultPrinter()
{
    const QString name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

QStringList QtPrinters::paperNames(const QString& printer)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    // Tells a printer Qt does not know from a known one without page sizes, which gives an empty
    // list.
    if (info.isNull())
        throw PaperQueryError(QStringLiteral("プリンター %1 に問い合わせできません").arg(printer));
    QStringList names;
    for (const QPageSize& size : info.supportedPageSizes())
        names << size.name();
    return names;
}
