#pragma once

// A choice-only drop-down list as data: its entries, the selected position
// (-1: none) and the sort option, under which entries keep ascending text
// order as they are added.

#include <QStringList>

class ChoiceList
{
public:
    const QStringList& items() const { return m_items; }
    int selected() const { return m_selected; }
    // Setting the selection from code raises no change event.
    void select(int index) { m_selected = index >= 0 && index < m_items.size() ? index : -1; }
    bool hasSelection() const { return m_selected >= 0; }
    QString selectedText() const { return hasSelection() ? m_items[m_selected] : QString(); }

    bool sorted() const { return m_sorted; }
    // Switching it on puts the present entries in order; the selection is dropped.
    void setSorted(bool on);

    void clear();
    void append(const QString& item);

private:
    QStringList m_items;
    int m_selected = -1;
    bool m_sorted = false;
};
