#pragma once

// Tables that the command line prints: TSV as spreadsheet programs read it,
// or JSON.

#include <QList>
#include <QStringList>
#include <QTextStream>

namespace cli {

class Session;

struct Table
{
    QStringList header;
    QList<QStringList> rows;
};

// The listed drawings in the drawing list's order: No., file name, Lim W,
// Lim H, at A3, at A4, SHEET, PAGE, one column per definition, the folder;
// after the session's limits check, "limits" (ok, outside, empty, unknown)
// and "extents" (xmin,ymin,xmax,ymax of what is drawn).
Table drawingTable(Session& session);

// A field quoted when it holds a TAB, a double quote, CR or LF, with its
// quotes doubled, so that the line reads back.
QString tsvField(const QString& text);
void writeTsv(QTextStream& out, const Table& table);
// {"columns": [...], "rows": [[...], ...]}
void writeJson(QTextStream& out, const Table& table);
// Reads TSV text as written above or by a spreadsheet program: TAB between
// fields, CR LF, LF or CR between records, a field in double quotes may hold
// TABs, line breaks and doubled quotes. An empty last line is no record.
// A quote never closed takes the rest of the text into its field; the line
// where it opened goes to *unclosedQuoteLine (0 when all quotes close).
QList<QStringList> parseTsv(const QString& text, int* unclosedQuoteLine = nullptr);

} // namespace cli
