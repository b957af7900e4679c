#pragma once

// One PDF for a set of plotted sheets: the pages of each sheet's PDF in the
// order given, each keeping its own paper size and orientation, with one
// outline (bookmark) entry per sheet. libqpdf does the merging.

#include <QList>
#include <QString>
#include <stdexcept>

class GridModel;
class RunReport;

struct SetPdfSheet
{
    QString pdfPath; // a PDF the host wrote for the sheet
    QString title;   // its outline entry
};

class SetPdfError : public std::runtime_error
{
public:
    explicit SetPdfError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Writes the set to outPath through the checked writer: a file that cannot
// be read as a PDF, or a write that fails, throws SetPdfError naming it and
// leaves outPath as it was. Returns the number of pages written.
int writeSetPdf(const QList<SetPdfSheet>& sheets, const QString& outPath);

// Where a plot run for a set writes the sheet of a drawing list row (1-based).
QString setPdfSheetFile(const QString& folder, int row);

// The sheets a plot run wrote for a set, in the run's order, failed ones
// left out, each titled from its row of the drawing list: its number, its
// file name and the value of the information grid's first definition
// column when there is one.
// folder: the one the run's sheets were written to.
QList<SetPdfSheet> plottedSheets(const RunReport& report, const GridModel& list, const GridModel& info,
                                 const QString& folder);
