#pragma once

// The printer, paper and plot style lists: filled at the end of acquisition,
// the paper list following the chosen printer.

#include "host/attach.h"
#include "model/choicelist.h"
#include "printers.h"

class IDialogs;

struct PlotChoices
{
    ChoiceList printers; // ComboBox1
    ChoiceList papers;   // ComboBox3
    ChoiceList styles;   // ComboBox2
    QString LastPrinter;
    QString LastCtbStb;
    HostDevices hostDevices; // as the last acquisition found them
};

// The printer list's entries: the system's printers, then the host's devices.
inline WithHostDevices choicePrinters(IPrinters& system, const PlotChoices& choices)
{
    return WithHostDevices(system, choices.hostDevices);
}

// Fills the paper list with the papers of the printer at that position of the
// printer list (choicePrinters); -1 for the default printer. PaperQueryError (with
// the list left empty) when there is no such printer or it cannot be asked.
void ListPaperNames(IPrinters& printers, int printerIndex, ChoiceList& target);

// Element 0 of the drawing's plot configurations, adding "TEST" when there is
// none; nullptr when the host yields none.
std::shared_ptr<host::IAcadPlotConfiguration> firstPlotConfiguration(const std::shared_ptr<host::IAcadDocument>& doc);

// The closing step of acquisition: asks the host for its plot devices and
// the papers of those the system lacks, then fills the lists. The drawing's
// plot configuration keeps its ConfigName. Raises HostError (PaperQueryError
// included) to end the acquisition.
void PreparePlotChoices(const std::shared_ptr<host::IAcadDocument>& doc, PlotChoices& choices, IPrinters& printers);

// The user picked a printer (choices.printers.selected() set already).
void ComboBox1Change(host::IHostConnector& connector, IDialogs& dialogs, PlotChoices& choices, IPrinters& printers);
// The user picked a plot style table.
void ComboBox2Change(PlotChoices& choices);

// Position of the first entry containing "A4" (case-sensitive), or -1.
int firstA4(const ChoiceList& list);
// The plot style table chosen when none was chosen before, or the one
// chosen is gone: monochrome.ctb when the host has it (what drawings are
// usually plotted with), else the first; -1 for an empty list.
int defaultStyle(const QStringList& styles);
