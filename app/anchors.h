#pragma once

#include <QObject>
#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

// Keeps children at their designed places: a child anchored right or bottom
// keeps its designed distance to that edge of its parent as the parent grows.
class Anchors : public QObject
{
public:
    enum Edge { Right = 1, Bottom = 2, KeepToBottom = 4 };

    Anchors(QWidget* parent, QSize designSize);
    void add(QWidget* child, const QRect& designRect, int edges);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item
    {
        QWidget* child;
        QRect rect;
        int edges;
    };
    void apply();

    QWidget* m_parent;
    QSize m_design;
    QList<Item> m_items;
};
