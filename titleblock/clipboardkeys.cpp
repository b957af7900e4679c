#include "clipboardkeys.h"

#include "model/gridmodel.h"

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

void clearBlock(GridModel& grid, const GridRect& block, int lastCol)
{
    for (int r = block.top; r <= block.bottom; ++r)
        for (int c = block.left; c <= qMin(block.right, lastCol); ++c)
            grid.setCell(c, r, QString());
}

bool isSingleCell(const GridRect& s)
{
    return s.left == s.right && s.top == s.bottom;
}

} // namespace

QString blockText(const GridModel& grid, const GridRect& block)
{
    QString text;
    for (int r = block.top; r <= block.bottom; ++r) {
        for (int c = block.left; c <= block.right; ++c) {
            if (c > block.left)
                text += QLatin1Char('\t');
            text += grid.cell(c, r);
        }
        text += kLineEnd;
    }
    return text;
}

QList<QStringList> splitBlockText(const QString& text)
{
    QList<QStringList> rows;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype end = text.indexOf(kLineEnd, from);
        const qsizetype stop = end < 0 ? text.size() : end;
        // A row without a TAB is one cell; a TAB at its end gives an empty last cell.
        rows << text.mid(from, stop - from).split(QLatin1Char('\t'));
        if (end < 0)
            break;
        from = end + kLineEnd.size();
    }
    return rows;
}

void pasteBlock(GridModel& grid, const GridRect& sel, const QList<QStringList>& rows, int lastCol)
{
    const int n = int(rows.size());
    const int lastRow = grid.rows() - 1;
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < rows[i].size(); ++k) {
            const int col = sel.left + k;
            if (col > lastCol)
                break;
            const QString& text = rows[i][k];
            for (int r = sel.top + i; r <= lastRow; r += n) {
                // The first copy is always written; further ones start within the selection.
                if (r != sel.top + i && r > sel.bottom)
                    break;
                grid.setCell(col, r, text);
            }
        }
    }
}

void GridClipboardKeys(GridModel& grid, const GridRect& sel, int& key, Qt::KeyboardModifiers shift,
                       IClipboard& clipboard, int lastCol)
{
    if (lastCol < 0)
        lastCol = grid.cols() - 1;
    if (key == Qt::Key_Delete) {
        if (!isSingleCell(sel)) {
            key = 0;
            clearBlock(grid, sel, lastCol);
        }
        return;
    }
    if (!(shift & Qt::ControlModifier))
        return;
    if (key == Qt::Key_C || key == Qt::Key_X) {
        const bool cut = key == Qt::Key_X;
        key = 0;
        clipboard.setText(blockText(grid, sel));
        if (cut)
            clearBlock(grid, sel, lastCol);
    } else if (key == Qt::Key_V) {
        key = 0;
        if (const std::optional<QString> text = clipboard.text())
            pasteBlock(grid, sel, splitBlockText(*text), lastCol);
    }
}
