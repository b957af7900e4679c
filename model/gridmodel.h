#pragma once

// The data of one string grid, with no widgets: cell texts addressed like the
// classic grids (column, row; row 0 the caption row), one attached flag per
// cell, the values as acquired, and the column widths. A view shows it
// through the item model interface; data row r is item row r - 1 and the
// caption row is the horizontal header.

#include <QAbstractTableModel>
#include <QList>
#include <QString>

struct GridRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class GridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit GridModel(int cols = 5, QObject* parent = nullptr);

    // Rows including the caption row, as the classic grids count them.
    int rows() const { return int(m_rows.size()); }
    void setRows(int rows);
    int cols() const { return m_cols; }
    void setCols(int cols);
    int fixedCols() const { return m_fixedCols; }
    void setFixedCols(int cols);

    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    bool flag(int col, int row) const;
    void setFlag(int col, int row, bool on);

    // A value as acquisition wrote it; the cell shows it until edited.
    void setAcquired(int col, int row, const QString& text);
    QString acquired(int col, int row) const;
    // The cell's text differs from what acquisition put there.
    bool isEdited(int col, int row) const;
    // A warning about the acquired value (the limits of a drawing that miss
    // what it draws): the cell is drawn in a warning colour with the text as
    // its tooltip. A new acquired value clears it; it moves with its row.
    void setWarning(int col, int row, const QString& text);
    QString warning(int col, int row) const;

    int colWidth(int col) const;
    void setColWidth(int col, int width);
    // A column of width 0 holds what the program keeps with each row (the
    // information grid's folder, by which the write-back finds the drawing;
    // the drawing list's path). The user cannot see it, so no view lets the
    // user reach, select or edit it; only the program writes it.
    bool isHiddenCol(int col) const { return col >= 0 && col < m_cols && m_widths[col] == 0; }
    // Whether the user may change the column's cells (by typing, pasting or
    // clearing): not a fixed column, not a hidden one.
    bool isUserWritableCol(int col) const { return col >= m_fixedCols && col < m_cols && !isHiddenCol(col); }
    int defaultColWidth() const { return m_defaultColWidth; }
    void setDefaultColWidth(int width); // applies to every column

    bool cellsEditable() const { return m_editable; }
    void setCellsEditable(bool on);
    // Cells whose text differs from the value as acquired are drawn in
    // another colour (the information grid: what a write-back will send).
    void setMarkEdits(bool on) { m_markEdits = on; }

    // Whole-row operations that keep each cell's text, acquired value and
    // flag together.
    void swapRows(int a, int b);
    void moveRow(int from, int to);

    // Item model interface for views.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    void colWidthChanged(int col, int width);
    // Around a change of the row or column count, so that views can tell
    // such a change from a move of the current cell by the user.
    void reshaping();
    void reshaped();

private:
    struct Cell
    {
        QString text;
        QString acquired;
        QString warning;
        bool flag = false;
    };
    using Row = QList<Cell>;

    const Cell* at(int col, int row) const;
    Cell* at(int col, int row);
    void changed(int col, int row);

    QList<Row> m_rows;
    QList<int> m_widths;
    int m_cols = 0;
    int m_fixedCols = 1;
    int m_defaultColWidth = 64;
    bool m_editable = false;
    bool m_markEdits = false;
};
