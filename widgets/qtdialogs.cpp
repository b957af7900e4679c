/*
 * Shows messages, questions and the save prompt as modal Qt dialogs over one parent, and loads
 * Qt's own translations.
 */
#include "qtdialogs.h"

#include <QFileDialog>

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

QTranslator* installQtTranslations(QCoreApplication& app, const QLocale& locale)
{
    auto* translator = new QTranslator(&app);
    // For ja_JP the search falls back from names like qtbase_ja_JP to qtbase_ja.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

void QtDialogs::showMessage(const QString& text)
{
    QMessageBox::information(m_parent, QApplication::applicationDisplayName(), text);
}

bool QtDialogs::confirm(const QString& text)
{
    // No is the default button, so Enter declines; only an explicit Yes returns true.
    return QMessageBox::information(m_parent, QApplication::applicationDisplayName(), text,
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void QtDialogs::processMessages()
{
    // Pending events run inside this call, so slots may be entered before it returns.
    QApplication::processEvents();
}

QString QtDialogs::askSaveFile(const QString& caption, const QString& suggested, const QString& filter)
{
    // Cancelling gives an empty string.
    return QFileDialog::getSaveFileName(m_parent, caption, suggested, filter);
}
