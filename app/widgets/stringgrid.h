#pragma once

// A string grid addressed like the classic desktop grids: cells by (column,
// row), row 0 the caption row, the first columns fixed. Each cell carries a
// text and one attached flag. The grid's click runs when the user selects a
// cell with the mouse (on release), when the current cell moves by keyboard,
// and when the program moves it.

#include <QPointer>
#include <QTableWidget>
#include <functional>

class QStyledItemDelegate;
class QTableView;

struct GridRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class StringGrid : public QTableWidget
{
    Q_OBJECT

public:
    explicit StringGrid(QWidget* parent = nullptr);

    int rowCount() const { return QTableWidget::rowCount() + 1; }
    void setRowCount(int rows);
    int colCount() const { return columnCount(); }
    void setColCount(int cols);
    int fixedCols() const { return m_fixedCols; }
    void setFixedCols(int cols);

    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    bool flag(int col, int row) const;
    void setFlag(int col, int row, bool on);

    int colWidth(int col) const { return columnWidth(col); }
    void setColWidth(int col, int width) { setColumnWidth(col, width); }
    int defaultColWidth() const { return m_defaultColWidth; }
    void setDefaultColWidth(int width); // applies to every column
    void setRowHeights(int height);

    // Current cell, in grid coordinates. Setting it to another cell is a
    // move made by the program and runs the grid's click.
    int row() const;
    int col() const;
    void setRow(int row);
    void setCol(int col);
    GridRect selection() const;
    // Selects a block (the current cell goes to its top-left corner).
    void setSelection(const GridRect& rect);

    // Whole-row operations that keep each cell's text and flag together.
    void swapRows(int a, int b);
    void moveRow(int from, int to);
    bool rowMovingEnabled() const { return m_rowMoving; }
    void setRowMovingEnabled(bool on) { m_rowMoving = on; }

    // Grid coordinates of the cell under a point of the viewport, or (-1, -1).
    QPoint cellAt(const QPoint& viewportPos) const;
    // Cell rectangle in viewport coordinates.
    QRect cellRect(int col, int row) const;

    void setCellsEditable(bool on);
    // Puts the text of a cell being edited into the cell and closes the
    // editor, so that what was typed is what the program reads, saves and
    // moves.
    void commitEdit();

Q_SIGNALS:
    void gridClick();
    // Before the grid's own handling; set *handled to stop it.
    void gridKeyDown(QKeyEvent* event, bool* handled);
    void gridMouseDown(QMouseEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

public:
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
    QTableWidgetItem* itemAt(int col, int row) const;
    QTableWidgetItem* ensureItem(int col, int row);
    void fillItems();
    void applyItemFlags(QTableWidgetItem* item, int col) const;
    // The fixed columns are drawn by a view of their own laid over the
    // grid's left edge, so they stay put when the grid scrolls sideways.
    void setUpFrozenView();
    void updateFrozenView();
    int frozenWidth() const;

    int m_fixedCols = 1;
    int m_defaultColWidth = 64;
    bool m_rowMoving = false;
    bool m_editable = false;
    bool m_mouseSelecting = false;
    bool m_silent = false;
    int m_dragFromRow = -1;
    QTableView* m_frozen = nullptr;
    QPointer<QWidget> m_editor;
    friend class GridItemDelegate;
};
