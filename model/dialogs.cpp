/*
 * Writes messages, notes and questions to standard error as UTF-8 lines, and answers a question at
 * once with the reply set at construction.
 */
#include "dialogs.h"

#include <cstdio>

void StderrDialogs::showMessage(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

void StderrDialogs::showNote(const QString& text)
{
    showMessage(text);
}

bool StderrDialogs::confirm(const QString& text)
{
    std::fprintf(stderr, "%s %s\n", text.toUtf8().constData(), m_answerYes ? "Yes" : "No");
    std::fflush(stderr);
    return m_answerYes;
}
