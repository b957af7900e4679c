#pragma once

// A run log the program appends to (RunReport::stateFilePath), read for
// what a test added to it. On Linux it lies in the test's own folder (the
// fixture's XDG_STATE_HOME); on Windows in the Wine prefix's local
// application data, which the tests of a run share.

#include "model/runreport.h"

#include <QFile>
#include <QString>

class RunLog
{
public:
    explicit RunLog(const QString& fileName) : m_path(RunReport::stateFilePath(fileName)), m_start(bytes()) {}
    // What was appended since this object was made.
    QString added() const
    {
        const QByteArray now = bytes();
        return now.startsWith(m_start) ? QString::fromUtf8(now.mid(m_start.size())) : QString::fromUtf8(now);
    }

private:
    QByteArray bytes() const
    {
        QFile f(m_path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString m_path;
    QByteArray m_start;
};
