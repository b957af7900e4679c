#pragma once

// "更新": writes the edited values of the information grid into the title
// blocks of the drawings open in the host, drawing by drawing, stoppable
// between drawings.

#include "host/attach.h"
#include "model/runreport.h"

#include <functional>

class GridModel;
class IDialogs;
class IProgress;

struct WriteBackControls
{
    // true: "更新" disabled, "中止" enabled; false: back to idle.
    std::function<void(bool running)> setRunning;
};

struct WriteBackOptions
{
    // Compare and report, but write nothing.
    bool dryRun = false;
    // Called as each drawing's line is added to the report.
    std::function<void(const RunReportEntry&)> onEntry;
};

enum class WriteBackEnd { NotAttached, Finished, Stopped, HostFailed };

// A drawing that received values, for a save afterwards.
struct ChangedDrawing
{
    int position = -1; // in the host's document collection
    QString name;
    QString folder;
};

struct WriteBackResult
{
    WriteBackEnd end = WriteBackEnd::NotAttached;
    // One entry per drawing visited: what was written ("TAG: old → new"; in
    // `sent`), or why nothing was, or the host's error.
    RunReport report{QStringLiteral("update")};
    QList<ChangedDrawing> changed;
};

// Button7Click. RunFlag is raised at the start and tested once per drawing,
// after the dialogs' message pump has run; the stop handler clears it. A host
// failure ends the run without a message box and puts the buttons, RunFlag
// and the progress bar back to idle; the report names the drawing and the
// error. A cell is written only when the user changed it since acquisition
// (an untouched cell may stand for a tag the drawing's first block lacked).
WriteBackResult Button7Click(host::IHostConnector& connector, IDialogs& dialogs, GridModel& infoGrid,
                             IProgress& progress, bool& RunFlag, const WriteBackControls& controls,
                             const WriteBackOptions& options = {});
