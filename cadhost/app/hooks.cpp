/*
 * Turns the repeatable hook options back into one ordered list of steps and carries them out on
 * the model. hookSteps merges the parsed values, and runHookStep hands a step to one of three
 * runners, which report in one shared line format. A runner looks up its drawing afresh, so a step
 * works on what the steps before it left. Host errors thrown by attribute writes and saves become
 * a failed line and a false result, so the caller may go on with the next step.
 */
#include "hooks.h"

#include "cadhost/model/commandhost.h"
#include "host/hosterror.h"

namespace cadhost {
namespace {

// The command log's lines written since a step began; old lines may have
// been dropped from its front meanwhile.
class LogSince
{
public:
    explicit LogSince(const cad::HostModel& model)
        : m_model(model), m_size(model.commandLog.size()), m_dropped(model.commandLogDropped)
    {
    }
    void print(const std::function<void(const QString&)>& out) const
    {
        // Lines dropped from the front move the rest down, so the first new line sits at the old
        // size less that many. With 100 lines at the start, then 30 dropped and 5 added, printing
        // covers indexes 70 to 74. When more were dropped than there were at the start, the index
        // is held at 0 and what remains is printed.
        const qint64 gone = m_model.commandLogDropped - m_dropped;
        for (qsizetype i = std::max<qsizetype>(0, m_size - qsizetype(gone)); i < m_model.commandLog.size(); ++i)
            out(m_model.commandLog[i].text);
    }

private:
    // Held by reference, so the model must outlive this object.
    const cad::HostModel& m_model;
    qsizetype m_size;
    qint64 m_dropped;
};

QString outcomeLine(bool done, const QString& what, const QString& message)
{
    // The three-argument arg() fills all places in one pass, so a "%2" inside a command text or
    // message is printed as it stands.
    return QStringLiteral("%1: %2: %3").arg(done ? QStringLiteral("done") : QStringLiteral("failed"), what, message);
}

// True when at least one command ran, each was confirmed and none was left waiting. One text may
// run several commands: with one done and one failed, both get a line and the step is false.
bool runCommand(cad::HostModel& model, const QString& text, const std::function<void(const QString&)>& print)
{
    const std::shared_ptr<cad::Document> doc = model.active();
    if (!doc) {
        print(outcomeLine(false, text, QStringLiteral("no drawing is open")));
        return false;
    }
    // Must be taken before the command runs, or the command's own lines would count as old and not
    // be printed.
    const LogSince log(model);
    const host::CommandOutcome outcome = cad::runCommandText(model, doc, text);
    log.print(print);
    bool ok = !outcome.results.isEmpty();
    for (const host::CommandResult& r : outcome.results) {
        print(outcomeLine(r.done, r.command, r.message));
        ok = ok && r.done;
    }
    // Checked apart from the results, since commands may finish before the one that runs out of
    // input. Their lines stay as printed, but the step as a whole fails.
    if (!outcome.waiting.isEmpty()) {
        print(outcomeLine(false, outcome.waiting, QStringLiteral("still waiting for input when the text ran out")));
        ok = false;
    } else if (outcome.results.isEmpty()) {
        print(outcomeLine(false, text, QStringLiteral("no command ran")));
    }
    return ok;
}

bool runSetAttribute(cad::HostModel& model, const QString& assignment,
                     const std::function<void(const QString&)>& print)
{
    const QString what = QStringLiteral("set-attribute %1").arg(assignment);
    const qsizetype eq = assignment.indexOf(u'=');
    // Splits at the first equals sign: "A=B=C" gives tag A and value "B=C", and "A=" writes an
    // empty value. Both "=5" and "A" leave the tag empty and are refused.
    const QString tag = eq > 0 ? assignment.left(eq) : QString();
    const std::shared_ptr<cad::Document> doc = model.active();
    if (tag.isEmpty() || !doc) {
        print(outcomeLine(false, what, tag.isEmpty() ? QStringLiteral("not TAG=VALUE") : QStringLiteral("no drawing is open")));
        return false;
    }
    const QString value = assignment.mid(eq + 1);
    int written = 0;
    try {
        // Every match in model space is written, so one tag used in several blocks changes in all
        // of them. A write that throws ends the loop, and nothing here takes back the writes
        // before it.
        for (cad::Entity& e : doc->modelSpace)
            for (cad::Attribute& a : e.attributes)
                if (a.tag.compare(tag, Qt::CaseInsensitive) == 0) {
                    cad::writeAttributeText(a, value);
                    ++written;
                }
    } catch (const host::HostError& e) {
        print(outcomeLine(false, what, e.message()));
        return false;
    }
    if (written == 0) {
        print(outcomeLine(false, what, QStringLiteral("%1 has no attribute %2").arg(doc->name, tag)));
        return false;
    }
    print(outcomeLine(true, what, QStringLiteral("%1 attribute(s) of %2").arg(written).arg(doc->name)));
    return true;
}

bool runSave(cad::HostModel& model, const QString& number, const std::function<void(const QString&)>& print)
{
    const QString what = QStringLiteral("save %1").arg(number);
    bool ok = false;
    // The number is a document id that indexOf turns into a position, not a position itself. Text
    // that is no number gets index -1 and so the same answer as an id that is not open.
    const quint64 id = number.toULongLong(&ok);
    const int index = ok ? model.indexOf(id) : -1;
    if (index < 0) {
        print(outcomeLine(false, what, QStringLiteral("no drawing %1 is open").arg(number)));
        return false;
    }
    if (!model.saver) {
        print(outcomeLine(false, what, QStringLiteral("this host cannot save")));
        return false;
    }
    // Copied before the saver gets the model, so the message does not depend on what the saver
    // does to the document list.
    const QString path = model.documents[index]->path;
    try {
        model.saver(model, index);
    } catch (const host::HostError& e) {
        print(outcomeLine(false, what, e.message()));
        return false;
    }
    print(outcomeLine(true, what, QStringLiteral("\"%1\"").arg(path)));
    return true;
}

} // namespace

HookOptions::HookOptions()
    : command(QStringLiteral("command"),
              QStringLiteral("Run TEXT on the active drawing's command line, as SendCommand does (repeatable; "
                             "a line break or CR ends an answer, as in the PLOT sequence a batch plot sends)."),
              QStringLiteral("TEXT")),
      setAttribute(QStringLiteral("set-attribute"),
                   QStringLiteral("Write VALUE into every attribute tagged TAG of the active drawing's model space, "
                                  "as TextString does; saved by --save (repeatable)."),
                   QStringLiteral("TAG=VALUE")),
      save(QStringLiteral("save"),
           QStringLiteral("Save drawing N (1 for the first drawing opened) to its file, keeping the old one as "
                          ".bak (repeatable)."),
           QStringLiteral("N"))
{
}

QList<HookStep> hookSteps(const QCommandLineParser& parser, const HookOptions& options)
{
    const QString commandName = options.command.names().first();
    const QString saveName = options.save.names().first();
    const QStringList commands = parser.values(options.command);
    const QString setName = options.setAttribute.names().first();
    const QStringList saves = parser.values(options.save);
    const QStringList sets = parser.values(options.setAttribute);
    // One cursor per option, since the parser gives a name for each occurrence but groups the
    // values by option. "--command A --save 1 --command B" has the names command, save, command
    // and the values {A, B} and {1}, which merge to A, 1, B.
    qsizetype nextCommand = 0, nextSave = 0, nextSet = 0;
    QList<HookStep> steps;
    // optionNames() keeps the order of the command line, values() that of each option.
    for (const QString& name : parser.optionNames()) {
        if (name == commandName && nextCommand < commands.size())
            steps.append({HookStep::Command, commands[nextCommand++]});
        else if (name == setName && nextSet < sets.size())
            steps.append({HookStep::SetAttribute, sets[nextSet++]});
        else if (name == saveName && nextSave < saves.size())
            steps.append({HookStep::Save, saves[nextSave++]});
    }
    return steps;
}

bool runHookStep(cad::HostModel& model, const HookStep& step, const std::function<void(const QString&)>& print)
{
    switch (step.kind) {
    case HookStep::Save:
        return runSave(model, step.text, print);
    case HookStep::SetAttribute:
        return runSetAttribute(model, step.text, print);
    case HookStep::Command:
        break;
    }
    return runCommand(model, step.text, print);
}

} // namespace cadhost
