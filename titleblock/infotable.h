#pragma once

// The information grid as a table for files: No., file name, one column per
// definition, the folder; and such a table put back into the grid.

#include <QList>
#include <QString>
#include <QStringList>

class GridModel;

inline constexpr char kFolderHeader[] = "folder";

// A header line, then one line per data row, in the grid's order.
QList<QStringList> infoGridTable(const GridModel& infoGrid);

struct InfoImport
{
    QString error;              // the table cannot be used at all
    int rowsMatched = 0;
    int cellsChanged = 0;       // cells whose text the table changed
    QStringList unknownColumns; // header names that name no column
    QStringList unmatchedRows;  // "name (folder)" of records without a listed drawing
};

// Puts a table's values (header line first) into the grid rows with the same
// file name and folder; records without a folder column take defaultFolder.
// Columns are found by their header: the file name's caption, "folder", the
// definitions' captions (a caption used twice names its columns in order);
// "No." is ignored. Fields missing at the end of a record leave their cells
// as they are.
InfoImport importInfoTable(GridModel& infoGrid, const QList<QStringList>& records, const QString& defaultFolder);
