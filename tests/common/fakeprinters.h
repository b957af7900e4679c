#pragma once

// Printers as a test says they are; counts how often the list was asked for.

#include "plotting/printers.h"

#include <QMap>

class FakePrinters : public IPrinters
{
public:
    QStringList names;
    std::optional<QString> defaultName;
    QMap<QString, QStringList> papers;
    QStringList failingPapers; // printers whose paper query fails
    int listQueries = 0;

    QStringList printerNames() override
    {
        ++listQueries;
        return names;
    }
    std::optional<QString> defaultPrinter() override { return defaultName; }
    QStringList paperNames(const QString& printer) override
    {
        if (failingPapers.contains(printer) || !papers.contains(printer))
            throw PaperQueryError(QStringLiteral("no papers for ") + printer);
        return papers.value(printer);
    }

    // Two printers, the second the default, with A3/A4 papers.
    static FakePrinters office()
    {
        FakePrinters p;
        p.names = {QStringLiteral("Laser"), QStringLiteral("Plotter")};
        p.defaultName = QStringLiteral("Plotter");
        p.papers[QStringLiteral("Laser")] = {QStringLiteral("Letter"), QStringLiteral("A4"), QStringLiteral("A3")};
        p.papers[QStringLiteral("Plotter")] = {QStringLiteral("ISO A1"), QStringLiteral("ISO A3"),
                                               QStringLiteral("ISO A4 (Rotated)"), QStringLiteral("ISO A4")};
        return p;
    }
};
