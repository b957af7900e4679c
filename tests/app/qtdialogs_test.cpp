// The message boxes and the save dialog speak Japanese, as the window's
// captions do, whatever the locale: with Qt's Japanese translation installed
// and without it.

#include "qtdialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// A button's text without its mnemonic: "はい(&Y)" reads はい.
QString plain(QString t)
{
    return t.remove(QRegularExpression(u"\\(&.\\)|&"_s));
}

QStringList buttonTexts(const QMessageBox& box)
{
    QStringList texts;
    for (QAbstractButton* b : box.buttons())
        texts << plain(b->text());
    texts.sort();
    return texts;
}

struct LanguageCase
{
    const char* name;
    QLocale locale;
    bool translation; // Qt's Japanese translation installed
};

void PrintTo(const LanguageCase& c, std::ostream* os)
{
    *os << c.name;
}

class QtDialogsLanguage : public ::testing::TestWithParam<LanguageCase>
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(GetParam().locale);
        ASSERT_TRUE(empty.isValid());
        // Missing: looked for in a folder without it.
        m_translator = installQtTranslations(*qApp, GetParam().translation ? QString() : empty.path());
        ASSERT_EQ(m_translator != nullptr, GetParam().translation)
            << "qtbase_ja.qm (qt6-translations-l10n) belongs in Qt's translations folder";
    }
    void TearDown() override
    {
        QLocale::setDefault(m_userLocale);
        if (m_translator) {
            QCoreApplication::removeTranslator(m_translator);
            delete m_translator;
        }
    }

    // Runs open(), which shows a modal dialog; look(dialog) reads it once it
    // is up, then the dialog is closed.
    void whileModal(const std::function<void()>& open, const std::function<void(QWidget*)>& look)
    {
        bool done = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || done)
                return;
            done = true;
            look(modal);
            if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->button(QMessageBox::No))
                box->button(QMessageBox::No)->click();
            else if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        });
        poll.start(10);
        open();
        EXPECT_TRUE(done) << "no dialog came up";
    }

    QTemporaryDir empty;
    QLocale m_userLocale;
    QTranslator* m_translator = nullptr;
};

TEST_P(QtDialogsLanguage, ConfirmationButtonsReadJapanese)
{
    QtDialogs dialogs;
    QStringList seen;
    bool yes = true;
    whileModal([&] { yes = dialogs.confirm(u"印刷しますか？"_s); },
               [&](QWidget* w) { seen = buttonTexts(*qobject_cast<QMessageBox*>(w)); });
    EXPECT_FALSE(yes);
    EXPECT_EQ(seen, (QStringList{u"いいえ"_s, u"はい"_s}));
}

TEST_P(QtDialogsLanguage, MessageBoxButtonReadsOK)
{
    QtDialogs dialogs;
    QStringList seen;
    whileModal([&] { dialogs.showMessage(u"印刷が終了しました．"_s); },
               [&](QWidget* w) { seen = buttonTexts(*qobject_cast<QMessageBox*>(w)); });
    EXPECT_EQ(seen, QStringList{u"OK"_s});
}

TEST_P(QtDialogsLanguage, SaveDialogLabelsAndButtonsReadJapanese)
{
    // The dialog keeps its state in the user's settings: here in the test's folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, empty.filePath(u"config"_s));
    QtDialogs dialogs;
    QStringList labels;
    QStringList buttons;
    whileModal([&] { dialogs.askSaveFile(u"1 つの PDF にまとめる"_s, empty.filePath(u"plot.pdf"_s), u"PDF (*.pdf)"_s); },
               [&](QWidget* w) {
                   for (const QLabel* l : w->findChildren<QLabel*>())
                       if (l->isVisibleTo(w) && !l->text().isEmpty())
                           labels << l->text();
                   for (const QDialogButtonBox* box : w->findChildren<QDialogButtonBox*>())
                       for (const QAbstractButton* b : box->buttons())
                           buttons << plain(b->text());
               });
    labels.sort();
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{u"キャンセル"_s, u"保存"_s}));
    EXPECT_TRUE(labels.contains(u"ファイル名:"_s)) << labels.join(u" | "_s).toStdString();
    EXPECT_TRUE(labels.contains(u"ファイルの種類:"_s)) << labels.join(u" | "_s).toStdString();
    EXPECT_TRUE(labels.contains(u"場所:"_s)) << labels.join(u" | "_s).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Locales, QtDialogsLanguage,
    ::testing::Values(LanguageCase{"C_WithTranslation", QLocale::c(), true},
                      LanguageCase{"English_WithTranslation", QLocale(QLocale::English, QLocale::UnitedStates), true},
                      LanguageCase{"C_WithoutTranslation", QLocale::c(), false},
                      LanguageCase{"Japanese_WithoutTranslation", QLocale(QLocale::Japanese, QLocale::Japan), false}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

// What Qt's translation gives beyond the buttons set by hand: the texts of
// its own widgets, here a standard button made without our help.
TEST(QtTranslation, LoadsJapaneseWhateverTheLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    QTranslator* t = installQtTranslations(*qApp);
    ASSERT_NE(t, nullptr);
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    EXPECT_EQ(plain(box.button(QDialogButtonBox::Cancel)->text()), u"キャンセル"_s);
    QCoreApplication::removeTranslator(t);
    delete t;
    QLocale::setDefault(before);
}

} // namespace
