#pragma once

// What belongs to a grid's view rather than its data: the current cell, the
// selection, focus and an open cell editor. Moving the current cell to
// another cell is a move made by the program and runs the grid's click.

#include "gridmodel.h"

#include <functional>

class IGridView
{
public:
    virtual ~IGridView() = default;
    virtual int row() const = 0;
    virtual int col() const = 0;
    virtual void setRow(int row) = 0;
    virtual void setCol(int col) = 0;
    virtual GridRect selection() const = 0;
    virtual void setFocus() = 0;
    // Puts the text of a cell being edited into the model and closes the
    // editor, so that what was typed is what the program reads.
    virtual void commitEdit() = 0;
};

// A view with no window: keeps the current cell and runs the click callback
// on each move, as a window's grid would. Used by the command line and tests.
class HeadlessGridView : public IGridView
{
public:
    explicit HeadlessGridView(const GridModel& model, std::function<void()> onClick = {})
        : m_model(model), m_onClick(std::move(onClick)) {}
    int row() const override { return m_row; }
    int col() const override { return m_col < m_model.fixedCols() ? m_model.fixedCols() : m_col; }
    void setRow(int row) override;
    void setCol(int col) override;
    GridRect selection() const override;
    void setSelection(const GridRect& rect) { m_selection = rect; m_row = rect.top; m_col = rect.left; }
    void setFocus() override {}
    void commitEdit() override {}

private:
    const GridModel& m_model;
    std::function<void()> m_onClick;
    int m_row = 1;
    int m_col = 0;
    GridRect m_selection{-1, -1, -1, -1};
};
