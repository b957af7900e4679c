#include "gridview.h"

void HeadlessGridView::setRow(int row)
{
    if (row >= 1 && row < m_model.rows() && row != m_row) {
        m_row = row;
        m_selection = {-1, -1, -1, -1};
        if (m_onClick)
            m_onClick();
    }
}

void HeadlessGridView::setCol(int col)
{
    // A hidden column is never current: the user could type into a cell not shown.
    if (col >= m_model.fixedCols() && col < m_model.cols() && !m_model.isHiddenCol(col) && col != m_col) {
        m_col = col;
        m_selection = {-1, -1, -1, -1};
        if (m_onClick)
            m_onClick();
    }
}

GridRect HeadlessGridView::selection() const
{
    if (m_selection.top < 0)
        return {col(), row(), col(), row()};
    return m_selection;
}
