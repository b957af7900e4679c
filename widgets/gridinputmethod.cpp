/*
 * Keeps one open or closed state and puts it on the grid, on an editor already open and, through
 * an event filter, on widgets that later appear in the viewport.
 */
#include "gridinputmethod.h"

#include "stringgrid.h"

#include <QEvent>

GridInputMethod::GridInputMethod(StringGrid* grid) : QObject(grid), m_grid(grid)
{
    // Cell editors are children of the viewport.
    grid->viewport()->installEventFilter(this);
}

void GridInputMethod::setOpen(bool open)
{
    // Stored first, because apply() reads m_open.
    m_open = open;
    if (!m_grid)
        return;
    apply(m_grid);
    if (QWidget* editor = m_grid->openEditor())
        apply(editor);
    switched();
}

bool GridInputMethod::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildPolished) {
        auto* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            apply(static_cast<QWidget*>(child));
    }
    return QObject::eventFilter(watched, event);
}
