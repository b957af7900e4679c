#pragma once

// One PDF for a set of plotted sheets: the pages of each sheet's PDF in the
// order given, each keeping its own paper size and orientation, with one
// outline (bookmark) entry per sheet. libqpdf does the merging.

#include <QList>
#include <QString>
#include <QStringList>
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
// be read as a PDF, a target the write guard refuses (a drawing, a link to
// one, one of openDrawings, ...) or a write that fails throws SetPdfError
// naming it and leaves outPath as it was. Returns the number of pages written.
int writeSetPdf(const QList<SetPdfSheet>& sheets, const QString& outPath, const QStringList& openDrawings = {});

// The number of pages of a PDF; SetPdfError when it cannot be read as one.
int pdfPageCount(const QString& path);

// Where a run that plotted only some of its sheets writes them: beside the
// set, named as partial ("set.pdf" → "set.partial.pdf"), so that a complete
// set written before stays as it was.
QString partialSetPdfFile(const QString& setPath);

// Where a plot run for a set writes the sheet of a drawing list row (1-based).
QString setPdfSheetFile(const QString& folder, int row);

// What a set run's lines say of each sheet plotted: its place among the
// pages of the set ("page 3 of set.pdf"), counted as the sheets come.
class SetPdfPlaces
{
public:
    SetPdfPlaces(QString folder, QString setName) : m_folder(std::move(folder)), m_setName(std::move(setName)) {}
    // where: the host's words, kept when the sheet is no PDF (the merge says so).
    QString placeOf(int row, const QString& where);

private:
    QString m_folder;
    QString m_setName;
    int m_next = 1;
};

// The sheets a plot run wrote for a set, in the run's order, failed ones
// left out, each titled from its row of the drawing list: its number, its
// file name and the value of the information grid's first definition
// column when there is one.
// folder: the one the run's sheets were written to.
QList<SetPdfSheet> plottedSheets(const RunReport& report, const GridModel& list, const GridModel& info,
                                 const QString& folder);
