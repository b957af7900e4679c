/*
 * Cuts incoming text into inputs and drives one command at a time through its prompts. feed() and
 * finish() both lead to proceed(), which passes each ended line to input(); that either answers
 * the running command or lets start() look up a new one, and settle() acts on the step the command
 * returns. When a command hands over work, the loop returns with m_rest and m_at marking where to
 * go on, and finish() must be called before the next feed(). Text without a line end stays in
 * m_pending for the next feed().
 */
#include "commandline.h"

namespace cadcmd {
namespace {

QString commandKey(const QString& typed)
{
    // Only leading marks are skipped, in any number and mix: "_.plot" becomes "PLOT", while a mark
    // inside the name stays.
    qsizetype i = 0;
    while (i < typed.size() && (typed[i] == u'_' || typed[i] == u'-' || typed[i] == u'.' || typed[i] == u'+'))
        ++i;
    return typed.mid(i).toUpper();
}

void skipBlanks(const QString& text, qsizetype& i)
{
    while (i < text.size() && text[i].isSpace())
        ++i;
}

QString spaced(const QString& message)
{
    return message.isEmpty() ? QString() : u' ' + message;
}

// (load "path" [on-failure]): the only LISP this host evaluates.
Result evaluateLisp(const QString& text, CommandHost& host, const Print& print)
{
    // The line printed and the line kept in the result are the same, so the caller's record
    // matches what the command line showed.
    const auto ended = [&](bool done, const QString& line) {
        print(line);
        return Result{text, done, line};
    };
    // Index 0 is the opening parenthesis, which start() has checked.
    qsizetype i = 1;
    skipBlanks(text, i);
    const qsizetype nameStart = i;
    while (i < text.size() && !text[i].isSpace() && text[i] != u'(' && text[i] != u')' && text[i] != u'"')
        ++i;
    const QString function = text.mid(nameStart, i - nameStart);
    if (function.compare(QLatin1String("load"), Qt::CaseInsensitive) != 0)
        return ended(false, QStringLiteral("; error: no function definition: %1").arg(function.toUpper()));
    skipBlanks(text, i);
    // Stays -1 both when no quote opens the argument and when the string is never closed, so the
    // one test below catches both.
    qsizetype end = -1;
    const QString path = i < text.size() && text[i] == u'"' ? readLispString(text, i + 1, &end) : QString();
    if (end < 0 || !text.trimmed().endsWith(u')'))
        return ended(false, QStringLiteral("; error: bad argument to LOAD: %1").arg(text));
    QString message;
    if (host.loadLisp(path, &message))
        return ended(true, QStringLiteral("Loaded \"%1\"%2").arg(path, spaced(message)));
    return ended(false, QStringLiteral("; error: LOAD failed: \"%1\"%2").arg(path, spaced(message)));
}

// QSAVE asks nothing: it hands over the save at once.
class SaveCommand : public Command
{
public:
    QString prompt() const override { return QString(); }
    Step begin(CommandHost&, const Print&) override { return handOver(Work{Work::Kind::Save, {}}); }
    Step answer(const QString&, CommandHost&, const Print&) override { return Step::Done; }
    void finish(bool ok, const QString& message, const Print& print) override
    {
        const QString line = ok ? QStringLiteral("Saved%1").arg(spaced(message))
                                : QStringLiteral("; error: QSAVE failed: %1").arg(message);
        print(line);
        end(ok, line);
    }
};

std::unique_ptr<Command> makeSaveCommand(CommandHost&, const Print&)
{
    return std::make_unique<SaveCommand>();
}

// The start of a text too long to show whole.
QString excerpt(const QString& text)
{
    constexpr qsizetype kShown = 40;
    const QString start = text.left(kShown).trimmed();
    return text.size() > kShown ? start + QStringLiteral("...") : start;
}

} // namespace

// The default for commands that print nothing of their own: the host's message becomes the outcome
// as it is.
void Command::finish(bool ok, const QString& message, const Print&)
{
    end(ok, message);
}

const QHash<QString, CommandFactory>& commandTable()
{
    // One line per command.
    static const QHash<QString, CommandFactory> table = {
        {QStringLiteral("PLOT"), makePlotCommand},
        {QStringLiteral("QSAVE"), makeSaveCommand},
    };
    return table;
}

QString readLispString(const QString& text, qsizetype start, qsizetype* end)
{
    QString out;
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            *end = i + 1;
            return out;
        }
        // A backslash that is the very last character has nothing to escape and is kept; the loop
        // then ends without a closing quote and reports -1.
        if (c != u'\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar e = text[++i];
        switch (e.unicode()) {
        case u'n': out += u'\n'; break;
        case u'r': out += u'\r'; break;
        case u't': out += u'\t'; break;
        case u'e': out += QChar(0x1b); break;
        default:
            if (e >= u'0' && e <= u'7') { // up to three octal digits
                // i already stands on the first digit. For \101 value goes 1, 8, 65, which is "A";
                // a fourth digit would be ordinary text.
                int value = 0, digits = 0;
                while (digits < 3 && i < text.size() && text[i] >= u'0' && text[i] <= u'7') {
                    value = value * 8 + (text[i].unicode() - u'0');
                    ++i;
                    ++digits;
                }
                // The digit loop stops one past the last digit, and the for loop adds one more, so
                // step back or a character would be lost.
                --i;
                out += QChar(value);
            } else {
                out += e; // \\ and \" stand for themselves, as does any other escaped character
            }
        }
    }
    *end = -1;
    return out;
}

Fed CommandLine::feed(const QString& text, CommandHost& host, const Print& print)
{
    Q_ASSERT(!m_working);
    // An input may arrive in pieces: "QSA" waits in m_pending, and a following "VE" with a line
    // end completes it to "QSAVE".
    m_rest = m_pending + text;
    m_pending.clear();
    m_at = 0;
    return proceed(host, print);
}

