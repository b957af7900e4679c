#pragma once

// A string grid like the classic desktop grids: a view of a GridModel
// (cells by column and row, row 0 the caption row, the first columns fixed).
// The current cell and the selection are the view's. The grid's click runs
// when the user selects a cell with the mouse (on release), when the current
// cell moves by keyboard, and when the program moves it.

#include "model/gridmodel.h"
#include "model/gridview.h"

#include <QPointer>
#include <QTableView>
#include <functional>

class QStyledItemDelegate;

class StringGrid : public QTableView, public IGridView
{
    Q_OBJECT

public:
    explicit StringGrid(QWidget* parent = nullptr);

    GridModel& gridModel() { return *m_model; }
    const GridModel& gridModel() const { return *m_model; }

    // Shorthands for the model's grid operations.
    int rowCount() const { return m_model->rows(); }
    void setRowCount(int rows) { m_model->setRows(rows); }
    int colCount() const { return m_model->cols(); }
    void setColCount(int cols) { m_model->setCols(cols); }
    int fixedCols() const { return m_model->fixedCols(); }
    void setFixedCols(int cols);
    QString cell(int col, int row) const { return m_model->cell(col, row); }
    void setCell(int col, int row, const QString& text) { m_model->setCell(col, row, text); }
    bool flag(int col, int row) const { return m_model->flag(col, row); }
    void setFlag(int col, int row, bool on) { m_model->setFlag(col, row, on); }
    int colWidth(int col) const { return m_model->colWidth(col); }
    void setColWidth(int col, int width) { m_model->setColWidth(col, width); }
    int defaultColWidth() const { return m_model->defaultColWidth(); }
    void setDefaultColWidth(int width) { m_model->setDefaultColWidth(width); }
    void swapRows(int a, int b);
    void moveRow(int from, int to);

    void setRowHeights(int height);

    // IGridView: the current cell, in grid coordinates. Setting it to
    // another cell is a move made by the program and runs the grid's click.
    // A hidden column (width 0, see GridModel) never becomes current: a
    // keyboard move passes over it and a program move onto it is refused.
    int row() const override;
    int col() const override;
    void setRow(int row) override;
    void setCol(int col) override;
    GridRect selection() const override;
    void setFocus() override { QTableView::setFocus(); }
    // Selects a block (the current cell goes to its top-left corner).
    void setSelection(const GridRect& rect);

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
    void commitEdit() override;
    // The cell editor open now, if any.
    QWidget* openEditor() const { return m_editor.data(); }

Q_SIGNALS:
    void gridClick();
    // Before the grid's own handling; set *handled to stop it.
    void gridKeyDown(QKeyEvent* event, bool* handled);
    void gridMouseDown(QMouseEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void updateGeometries() override;

public:
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // The classic grid has no type-ahead: a typed letter never moves the
    // current cell (and so never shows another drawing in the host).
    void keyboardSearch(const QString&) override {}

private:
    void ensureCurrentCell();
    // The column nearest to col, leftward first, that the user may make
    // current; -1 when there is none.
    int reachableColNear(int col) const;
    void applyWidths();
    // The fixed columns are drawn by a view of their own laid over the
    // grid's left edge, so they stay put when the grid scrolls sideways.
    void setUpFrozenView();
    void updateFrozenView();
    int frozenWidth() const;
    // Sideways scroll positions that put a column's left edge right at the
    // fixed columns' edge, ascending; between them a scrolled-off column's
    // tail would show as an uncaptioned sliver.
    QList<int> scrollStops() const;
    void snapSidewaysScroll(int value);

    GridModel* m_model = nullptr;
    bool m_rowMoving = false;
    bool m_mouseSelecting = false;
    bool m_silent = false;
    int m_dragFromRow = -1;
    int m_lastSidewaysScroll = 0;
    QTableView* m_frozen = nullptr;
    QPointer<QWidget> m_editor;
    friend class GridItemDelegate;
};
