#pragma once

// The host driven from its own command line, for tests and trials where no
// automation front serves it: each --command runs a command line (PLOT with
// its answers, a save, (load "file")) on the active drawing through the
// in-process model, each --set-attribute writes the value of the active
// drawing's attributes of a tag (as TextString does), each --save saves a
// drawing, in the order given; every step prints what the host did, and
// says whether the host confirmed it.

#include "cadhost/model/drawingmodel.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>

#include <functional>

namespace cadhost {

struct HookStep
{
    enum Kind { Command, SetAttribute, Save };
    Kind kind = Command;
    QString text; // the command text, "TAG=VALUE", or the drawing's number
};

struct HookOptions
{
    HookOptions();
    QList<QCommandLineOption> all() const { return {command, setAttribute, save}; }

    QCommandLineOption command;
    QCommandLineOption setAttribute;
    QCommandLineOption save;
};

// The steps in the order the command line gives them.
QList<HookStep> hookSteps(const QCommandLineParser& parser, const HookOptions& options);

// Runs a step and prints (through print) the command log's new lines, then
// one line per outcome: "done: WHAT: MESSAGE" or "failed: WHAT: REASON".
// True when the host confirmed every command of the step as carried out.
bool runHookStep(cad::HostModel& model, const HookStep& step, const std::function<void(const QString&)>& print);

} // namespace cadhost