Fed CommandLine::finish(bool ok, const QString& message, CommandHost& host, const Print& print)
{
    Q_ASSERT(m_working && m_running);
    // Cleared before proceed() goes on, because a later command in the same text may hand over
    // work and set it again.
    m_working = false;
    m_running->finish(ok, message, print);
    Fed fed;
    // Taken before reset(), as the outcome lives in the command object. It also goes ahead of the
    // results proceed() adds, which keeps them in the order the commands ended.
    fed.results.append(Result{m_typed, m_running->carriedOut(), m_running->outcome()});
    m_running.reset();
    Fed rest = proceed(host, print);
    fed.results += rest.results;
    fed.work = rest.work;
    fed.waiting = rest.waiting;
    return fed;
}

Fed CommandLine::run(const QString& text, CommandHost& host, const Print& print)
{
    Fed fed = feed(text, host, print);
    // Each finish() may stop at the next command's work, so this repeats until the text has run
    // out or been dropped.
    while (fed.work) {
        QString message;
        const bool ok = fed.work.kind == Work::Kind::Plot ? host.plot(fed.work.plot, &message) : host.save(&message);
        Fed rest = finish(ok, message, host, print);
        fed.results += rest.results;
        fed.work = rest.work;
        fed.waiting = rest.waiting;
    }
    return fed;
}

// A command already running is left alone, as is work handed over: finish() must still be called
// for it, and then finds no more text.
void CommandLine::dropRest()
{
    m_rest.clear();
    m_at = 0;
    m_pending.clear();
}

Fed CommandLine::proceed(CommandHost& host, const Print& print)
{
    Fed fed;
    for (qsizetype i = m_at; i < m_rest.size(); ++i) {
        if (m_rest[i] != u'\r' && m_rest[i] != u'\n')
            continue;
        const QString one = m_rest.mid(m_at, i - m_at);
        if (m_rest[i] == u'\r' && i + 1 < m_rest.size() && m_rest[i + 1] == u'\n')
            ++i;
        // Moved past the line end before the input is run, so that after a stop for work the next
        // proceed() begins with the following input. For "QSAVE" with CR LF, i goes from 5 to 6
        // and m_at becomes 7.
        m_at = i + 1;
        if (!input(one, host, print, fed)) {
            if (m_at < m_rest.size())
                print(QStringLiteral("(dropped: the rest of the text)"));
            m_rest.clear();
            m_at = 0;
            return fed;
        }
        if (fed.work)
            return fed; // the rest waits for finish()
    }
    m_pending = m_rest.mid(m_at);
    m_rest.clear();
    m_at = 0;
    // Only the unfinished text is thrown away; a command waiting at a prompt keeps waiting. Text
    // of exactly the limit is still accepted.
    if (m_pending.size() > kMaxPendingInput) {
        const QString line = QStringLiteral("Command text refused: %1 characters without a line end (at most %2).")
                                 .arg(m_pending.size())
                                 .arg(kMaxPendingInput);
        print(line);
        fed.results.append(Result{excerpt(m_pending), false, line});
        m_pending.clear();
    }
    if (m_running)
        fed.waiting = m_typed;
    return fed;
}

bool CommandLine::input(const QString& text, CommandHost& host, const Print& print, Fed& fed)
{
    if (!m_running) {
        // Returns true even for an unknown command or a failed load: only a refused answer drops
        // the rest of the text, since the inputs after it were meant for prompts that will not
        // come.
        start(text, host, print, fed);
        return true;
    }
    // Fetched before answer(), which moves the command on to its next prompt; the refusal message
    // below needs the old one too.
    const QString prompt = m_running->prompt();
    print(QStringLiteral("%1: %2").arg(prompt, text));
    const Command::Step step = m_running->answer(text, host, print);
    if (step != Command::Step::Refused) {
        settle(step, fed);
        return true;
    }
    const QString line = QStringLiteral("Invalid answer \"%1\" to \"%2\": the command ends.").arg(text, prompt);
    print(line);
    fed.results.append(Result{m_typed, false, line});
    m_running.reset();
    return false;
}

void CommandLine::start(const QString& text, CommandHost& host, const Print& print, Fed& fed)
{
    const QString typed = text.trimmed();
    // An empty line does nothing here, but within a command it reaches answer(), where it can mean
    // the default.
    if (typed.isEmpty())
        return;
    print(QStringLiteral("Command: %1").arg(typed));
    if (typed.startsWith(u'(')) {
        fed.results.append(evaluateLisp(typed, host, print));
        return;
    }
    // The whole trimmed line is the name, so anything typed after it on the same line makes the
    // command unknown.
    const auto it = commandTable().constFind(commandKey(typed));
    if (it == commandTable().cend()) {
        const QString line = QStringLiteral("Unknown command \"%1\".").arg(typed);
        print(line);
        fed.results.append(Result{typed, false, line});
        return;
    }
    m_running = it.value()(host, print);
    m_typed = typed;
    settle(m_running->begin(host, print), fed);
}

// After Work the command is kept alive, because finish() must still pass it the outcome; after
// Done its result is copied out and it is destroyed.
void CommandLine::settle(Command::Step step, Fed& fed)
{
    switch (step) {
    case Command::Step::More:
    case Command::Step::Refused: // answered by input()
        return;
    case Command::Step::Work:
        m_working = true;
        fed.work = m_running->work();
        return;
    case Command::Step::Done:
        fed.results.append(Result{m_typed, m_running->carriedOut(), m_running->outcome()});
        m_running.reset();
        return;
    }
}

} // namespace cadcmd
