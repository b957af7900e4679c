/*
 * Puts messages, questions and the save dialog on the screen with Japanese button texts, and loads
 * Qt's own translation. Each dialog is built on the stack, relabelled and then run modally, so a
 * call returns only once the user has answered.
 */
#include "qtdialogs.h"

#include "japanesebuttons.h"

#include <QApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

QTranslator* installQtTranslations(QCoreApplication& app, const QString& folder)
{
    auto* translator = new QTranslator(&app);
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    // A translator that fails to load or install is deleted here, not left with app until exit.
    if (!translator->load(QStringLiteral("qtbase_ja"), from) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

void QtDialogs::showMessage(const QString& text)
{
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), text, QMessageBox::Ok, m_parent);
    setJapaneseButtonTexts(box);
    box.exec();
}

bool QtDialogs::confirm(const QString& text)
{
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, m_parent);
    // Enter on the untouched box answers No, and any result but Yes counts as a refusal.
    box.setDefaultButton(QMessageBox::No);
    setJapaneseButtonTexts(box);
    return box.exec() == QMessageBox::Yes;
}

void QtDialogs::processMessages()
{
    // Pending events run inside this call, so their handlers may re-enter the caller's code.
    QApplication::processEvents();
}

QString QtDialogs::askSaveFile(const QString& caption, const QString& suggested, const QString& filter)
{
    // Qt's own dialog, not the desktop's, so that it speaks the window's language.
    QFileDialog dialog(m_parent, caption, suggested, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    setJapaneseLabels(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}
