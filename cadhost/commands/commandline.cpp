#include "commandline.h"

namespace cadcmd {
namespace {

QString commandKey(const QString& typed)
{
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

// (load "path" [on-failure]): the only LISP this host evaluates.
void evaluateLisp(const QString& text, CommandHost& host, const Print& print)
{
    qsizetype i = 1;
    skipBlanks(text, i);
    const qsizetype nameStart = i;
    while (i < text.size() && !text[i].isSpace() && text[i] != u'(' && text[i] != u')' && text[i] != u'"')
        ++i;
    const QString function = text.mid(nameStart, i - nameStart);
    if (function.compare(QLatin1String("load"), Qt::CaseInsensitive) != 0) {
        print(QStringLiteral("; error: no function definition: %1").arg(function.toUpper()));
        return;
    }
    skipBlanks(text, i);
    qsizetype end = -1;
    const QString path = i < text.size() && text[i] == u'"' ? readLispString(text, i + 1, &end) : QString();
    if (end < 0 || !text.trimmed().endsWith(u')')) {
        print(QStringLiteral("; error: bad argument to LOAD: %1").arg(text));
        return;
    }
    QString message;
    if (host.loadLisp(path, &message))
        print(QStringLiteral("Loaded \"%1\"%2").arg(path, message.isEmpty() ? QString() : u' ' + message));
    else
        print(QStringLiteral("; error: LOAD failed: \"%1\"%2").arg(path, message.isEmpty() ? QString() : u' ' + message));
}

// QSAVE asks nothing: it saves at once and is done.
std::unique_ptr<Command> makeSaveCommand(CommandHost& host, const Print& print)
{
    QString message;
    if (host.save(&message))
        print(QStringLiteral("Saved%1").arg(message.isEmpty() ? QString() : u' ' + message));
    else
        print(QStringLiteral("; error: QSAVE failed: %1").arg(message));
    return nullptr;
}

} // namespace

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
                int value = 0, digits = 0;
                while (digits < 3 && i < text.size() && text[i] >= u'0' && text[i] <= u'7') {
                    value = value * 8 + (text[i].unicode() - u'0');
                    ++i;
                    ++digits;
                }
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

void CommandLine::feed(const QString& text, CommandHost& host, const Print& print)
{
    const QString all = m_pending + text;
    m_pending.clear();
    qsizetype begin = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i] != u'\r' && all[i] != u'\n')
            continue;
        const QString one = all.mid(begin, i - begin);
        if (all[i] == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n')
            ++i;
        begin = i + 1;
        bool dropRest = false;
        input(one, host, print, &dropRest);
        if (dropRest) {
            if (begin < all.size())
                print(QStringLiteral("(dropped: the rest of the text)"));
            return;
        }
    }
    m_pending = all.mid(begin);
}

void CommandLine::input(const QString& text, CommandHost& host, const Print& print, bool* dropRest)
{
    if (!m_running) {
        start(text, host, print);
        return;
    }
    const QString prompt = m_running->prompt();
    print(QStringLiteral("%1: %2").arg(prompt, text));
    switch (m_running->answer(text, host, print)) {
    case Command::Step::More:
        return;
    case Command::Step::Refused:
        print(QStringLiteral("Invalid answer \"%1\" to \"%2\": the command ends.").arg(text, prompt));
        *dropRest = true;
        break;
    case Command::Step::Done:
        break;
    }
    m_running.reset();
}

void CommandLine::start(const QString& text, CommandHost& host, const Print& print)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return;
    print(QStringLiteral("Command: %1").arg(typed));
    if (typed.startsWith(u'(')) {
        evaluateLisp(typed, host, print);
        return;
    }
    const auto it = commandTable().constFind(commandKey(typed));
    if (it == commandTable().cend()) {
        print(QStringLiteral("Unknown command \"%1\".").arg(typed));
        return;
    }
    m_running = it.value()(host, print);
}

} // namespace cadcmd
