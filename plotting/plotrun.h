#pragma once

// The batch plot run: every ticked row of the drawing list, in grid order,
// made current, its first plot configuration set from the lists, regenerated,
// the run-on-plot file and command sent, then plotted through the plot object
// or the PLOT command with its answers.

#include "host/attach.h"
#include "model/runreport.h"

#include <QSize>

#include <functional>

class GridModel;
class IDialogs;
class IProgress;
struct PlotChoices;

// What the run reads from the window as it goes.
struct PlotRunWindow
{
    GridModel* drawingList = nullptr;                 // StringGrid1
    PlotChoices* choices = nullptr;                   // the three lists, LastPrinter, LastCtbStb
    IProgress* progress = nullptr;                    // ProgressBar1
    bool* runFlag = nullptr;                          // RunFlag
    QString acquiredFolder;                           // the folder the rows were listed from
    QString lispFolder;                               // where the run-on-plot file is looked for, with separator
    std::function<QString()> runOnPlotFile;           // Edit7
    std::function<QString()> runOnPlotCommand;        // Edit8, read for every drawing
    std::function<bool()> useVba;                     // CheckBox1, read for every drawing
    std::function<void(bool printing, bool stopping)> setButtons; // Button2, Button4 enabled
    std::function<int()> tickedCount;                 // for the print button when back to idle
};

struct PlotRunOptions
{
    bool dryRun = false; // record what would be sent, send nothing to the host
    // The PLOT command's layout answer instead of "model" (the command line's
    // --layout); the window never sets it.
    QString layout;
    // Plots to files instead of the device (a set PDF): the file for the
    // drawing of a row (1-based). The PLOT answers then say so, whatever
    // useVba says: PlotToDevice cannot write to a file.
    std::function<QString(int row)> outputFile;
    // What a drawing's line says in place of the host's words on where its
    // plot went (a sheet's place in a set rather than a file soon deleted).
    std::function<QString(int row, const QString& where)> outputPlace;
    // A dry run's previews: the host draws each drawing it would plot, as
    // it would plot it, into this folder ("<No.>-<name>.png", at most
    // previewSize pixels). A preview the host cannot draw or that cannot be
    // written fails its drawing.
    // The layout option applies to previews too; a dry run with a layout
    // checks that each drawing has it, as the host's plot would.
    QString previewFolder;
    QSize previewSize{1024, 1024};
    // The open drawings' files, which no preview may replace.
    QStringList openDrawings;
    // Called as each drawing's line is added to the report.
    std::function<void(const RunReportEntry&)> onEntry;
};

// The text of the LISP load: the path as a LISP string, with backslashes
// doubled and double quotes escaped, so that no file name can end the string.
QString lispLoadCommand(const QString& lispPath);

// The 18 PLOT answers, each ended by CR.
// layout: the layout answer; empty answers "model", as the window always does.
// outputFile: when not empty, the plot is written to this file.
QString plotAnswerText(const QString& printer, const QString& paper, const QString& scaleText,
                       const QString& plotStyle, const QString& layout = {}, const QString& outputFile = {});

// Where a dry run writes the preview of a drawing: "<No.>-<name>.png".
QString previewFile(const QString& folder, const QString& number, const QString& fileName);

// Runs the whole plot run as "印刷" does. The report tells what happened to
// every visited row; it is empty when the run ended before plotting (no
// attach, answer No, no printer or plot style chosen).
RunReport Button2Click(host::IHostConnector& connector, IDialogs& dialogs, const PlotRunWindow& window,
                       const PlotRunOptions& options = {});

// The drawing of a drawing list row as the run would plot it now, with the
// lists' printer, paper (none: "A4") and plot style table and the row's
// scale, drawn by the host as PNG of at most size pixels. Empty with the
// reason when there is nothing to show (no host, no choice, a row whose
// position holds another drawing since acquisition, a host that cannot).
QByteArray previewRow(host::IHostConnector& connector, const GridModel& list, const PlotChoices& choices,
                      const QString& acquiredFolder, int row, const QSize& size, QString* why);

// "中止": clears RunFlag and lets pending messages through.
void Button4Click(bool& runFlag, IDialogs& dialogs);
