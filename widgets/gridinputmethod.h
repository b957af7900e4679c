#pragma once

#include "titleblock/infogrid.h"

#include <QObject>
#include <QPointer>

class StringGrid;

// Input methods (ibus, fcitx) on or off for a grid: the grid and its cell
// editor accept input method events or not, and a closed state asks for
// Latin text only. An editor opened later takes the state in force.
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

    QPointer<StringGrid> m_grid;
    bool m_open = false;
};
