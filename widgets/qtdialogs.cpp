#include "qtdialogs.h"

#include <QApplication>
#include <QMessageBox>

void QtDialogs::showMessage(const QString& text)
{
    QMessageBox::information(m_parent, QApplication::applicationDisplayName(), text);
}

bool QtDialogs::confirm(const QString& text)
{
    return QMessageBox::information(m_parent, QApplication::applicationDisplayName(), text,
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void QtDialogs::processMessages()
{
    QApplication::processEvents();
}
