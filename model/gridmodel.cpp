/*
 * Stores a grid as a list of rows whose first entry is the caption row, and translates between
 * that numbering and the item rows that views use. Reads and writes of single cells go through
 * at(), which answers null outside the grid, so a bad position reads as empty and a write to it
 * does nothing. Setters store first and then signal through changed(), which picks the header or
 * the body signal. Changes of shape are wrapped twice: reshaping and reshaped on the outside, Qt's
 * begin and end calls inside.
 */
#include "gridmodel.h"

#include <QBrush>
#include <QColor>
#include <QGuiApplication>
#include <QPalette>

GridModel::GridModel(int cols, QObject* parent) : QAbstractTableModel(parent)
{
    // The caption row must exist before setCols, which sizes the rows present, and because
    // rowCount is rows() - 1, which may not fall below 0.
    m_rows.append(Row());
    setCols(cols);
}

void GridModel::setRows(int rows)
{
    rows = qMax(1, rows);
    const int now = this->rows();
    if (rows == now)
        return;
    Q_EMIT reshaping();
    if (rows > now) {
        // Item rows are one less than grid rows: growing from 3 to 5 inserts item rows 2 to 3, and
        // shrinking from 5 to 3 removes the same two.
        beginInsertRows({}, now - 1, rows - 2);
        while (m_rows.size() < rows)
            m_rows.append(Row(m_cols));
        endInsertRows();
    } else if (rows < now) {
        beginRemoveRows({}, rows - 1, now - 2);
        m_rows.resize(rows);
        endRemoveRows();
    }
    Q_EMIT reshaped();
}

void GridModel::setCols(int cols)
{
    // Columns cut off lose their texts and widths. Growing again gives empty cells and the default
    // width.
    cols = qMax(0, cols);
    if (cols == m_cols)
        return;
    Q_EMIT reshaping();
    if (cols > m_cols) {
        beginInsertColumns({}, m_cols, cols - 1);
        for (Row& row : m_rows)
            row.resize(cols);
        while (m_widths.size() < cols)
            m_widths.append(m_defaultColWidth);
        m_cols = cols;
        endInsertColumns();
    } else {
        beginRemoveColumns({}, cols, m_cols - 1);
        for (Row& row : m_rows)
            row.resize(cols);
        m_widths.resize(cols);
        m_cols = cols;
        endRemoveColumns();
    }
    Q_EMIT reshaped();
}

void GridModel::setFixedCols(int cols)
{
    m_fixedCols = cols;
    // The fixed count decides colours in data(), so the whole body is repainted. With the caption
    // row alone there is no item row to name.
    if (m_cols > 0 && rows() > 1)
        Q_EMIT dataChanged(index(0, 0), index(rows() - 2, m_cols - 1));
}

const GridModel::Cell* GridModel::at(int col, int row) const
{
    if (col < 0 || col >= m_cols || row < 0 || row >= rows())
        return nullptr;
    return &m_rows[row][col];
}

GridModel::Cell* GridModel::at(int col, int row)
{
    if (col < 0 || col >= m_cols || row < 0 || row >= rows())
        return nullptr;
    return &m_rows[row][col];
}

