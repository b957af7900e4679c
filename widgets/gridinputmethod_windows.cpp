#include "gridinputmethod.h"

#include <QWidget>

#include <windows.h>
#include <imm.h>

namespace {

bool setOpenStatus(HWND window, bool open)
{
    const HIMC context = ImmGetContext(window);
    if (!context)
        return false;
    ImmSetOpenStatus(context, open ? TRUE : FALSE);
    ImmReleaseContext(window, context);
    return true;
}

} // namespace

// The switch is made on the input context of the native window the widget
// takes its keys through (the grid's and its editor's are the main
// window's): the thread's default context. While the focused widget takes
// no input method text, Qt keeps that context away from the window; it is
// lent back for the switch, so that the editor the user types in next finds
// the state. A widget without a window yet (not shown) is switched at the
// next click.
void GridInputMethod::apply(QWidget* widget) const
{
    const HWND window = reinterpret_cast<HWND>(widget->effectiveWinId());
    if (!window || setOpenStatus(window, m_open))
        return;
    if (ImmAssociateContextEx(window, nullptr, IACE_DEFAULT)) {
        setOpenStatus(window, m_open);
        ImmAssociateContext(window, nullptr);
    }
}

// The context itself holds the state: nothing to ask again.
void GridInputMethod::switched() const {}
