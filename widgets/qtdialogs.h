#pragma once

#include "model/dialogs.h"

#include <QLocale>

class QCoreApplication;
class QTranslator;
class QWidget;

// Installs Qt's own translations for the locale (the standard buttons' texts,
// はい/いいえ in Japanese), owned by app; none when the locale has none.
QTranslator* installQtTranslations(QCoreApplication& app, const QLocale& locale = QLocale());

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
