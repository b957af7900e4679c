#pragma once

#include "titleblock/infogrid.h"

#include <QObject>
#include <QPointer>

class StringGrid;

// The input method open or closed for a grid and its cell editor; an editor
// opened later takes the state in force (gridinputmethod.cpp). How a widget
// is switched is the edition's (apply, switched): on Linux (ibus, fcitx) the
// widgets accept input method events or not, and a closed state asks for
// Latin text only (gridinputmethod_posix.cpp); on Windows the input context
// of the window they take keys through is opened or closed
// (gridinputmethod_windows.cpp).
class GridInputMethod : public QObject, public IInputMethod
{
public:
    explicit GridInputMethod(StringGrid* grid);
    void setOpen(bool open) override;
    bool isOpen() const { return m_open; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(QWidget* widget) const;
    // After the grid and its editor were switched.
    void switched() const;

    QPointer<StringGrid> m_grid;
    bool m_open = false;
};
