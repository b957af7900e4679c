#include "gridinputmethod.h"

#include "stringgrid.h"

#include <QEvent>

#include <windows.h>
#include <imm.h>

GridInputMethod::GridInputMethod(StringGrid* grid) : QObject(grid), m_grid(grid)
{
    // Cell editors are children of the viewport.
    grid->viewport()->installEventFilter(this);
}

// The switch is made on the input context of the native window the widget
// takes its keys through (the grid's and its editor's are the main
// window's). A widget without one yet (not shown) is switched at the next
// click.
void GridInputMethod::apply(QWidget* widget) const
{
    const HWND window = reinterpret_cast<HWND>(widget->effectiveWinId());
    if (!window)
        return;
    if (HIMC context = ImmGetContext(window)) {
        ImmSetOpenStatus(context, m_open ? TRUE : FALSE);
        ImmReleaseContext(window, context);
    }
}

void GridInputMethod::setOpen(bool open)
{
    m_open = open;
    if (!m_grid)
        return;
    apply(m_grid);
    if (QWidget* editor = m_grid->openEditor())
        apply(editor);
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
