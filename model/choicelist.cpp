/*
 * Holds texts in the order added or in sorted order, and shifts or drops the selected position as
 * entries change, so it never comes to mean another entry.
 */
#include "choicelist.h"

#include <algorithm>

namespace {

// The list control's order: letter case ignored first, then exact text.
bool before(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

} // namespace

void ChoiceList::setSorted(bool on)
{
    if (on && !m_sorted) {
        std::stable_sort(m_items.begin(), m_items.end(), before);
        m_selected = -1;
    }
    m_sorted = on;
}

void ChoiceList::clear()
{
    m_items.clear();
    m_selected = -1;
}

void ChoiceList::append(const QString& item)
{
    if (!m_sorted) {
        m_items.append(item);
        return;
    }
    // An entry goes after its equals: "b" added to "A", "b", "C" lands at 2, and a selection at 2
    // moves to 3.
    const auto at = std::upper_bound(m_items.begin(), m_items.end(), item, before);
    const int index = int(at - m_items.begin());
    m_items.insert(index, item);
    if (m_selected >= index)
        ++m_selected;
}
