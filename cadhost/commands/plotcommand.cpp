// PLOT, detailed configuration: seventeen prompts (eighteen when the plot
// goes to a file), each answered by one input.

#include "commandline.h"

#include <QLocale>
#include <cmath>
#include <optional>

namespace cadcmd {
namespace {

// Empty input gives the fallback; nullopt means the text is no answer at all, which callers turn
// into a refusal.
std::optional<bool> yesNo(const QString& input, bool fallback)
{
    const QString a = input.trimmed().toUpper();
    if (a.isEmpty())
        return fallback;
    if (a == u"Y" || a == u"YES")
        return true;
    if (a == u"N" || a == u"NO")
        return false;
    return std::nullopt;
}

// A positive number with a decimal point or the user's decimal comma.
std::optional<double> positiveNumber(QString text)
{
    text = text.trimmed();
    // One comma and no point: "2,5" is read as 2.5. In any other mix the text is left as typed for
    // the parser to judge.
    if (text.count(u',') == 1 && !text.contains(u'.'))
        text.replace(u',', u'.');
    bool ok = false;
    // The C locale keeps the result independent of the system's language settings. Infinity, NaN,
    // zero and negative values are turned away, as a scale needs two finite positive sides.
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(v) || v <= 0)
        return std::nullopt;
    return v;
}

// Commas are not converted here, because offset() has already used them to separate x from y. Zero
// and negative numbers are allowed.
std::optional<double> anyNumber(const QString& text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// Walks through numbered steps: prompt() words the question for m_step, take() judges the answer
// to it, and answer() moves on. The numbers in both switches and in answer() must stay in line, or
// an answer would be stored under the wrong question.
class PlotCommand : public Command
{
public:
    // Works on its own copy of the setup: the answers reach the drawing only if step 16 is told to
    // save them.
    explicit PlotCommand(CommandHost& host) : m_setup(host.pageSetup()) {}

    QString prompt() const override
    {
        switch (m_step) {
        case 0: return QStringLiteral("Detailed plot configuration? [Yes/No] <Yes>");
        case 1: return QStringLiteral("Enter a layout name [Model] <Model>");
        case 2: return QStringLiteral("Enter an output device name <%1>").arg(m_setup.device);
        case 3: return QStringLiteral("Enter paper size <%1>").arg(m_setup.paper);
        case 4: return QStringLiteral("Enter paper units [Inches/Millimeters] <Millimeters>");
        case 5: return QStringLiteral("Enter drawing orientation [Portrait/Landscape] <Landscape>");
        case 6: return QStringLiteral("Plot upside down? [Yes/No] <No>");
        case 7: return QStringLiteral("Enter plot area [Display/Extents/Limits] <Limits>");
        case 8: return QStringLiteral("Enter plot scale (Plotted units=Drawing Units) or [Fit] <Fit>");
        case 9: return QStringLiteral("Enter plot offset (x,y) or [Center] <Center>");
        case 10: return QStringLiteral("Plot with plot styles? [Yes/No] <Yes>");
        case 11: return QStringLiteral("Enter plot style table name (enter . for none) <%1>").arg(m_setup.styleTable);
        case 12: return QStringLiteral("Plot with lineweights? [Yes/No] <Yes>");
        case 13: return QStringLiteral("Enter shade plot setting [As displayed] <As displayed>");
        case 14: return QStringLiteral("Write the plot to a file? [Yes/No] <No>");
        case 15: return QStringLiteral("Enter file name");
        case 16: return QStringLiteral("Save changes to page setup? [Yes/No] <No>");
        default: return QStringLiteral("Proceed with plot? [Yes/No] <Yes>");
        }
    }

    Step answer(const QString& input, CommandHost& host, const Print& print) override
    {
        // A refused answer leaves m_step where it is, but the command line then ends the command,
        // so the question is not asked again.
        if (!take(input.trimmed(), host, print))
            return Step::Refused;
        ++m_step;
        // Step 15 asks for the file name and is passed over when step 14 was answered No: the
        // count goes from 14 to 16.
        if (m_step == 15 && !m_toFile)
            ++m_step;
        // 17 is the last question; m_step reaches 18 only once that is answered.
        if (m_step <= 17)
            return Step::More;
        // take() has already printed the cancellation, so here it is only recorded as the outcome.
        if (!m_proceed) {
            end(false, QStringLiteral("Plot cancelled."));
            return Step::Done;
        }
        PlotJob job{m_setup, m_toFile ? m_file : QString()};
        job.layout = m_layout;
        return handOver(Work{Work::Kind::Plot, job});
    }

    void finish(bool ok, const QString& message, const Print& print) override
    {
        print(ok ? QStringLiteral("Plot sent: %1").arg(message) : QStringLiteral("Plot failed: %1").arg(message));
        end(ok, message);
    }

private:
    // The flag is written only for a valid answer; a refused one leaves the old value.
    bool setFlag(const QString& a, bool fallback, bool& flag)
    {
        const auto v = yesNo(a, fallback);
        if (v)
            flag = *v;
        return v.has_value();
    }

    bool take(const QString& a, CommandHost& host, const Print& print)
    {
        const QString upper = a.toUpper();
        switch (m_step) {
        case 0: {
            bool detailed = true;
            // No is refused just like an unreadable answer, and so ends the command.
            return setFlag(a, true, detailed) && detailed; // only the detailed form is offered
        }
        case 1: {
            if (a.isEmpty() || upper == u"MODEL") {
                m_layout.clear();
                return true;
            }
            const QStringList layouts = host.layouts();
            for (const QString& name : layouts) {
                if (name.compare(a, Qt::CaseInsensitive) == 0) {
                    // Keeps the host's spelling rather than the typed one, since the comparison
                    // ignores letter case.
                    m_layout = name;
                    return true;
                }
            }
            return false;
        }
        case 2: return choose(a, host.devices(), m_setup.device);
        // The papers depend on the device chosen in step 2, so that step must come first. An empty
        // answer here is refused when the new device does not list the paper already set.
        case 3: return choose(a, host.papers(m_setup.device), m_setup.paper);
        case 4:
            // Empty input means the default shown in the prompt, not the value from the drawing's
            // setup: a setup in inches changes to millimetres on a bare Enter. The orientation,
            // area, scale, offset and yes/no questions work the same way; device, paper and style
            // table keep the current value.
            if (a.isEmpty() || upper == u"M" || upper == u"MILLIMETERS")
                m_setup.inches = false;
            else if (upper == u"I" || upper == u"INCHES")
                m_setup.inches = true;
            else
                return false;
            return true;
        case 5:
            if (a.isEmpty() || upper == u"L" || upper == u"LANDSCAPE")
                m_setup.landscape = true;
            else if (upper == u"P" || upper == u"PORTRAIT")
                m_setup.landscape = false;
            else
                return false;
            return true;
        case 6: return setFlag(a, false, m_setup.upsideDown);
        case 7:
            if (a.isEmpty() || upper == u"L" || upper == u"LIMITS")
                m_setup.extents = false;
            else if (upper == u"E" || upper == u"EXTENTS" || upper == u"D" || upper == u"DISPLAY")
                m_setup.extents = true; // the host has no display: the extents stand in for it
            else
                return false;
            return true;
        case 8: return scale(a);
        case 9: return offset(a);
        case 10: return setFlag(a, true, m_setup.useStyles);
        case 11:
            // Tested before choose(), which would look for a table of that name. It clears the
            // name but leaves useStyles as answered in step 10.
            if (a == u".") {
                m_setup.styleTable.clear();
                return true;
            }
            return choose(a, host.styleTables(), m_setup.styleTable);
        case 12: return setFlag(a, true, m_setup.lineweights);
        case 13: return a.isEmpty() || upper == u"A" || upper == u"AS DISPLAYED";
        case 14: return setFlag(a, false, m_toFile);
        case 15:
            // The answer was trimmed by answer(), so a name of blanks only counts as empty and is
            // refused.
            m_file = a;
            return !a.isEmpty();
        case 16: {
            bool save = false;
            if (!setFlag(a, false, save))
                return false;
            if (save) {
                // Happens before the final question, so the saved setup stays even if the plot is
                // then cancelled. The layout and the output file are not part of it.
                host.savePageSetup(m_setup);
                print(QStringLiteral("Page setup saved in the drawing's plot configuration."));
            }
            return true;
        }
        default:
            if (!setFlag(a, true, m_proceed))
                return false;
            if (!m_proceed)
                print(QStringLiteral("Plot cancelled."));
            return true;
        }
    }

    // An exact name from the list; empty input keeps the current one when it is listed.
    static bool choose(const QString& a, const QStringList& names, QString& value)
    {
        // Unlike layout names, these must match in letter case too. The current value is checked
        // against the list as well, so one that is no longer offered cannot slip through on a bare
        // Enter.
        const QString wanted = a.isEmpty() ? value : a;
        if (!names.contains(wanted))
            return false;
        value = wanted;
        return true;
    }

    bool scale(const QString& a)
    {
        if (a.isEmpty() || a.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0
            || a.compare(QLatin1String("FIT"), Qt::CaseInsensitive) == 0) {
            // The two unit fields keep their earlier numbers; only fit changes.
            m_setup.fit = true;
            return true;
        }
        // A colon is looked for first, then an equals sign: "1:50" and "1=50" both give 1 paper
        // unit for 50 drawing units.
        qsizetype sep = a.indexOf(u':');
        if (sep < 0)
            sep = a.indexOf(u'=');
        if (sep < 0)
            return false;
        const auto paper = positiveNumber(a.left(sep));
        const auto drawing = positiveNumber(a.mid(sep + 1));
        // Both sides are checked before m_setup is touched, so a refused scale changes nothing.
        if (!paper || !drawing)
            return false;
        m_setup.fit = false;
        m_setup.paperUnits = *paper;
        m_setup.drawingUnits = *drawing;
        return true;
    }

    bool offset(const QString& a)
    {
        if (a.isEmpty() || a.compare(QLatin1String("C"), Qt::CaseInsensitive) == 0
            || a.compare(QLatin1String("CENTER"), Qt::CaseInsensitive) == 0) {
            m_setup.centered = true;
            return true;
        }
        // Exactly two parts are needed: "10,-5" gives x 10 and y -5, while "1,5,2" has three parts
        // and is refused. A fraction must therefore be typed with a point.
        const QStringList xy = a.split(u',');
        if (xy.size() != 2)
            return false;
        const auto x = anyNumber(xy[0]);
        const auto y = anyNumber(xy[1]);
        if (!x || !y)
            return false;
        m_setup.centered = false;
        m_setup.offset[0] = *x;
        m_setup.offset[1] = *y;
        return true;
    }

    PageSetup m_setup;
    QString m_layout; // empty: model space
    // The question being asked, 0 to 17; 18 once the last one is answered.
    int m_step = 0;
    // Set in step 14; decides whether step 15 is asked and whether the job carries a file name.
    bool m_toFile = false;
    QString m_file;
    bool m_proceed = true;
};

} // namespace

std::unique_ptr<Command> makePlotCommand(CommandHost& host, const Print&)
{
    return std::make_unique<PlotCommand>(host);
}

} // namespace cadcmd
