#include "clipboardkeys.h"

#include "model/gridmodel.h"

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// A selection of the whole grid also covers the fixed and the hidden
// columns; the user writes neither.
bool writable(const GridModel& grid, int col, int lastCol)
{
    return col <= lastCol && grid.isUserWritableCol(col);
}

void clearBlock(GridModel& grid, const GridRect& block, int lastCol)
{
    for (int r = block.top; r <= block.bottom; ++r)
        for (int c = block.left; c <= block.right; ++c)
            if (writable(grid, c, lastCol))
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
    // Other programs end lines with LF (Linux editors, terminals) or CR
    // (old Mac text), not only CR LF: each is a row break.
    QList<QStringList> rows;
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype end = from;
        while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        // A row without a TAB is one cell; a TAB at its end gives an empty last cell.
        rows << text.mid(from, end - from).split(QLatin1Char('\t'));
        if (end < text.size() && text.at(end) == u'\r' && end + 1 < text.size() && text.at(end + 1) == u'\n')
            ++end;
        from = end + 1;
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
            if (!writable(grid, col, lastCol))
                continue;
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
