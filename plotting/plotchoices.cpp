/*
 * Fills the printer, paper and plot style lists from two sources, the system's printers and the
 * host's plot devices, and refills the papers when another printer is picked. PreparePlotChoices
 * stores what the host told in PlotChoices::hostDevices before it builds the joined printer list.
 * ComboBox1Change joins the lists again from that store, without asking the host for its devices,
 * so a position in the printer list leads to the same entry in both. The drawing's first plot
 * configuration is the object all host questions go through.
 */
#include "plotchoices.h"

#include "drawings/hostattach.h"
#include "printers.h"

using host::Variant;

QString driverPaperName(const QString& name)
{
    // Keeps the text before the first NUL, at most 64 characters: "A4", NUL, "xyz" gives "A4", and
    // a 70-character name without a NUL keeps its first 64.
    const qsizetype nul = name.indexOf(QChar(u'\0'));
    return name.left(qMin<qsizetype>(nul < 0 ? name.size() : nul, 64));
}

void ListPaperNames(IPrinters& printers, int printerIndex, ChoiceList& target)
{
    // Cleared before anything can throw, so a failed query leaves no papers of the former printer
    // behind.
    target.clear();
    QString printer;
    if (printerIndex == -1) {
        const std::optional<QString> def = printers.defaultPrinter();
        if (!def)
            throw PaperQueryError(QStringLiteral("既定のプリンターがありません"));
        printer = *def;
    } else {
        const QStringList names = printers.printerNames();
        // Of the negative positions only -1 has a meaning, the default printer, and it was handled
        // above; -2 ends here, as does 3 in a list of three.
        if (printerIndex < 0 || printerIndex >= names.size())
            throw PaperQueryError(QStringLiteral("プリンター %1 がありません").arg(printerIndex));
        printer = names[printerIndex];
    }
    for (const QString& name : printers.paperNames(printer))
        target.append(driverPaperName(name));
}

int defaultStyle(const QStringList& styles)
{
    // The last name of a host's list is seldom a table to plot with
    // (screening 50%.ctb, say): take a plain one.
    const qsizetype monochrome = styles.indexOf(QStringLiteral("monochrome.ctb"));
    if (monochrome >= 0)
        return int(monochrome);
    return styles.isEmpty() ? -1 : 0;
}

int firstA4(const ChoiceList& list)
{
    for (int i = 0; i < list.items().size(); ++i)
        if (list.items()[i].contains(QStringLiteral("A4"), Qt::CaseSensitive))
            return i;
    return -1;
}

std::shared_ptr<host::IAcadPlotConfiguration> firstPlotConfiguration(const std::shared_ptr<host::IAcadDocument>& doc)
{
    auto configs = doc->PlotConfigurations();
    if (!configs)
        return nullptr;
    // An empty collection gets one configuration first, so that Item(0) below has something to
    // return.
    if (configs->Count() == 0)
        configs->Add(QStringLiteral("TEST"), Variant(qint32(0)));
    return configs->Item(Variant(qint32(0)));
}

namespace {

QStringList textsOf(const Variant& value)
{
    QStringList texts;
    for (const Variant& item : value.array().items)
        texts.append(item.toText());
    return texts;
}

// A device's papers are the host's answer for the configuration set to it;
// the configuration's own device is set back, even when a call fails.
HostDevices askHostDevices(host::IAcadPlotConfiguration& config, const QStringList& systemPrinters)
{
    HostDevices found;
    found.names = textsOf(config.GetPlotDeviceNames());
    // Devices the system's printers lack, each once; the papers of the others are not asked for
    // here, though found.names still holds them.
    QStringList own;
    for (const QString& name : found.names)
        if (!systemPrinters.contains(name) && !own.contains(name))
            own.append(name);
    if (own.isEmpty())
        return found;
    // Must be read before the loop, which overwrites ConfigName with each device in turn.
    const QString configured = config.ConfigName();
    try {
        for (const QString& name : own) {
            config.setConfigName(name);
            found.papers.insert(name, textsOf(config.GetCanonicalMediaNames()));
        }
    } catch (const host::HostError&) {
        try {
            config.setConfigName(configured);
        } catch (const host::HostError&) {
            // The host's first failure is the one to tell.
        }
        // The inner handler has ended by now, so this rethrows the failure from the loop, not one
        // from setting the name back.
        throw;
    }
    config.setConfigName(configured);
    return found;
}

} // namespace

void PreparePlotChoices(const std::shared_ptr<host::IAcadDocument>& doc, PlotChoices& c, IPrinters& printers)
{
    const auto config = firstPlotConfiguration(doc);
    if (!config)
        return;
    config->RefreshPlotDeviceInfo();
    c.hostDevices = askHostDevices(*config, printers.printerNames());
    WithHostDevices all = choicePrinters(printers, c);

    c.printers.clear();
    for (const QString& name : all.printerNames())
        c.printers.append(name);
    // A remembered printer that is no longer listed gives position -1, which ListPaperNames takes
    // as the default printer.
    if (!c.LastPrinter.isEmpty())
        c.printers.select(int(c.printers.items().indexOf(c.LastPrinter)));
    else
        c.printers.select(c.printers.items().isEmpty() ? -1 : 0);

    config->RefreshPlotDeviceInfo();
    ListPaperNames(all, c.printers.selected(), c.papers);
    c.papers.select(firstA4(c.papers));

    const Variant names = config->GetPlotStyleTableNames();
    const host::VariantArray& array = names.array();
    if (qint64(array.lowerBound) + qint64(array.items.size()) - 1 > 0) { // the upper bound
        c.styles.clear();
        // Positions start at the array's own lower bound: with bound 1 and 3 items the loop reads
        // 1, 2 and 3. The sum is made in 64 bits so that it cannot overflow.
        const qint64 end = qint64(array.lowerBound) + qint64(array.items.size());
        for (qint64 i = array.lowerBound; i < end; ++i)
            c.styles.append(array.at(qint32(i)).toText());
        int chosen = -1;
        if (!c.LastCtbStb.isEmpty())
            chosen = int(c.styles.items().lastIndexOf(c.LastCtbStb));
        c.styles.select(chosen >= 0 ? chosen : defaultStyle(c.styles.items()));
    }
}

void ComboBox1Change(host::IHostConnector& connector, IDialogs& dialogs, PlotChoices& c, IPrinters& printers)
{
    // Remembered before attaching, so the user's pick is kept even when no host answers.
    if (c.printers.hasSelection())
        c.LastPrinter = c.printers.selectedText();
    const auto app = attachOrTell(connector, dialogs, host::RefusalText::Acquire);
    if (!app)
        return;
    try {
        const auto config = firstPlotConfiguration(app->ActiveDocument());
        if (!config)
            return;
        config->setConfigName(c.printers.selectedText());
        WithHostDevices all = choicePrinters(printers, c);
        ListPaperNames(all, c.printers.selected(), c.papers);
        c.papers.setSorted(true);
        c.papers.select(firstA4(c.papers));
    } catch (const host::HostError&) {
        // Ends the handler without a message; what was done stays.
    }
}

void ComboBox2Change(PlotChoices& c)
{
    if (c.styles.hasSelection())
        c.LastCtbStb = c.styles.selectedText();
}
