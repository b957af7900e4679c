/*
 * Writes messages and questions to standard error, each line prefixed, and answers questions with
 * the value set beforehand instead of waiting for input.
 */
#include "dialogs.h"

#include <cstdio>

namespace {

// Each line headed as the command line's lines are.
QByteArray headed(const QString& text)
{
    QByteArray out;
    for (const QString& line : text.split(u'\n'))
        out += "tarnwick: " + line.toUtf8() + '\n';
    return out;
}

} // namespace

void StderrDialogs::showMessage(const QString& text)
{
    std::fputs(headed(text).constData(), stderr);
    std::fflush(stderr);
}

void StderrDialogs::showNote(const QString& text)
{
    showMessage(text);
}

bool StderrDialogs::confirm(const QString& text)
{
    // The answer is printed after the question, so the output shows what was decided.
    std::fputs(headed(text + (m_answerYes ? QStringLiteral(" はい") : QStringLiteral(" いいえ"))).constData(), stderr);
    std::fflush(stderr);
    return m_answerYes;
}
