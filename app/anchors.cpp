/*
 * Lays out a widget's children again on each resize, working from the designed rectangles and not
 * the current ones, so that repeated resizing adds up no error.
 */
#include "anchors.h"

#include <QEvent>
#include <QWidget>

Anchors::Anchors(QWidget* parent, QSize designSize) : QObject(parent), m_parent(parent), m_design(designSize)
{
    parent->installEventFilter(this);
}

void Anchors::add(QWidget* child, const QRect& designRect, int edges)
{
    m_items.append({child, designRect, edges});
    child->setGeometry(designRect);
}

bool Anchors::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_parent && event->type() == QEvent::Resize)
        apply();
    return false;
}

void Anchors::apply()
{
    // Designed 400 wide and now 460, dw is 60; below the designed size it is negative, hence the
    // qMax() on widths and heights.
    const int dw = m_parent->width() - m_design.width();
    const int dh = m_parent->height() - m_design.height();
    for (const Item& it : m_items) {
        QRect r = it.rect;
        if (it.edges & Right)
            r.setWidth(qMax(0, r.width() + dw));
        if (it.edges & Bottom)
            r.setHeight(qMax(0, r.height() + dh));
        if (it.edges & KeepToBottom)
            r.moveTop(r.top() + dh);
        it.child->setGeometry(r);
    }
}
