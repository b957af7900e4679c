/*
 * Expresses the state as a widget's Qt input method attribute and hints, then has the platform
 * input method query both again.
 */
#include "gridinputmethod.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QWidget>

void GridInputMethod::apply(QWidget* widget) const
{
    widget->setAttribute(Qt::WA_InputMethodEnabled, m_open);
    Qt::InputMethodHints hints = widget->inputMethodHints();
    // Only this flag changes; the widget's other hints are kept.
    hints.setFlag(Qt::ImhLatinOnly, !m_open);
    widget->setInputMethodHints(hints);
}

void GridInputMethod::switched() const
{
    // The input method asks the focused widget again.
    QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImHints);
}
