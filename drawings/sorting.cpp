/*
 * Sorts grid rows by a key built from one or two columns, and finds the column that belongs to a
 * block and tag. Keys are joined as text before any comparison, so in a numeric sort "1" and "2"
 * count as 12.
 */
#include "sorting.h"

#include "config/attdefs.h"
#include "gridnumbers.h"
#include "gridmodel.h"

namespace {

QString rowKey(const GridModel& grid, int row, int firstKey, int secondKey)
{
    QString key;
    if (firstKey >= 0)
        key = grid.cell(firstKey, row);
    if (secondKey >= 0)
        key += grid.cell(secondKey, row);
    return key;
}

qint32 numericKey(const QString& key)
{
    qint32 v = 0;
    return parseGridInt(key, &v) ? v : 0;
}

bool greater(const QString& a, const QString& b, bool numeric)
{
    if (numeric)
        return numericKey(a) > numericKey(b);
    return QString::compare(a, b, Qt::CaseSensitive) > 0;
}

} // namespace

void SortGridRows(GridModel& grid, int firstKey, int secondKey, bool numeric)
{
    // An exchange sort that compares the current holder of position i with
    // every row below it; equal keys are never exchanged.
    const int rows = grid.rows();
    for (int i = 1; i <= rows - 2; ++i) {
        QString keyI = rowKey(grid, i, firstKey, secondKey);
        for (int j = i + 1; j <= rows - 1; ++j) {
            QString keyJ = rowKey(grid, j, firstKey, secondKey);
            if (greater(keyI, keyJ, numeric)) {
                grid.swapRows(i, j);
                // Row i now holds the former row j, so its key must follow or later comparisons
                // would use the wrong row. Keys 3, 1, 2 become 1, 3, 2 and then 1, 2, 3.
                keyI = std::move(keyJ);
            }
        }
    }
}

int definitionColumn(const QString& block, const QString& tag)
{
    // Entries 0 and 1 are skipped because acquisition writes them to the drawing list instead.
    for (int i = 2; i < AttDefs.size(); ++i)
        if (AttDefs[i].BlkName == block && AttDefs[i].TagName == tag)
            return i;
    return -1;
}
