#pragma once

#include <QStringList>

// The PLOT command with the 18 answers the batch plot sends, each ended by CR.
inline QString plotAnswerText(const QString& device, const QString& paper, const QString& scale, const QString& table)
{
    const QStringList answers = {QStringLiteral("PLOT"), QStringLiteral("Y"), QStringLiteral("model"), device, paper,
                                 QStringLiteral("M"), QStringLiteral("L"), QStringLiteral("N"), QStringLiteral("L"),
                                 scale, QStringLiteral("C"), QStringLiteral("Y"), table, QStringLiteral("Y"),
                                 QStringLiteral("A"), QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("Y")};
    return answers.join(u'\r') + u'\r';
}
