#pragma once

#include "model/dialogs.h"

#include <QString>

class QCoreApplication;
class QTranslator;
class QWidget;

// Installs Qt's Japanese translation (its dialogs' and context menus' texts),
// whatever the locale: the window's captions are Japanese. From folder, else
// Qt's translations folder; owned by app, nullptr when there is none.
QTranslator* installQtTranslations(QCoreApplication& app, const QString& folder = QString());

// Message boxes over the window, and the toolkit's message pump.
class QtDialogs : public IDialogs
{
public:
    explicit QtDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    void showMessage(const QString& text) override;
    bool confirm(const QString& text) override;
    void processMessages() override;
    QString askSaveFile(const QString& caption, const QString& suggested, const QString& filter) override;

private:
    QWidget* m_parent;
};
