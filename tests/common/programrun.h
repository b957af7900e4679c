#pragma once

// What a program started by a test said and how it ended.

#include <QProcess>
#include <QString>

struct ProgramRun
{
    int rc = -2; // -2: did not finish in time (then killed), -1: crashed
    QString out;
    QString err;
};

// Waits for a started program to end, within timeoutMs.
inline ProgramRun finishRun(QProcess& p, int timeoutMs)
{
    ProgramRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
