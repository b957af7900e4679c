/*
 * Turns the grid into rows of text and merges such rows back into it. Both directions take the
 * value columns from the same list of captions, so a table made here can be read back while the
 * captions stay the same. The import maps header fields to grid columns, then matches records to
 * rows and compares duplicates, and only then writes. Each error return comes before the first
 * write, so an error leaves the grid as it was.
 */
#include "infotable.h"

#include <QHash>

#include "config/attdefs.h"
#include "drawings/folderpath.h"
#include "model/gridmodel.h"

namespace {

// The grid column of each definition, by caption.
QList<QPair<QString, int>> definitionColumns()
{
    QList<QPair<QString, int>> columns;
    // The index of a definition is also its grid column. Columns 0 and 1 hold the number and the
    // file name, so the values start at 2.
    for (int d = 2; d < AttDefs.size(); ++d)
        columns << qMakePair(AttDefs[d].TxtStr, d);
    return columns;
}

} // namespace

QList<QStringList> infoGridTable(const GridModel& grid)
{
    const int folderCol = grid.cols() - 1;
    const auto defs = definitionColumns();
    QStringList header{grid.cell(0, 0), grid.cell(1, 0)};
    for (const auto& [caption, col] : defs)
        header << caption;
    header << QLatin1String(kFolderHeader);
    QList<QStringList> table{header};
    for (int r = 1; r < grid.rows(); ++r) {
        // Rows without a file name are left out, so the table can have fewer lines than the grid.
        if (grid.cell(1, r).isEmpty())
            continue;
        QStringList line{grid.cell(0, r), grid.cell(1, r)};
        for (const auto& def : defs)
            line << grid.cell(def.second, r);
        line << grid.cell(folderCol, r);
        table << line;
    }
    return table;
}

InfoImport importInfoTable(GridModel& grid, const QList<QStringList>& records, const QString& defaultFolder)
{
    InfoImport result;
    if (records.isEmpty()) {
        result.error = QStringLiteral("ファイルが空です");
        return result;
    }
    const QStringList& header = records.first();
    int nameField = -1, folderField = -1;
    QList<QPair<int, int>> valueFields; // field, grid column
    auto defs = definitionColumns();
    for (int f = 0; f < header.size(); ++f) {
        const QString& name = header[f];
        // Only the first field with this caption is taken. A second one goes on to the definitions
        // and, if none has that caption, is reported as unknown.
        if (name == grid.cell(1, 0) && nameField < 0) {
            nameField = f;
        } else if (name == QLatin1String(kFolderHeader) && folderField < 0) {
            folderField = f;
        } else if (name == grid.cell(0, 0)) {
            continue;
        } else {
            const auto it = std::find_if(defs.begin(), defs.end(), [&](const auto& d) { return d.first == name; });
            if (it == defs.end()) {
                result.unknownColumns << name;
                continue;
            }
            valueFields << qMakePair(f, it->second);
            // With definitions captioned "A" in columns 3 and 5, the first "A" field fills 3, the
            // second 5, and a third is unknown. The column is read before the erase, which
            // invalidates the iterator.
            defs.erase(it); // the next column of the same caption, if any, takes the next field
        }
    }
    if (nameField < 0) {
        result.error = QStringLiteral("見出し行に列 '%1' がありません").arg(grid.cell(1, 0));
        return result;
    }

    // First every record is matched and checked, so that a table in
    // conflict with itself changes nothing.
    const int folderCol = grid.cols() - 1;
    QHash<int, int> recordOfRow; // grid row -> the first record naming it
    QList<QPair<int, int>> matches; // record, grid row
    for (int i = 1; i < records.size(); ++i) {
        const QStringList& record = records[i];
        // Joined without a separator, so a record made only of empty fields counts as blank too.
        if (record.join(QString()).isEmpty())
            continue; // a blank line
        // value() gives an empty string when the record is too short to have the field.
        const QString name = record.value(nameField);
        const QString folder = folderField >= 0 ? record.value(folderField) : defaultFolder;
        int row = -1;
        for (int r = 1; r < grid.rows() && row < 0; ++r)
            if (grid.cell(1, r) == name && sameFolder(folder, grid.cell(folderCol, r)))
                row = r;
        if (row < 0) {
            result.unmatchedRows << QStringLiteral("%1 (%2)").arg(name, folder);
            continue;
        }
        if (const auto first = recordOfRow.constFind(row); first != recordOfRow.cend()) {
            const QStringList& earlier = records[*first];
            for (const auto& [field, col] : valueFields) {
                if (field < record.size() && field < earlier.size() && record[field] != earlier[field]) {
                    // The positions count the header line as 1: records[1] is reported as 2.
                    result.error = QStringLiteral("%1 件目と %2 件目で %3 の列 '%4' の値が違います "
                                                  "('%5', '%6')。何も変更していません")
                                       .arg(*first + 1)
                                       .arg(i + 1)
                                       .arg(name, header[field], earlier[field], record[field]);
                    result.unmatchedRows.clear();
                    return result;
                }
            }
            continue; // the same values again
        }
        recordOfRow.insert(row, i);
        matches.append({i, row});
    }
    for (const auto& [i, row] : matches) {
        const QStringList& record = records[i];
        ++result.rowsMatched;
        for (const auto& [field, col] : valueFields) {
            if (field >= record.size())
                continue;
            // Equal texts are not set again, so cellsChanged counts real changes only.
            if (grid.cell(col, row) != record[field]) {
                grid.setCell(col, row, record[field]);
                ++result.cellsChanged;
            }
        }
    }
    return result;
}