// Row 0 is shown by the horizontal header, which listens to another signal than the body. Grid row
// 3 is reported as item row 2.
void GridModel::changed(int col, int row)
{
    if (row == 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
    else
        Q_EMIT dataChanged(index(row - 1, col), index(row - 1, col));
}

QString GridModel::cell(int col, int row) const
{
    const Cell* c = at(col, row);
    return c ? c->text : QString();
}

// Leaves the acquired value alone, so a text that differs from it makes isEdited true, and setting
// the acquired text again makes it false.
void GridModel::setCell(int col, int row, const QString& text)
{
    if (Cell* c = at(col, row); c && c->text != text) {
        c->text = text;
        changed(col, row);
    }
}

bool GridModel::flag(int col, int row) const
{
    const Cell* c = at(col, row);
    return c && c->flag;
}

void GridModel::setFlag(int col, int row, bool on)
{
    if (Cell* c = at(col, row); c && c->flag != on) {
        c->flag = on;
        changed(col, row);
    }
}

// Both texts become equal, so the cell no longer counts as edited, and a warning about the former
// value goes with it.
void GridModel::setAcquired(int col, int row, const QString& text)
{
    if (Cell* c = at(col, row)) {
        c->acquired = text;
        c->text = text;
        c->warning.clear();
        changed(col, row);
    }
}

void GridModel::setWarning(int col, int row, const QString& text)
{
    if (Cell* c = at(col, row); c && c->warning != text) {
        c->warning = text;
        changed(col, row);
    }
}

QString GridModel::warning(int col, int row) const
{
    const Cell* c = at(col, row);
    return c ? c->warning : QString();
}

QString GridModel::acquired(int col, int row) const
{
    const Cell* c = at(col, row);
    return c ? c->acquired : QString();
}

bool GridModel::isEdited(int col, int row) const
{
    const Cell* c = at(col, row);
    return c && c->text != c->acquired;
}

int GridModel::colWidth(int col) const
{
    return col >= 0 && col < m_cols ? m_widths[col] : 0;
}

void GridModel::setColWidth(int col, int width)
{
    if (col < 0 || col >= m_cols || m_widths[col] == width)
        return;
    m_widths[col] = width;
    Q_EMIT colWidthChanged(col, width);
}

// Overwrites widths set one by one, those of hidden columns included: a column of width 0 becomes
// visible again unless the new width is 0 too. Hide columns after this call.
void GridModel::setDefaultColWidth(int width)
{
    m_defaultColWidth = width;
    for (int c = 0; c < m_cols; ++c)
        setColWidth(c, width);
}

void GridModel::setCellsEditable(bool on)
{
    m_editable = on;
}

void GridModel::swapRows(int a, int b)
{
    if (a == b || a < 1 || b < 1 || a >= rows() || b >= rows())
        return;
    // The whole row changes place, so acquired value, warning and flag travel with the text. Views
    // are told of changed data, not of moved rows, so their current cell stays at its position.
    m_rows.swapItemsAt(a, b);
    Q_EMIT dataChanged(index(a - 1, 0), index(a - 1, m_cols - 1));
    Q_EMIT dataChanged(index(b - 1, 0), index(b - 1, m_cols - 1));
}

void GridModel::moveRow(int from, int to)
{
    if (from == to || from < 1 || to < 1 || from >= rows() || to >= rows())
        return;
    m_rows.move(from, to);
    const int first = qMin(from, to), last = qMax(from, to);
    // Each row between the two ends shifts by one. Moving row 2 to 5 changes grid rows 2 to 5,
    // reported as item rows 1 to 4.
    Q_EMIT dataChanged(index(first - 1, 0), index(last - 1, m_cols - 1));
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows() - 1;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    // An invalid index has row -1, which would become the caption row here; its column -1 makes
    // at() refuse it.
    const Cell* c = at(index.column(), index.row() + 1);
    if (!c)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return c->text;
    case Qt::BackgroundRole:
        // The warning is tested before the fixed column, so a warned cell keeps its warning colour
        // there too.
        if (!c->warning.isEmpty())
            return QBrush(QColor(255, 228, 196));
        if (index.column() < m_fixedCols)
            return QGuiApplication::palette().button();
        return {};
    case Qt::ToolTipRole:
        return c->warning.isEmpty() ? QVariant() : QVariant(c->warning);
    case Qt::ForegroundRole:
        if (!c->warning.isEmpty())
            return QBrush(QColor(200, 0, 0));
        // Edited values stand out, so the user sees what a write-back sends.
        if (m_markEdits && index.column() >= m_fixedCols && c->text != c->acquired)
            return QBrush(QColor(0, 0, 205));
        return {};
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Views write only what the user typed; the program uses setCell.
    if (role != Qt::EditRole || !at(index.column(), index.row() + 1) || !isUserWritableCol(index.column()))
        return false;
    // setCell signals only a real change, but an accepted write answers true even when the text
    // was the same.
    setCell(index.column(), index.row() + 1, value.toString());
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return cell(section, 0);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Disabled, so that keyboard moves pass over it and a press never makes it current.
    if (isHiddenCol(index.column()))
        return Qt::NoItemFlags;
    // Fixed columns are enabled but cannot be selected or edited.
    if (index.column() < m_fixedCols)
        return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editable)
        f |= Qt::ItemIsEditable;
    return f;
}
