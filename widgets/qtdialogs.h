#pragma once

#include "model/dialogs.h"

class QWidget;

// Message boxes over the window, and the toolkit's message pump.
class QtDialogs : public IDialogs
{
public:
    explicit QtDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    void showMessage(const QString& text) override;
    bool confirm(const QString& text) override;
    void processMessages() override;

private:
    QWidget* m_parent;
};
