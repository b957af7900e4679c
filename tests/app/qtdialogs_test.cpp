// The message boxes speak the user's language, Qt's standard buttons too.

#include "qtdialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// The buttons' texts without their mnemonics: "はい(&Y)" reads はい.
QStringList buttonTexts(const QMessageBox& box)
{
    QStringList texts;
    for (QAbstractButton* b : box.buttons()) {
        QString t = b->text();
        t.remove(QRegularExpression(u"\\(&.\\)|&"_s));
        texts << t;
    }
    texts.sort();
    return texts;
}

struct LocaleCase
{
    const char* name;
    QLocale locale;
    QStringList buttons; // sorted
};

// Failure messages name the case.
void PrintTo(const LocaleCase& c, std::ostream* os)
{
    *os << c.name;
}

class QtDialogsLocale : public ::testing::TestWithParam<LocaleCase>
{
protected:
    void TearDown() override
    {
        QLocale::setDefault(m_userLocale);
        if (m_translator) {
            QCoreApplication::removeTranslator(m_translator);
            delete m_translator;
        }
    }
    QLocale m_userLocale;
    QTranslator* m_translator = nullptr;
};

TEST_P(QtDialogsLocale, ConfirmationButtonsSpeakTheUsersLanguage)
{
    // GIVEN the user's locale, and Qt's translations loaded for it
    QLocale::setDefault(GetParam().locale);
    m_translator = installQtTranslations(*qApp);
    EXPECT_EQ(m_translator != nullptr, GetParam().locale.language() == QLocale::Japanese);

    // WHEN the window asks for a confirmation
    QtDialogs dialogs;
    QStringList seen;
    bool answered = false;
    // Polled from the dialog's own loop; answers No once the box is up.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || answered)
            return;
        answered = true;
        seen = buttonTexts(*box);
        box->button(QMessageBox::No)->click();
    });
    poll.start(10);
    const bool yes = dialogs.confirm(u"印刷しますか？"_s);

    // THEN its buttons read in that language
    EXPECT_TRUE(answered);
    EXPECT_FALSE(yes);
    EXPECT_EQ(seen, GetParam().buttons);
}

INSTANTIATE_TEST_SUITE_P(Locales, QtDialogsLocale,
                         ::testing::Values(LocaleCase{"Japanese", QLocale(QLocale::Japanese, QLocale::Japan),
                                                      {u"いいえ"_s, u"はい"_s}},
                                           LocaleCase{"English", QLocale(QLocale::English, QLocale::UnitedStates),
                                                      {u"No"_s, u"Yes"_s}}),
                         [](const ::testing::TestParamInfo<LocaleCase>& info) { return std::string(info.param.name); });

} // namespace
