#pragma once

// One command-line run's picture of the host: the two setting files read as
// the window reads them, the grids acquired into models with no widgets.

#include "config/settings.h"
#include "drawings/acquisition.h"
#include "drawings/limitscheck.h"
#include "model/dialogs.h"
#include "model/gridmodel.h"
#include "model/gridview.h"
#include "model/progress.h"
#include "plotting/plotchoices.h"
#include "plotting/printers.h"

#include <QTextStream>
#include <functional>

namespace cli {

// Each line of text headed "tarnwick: " (once), as every line the command
// line writes to standard error is.
QString errorLines(const QString& text);

// Messages that the window shows in boxes go to the error stream.
class StreamDialogs : public IDialogs
{
public:
    explicit StreamDialogs(QTextStream& err) : m_err(err) {}
    void showMessage(const QString& text) override { m_err << errorLines(text) << Qt::endl; }
    void showNote(const QString& text) override { m_err << errorLines(text) << Qt::endl; }
    bool confirm(const QString&) override { return true; }
    void processMessages() override {}

private:
    QTextStream& m_err;
};

// A failure that ends a command with exit code 1, its text for stderr.
struct CommandError
{
    QString message;
};

class Session
{
public:
    // Reads the definition file and the settings file beside the program.
    // Throws CommandError when either cannot be read.
    Session(const QString& programPath, host::IHostConnector& connector, IPrinters* printers, QTextStream& err);

    // Runs acquisition as "取得" does, the count and the sort included, and
    // prepares the plot lists when asked (only a plot needs them). Throws
    // CommandError when the attach fails or a host call fails while drawings
    // are read. When only the preparation of the plot lists fails (neither
    // the system nor the host offers a printer, say), the rows are still
    // counted and sorted, a warning goes to stderr and false comes back.
    enum class PlotChoicesNeeded { No, Yes };
    bool acquire(PlotChoicesNeeded choices = PlotChoicesNeeded::No);

    // Compares each listed drawing's extents with its limits, as the window
    // does after 取得, marking the rows (drawingList().warning) and keeping
    // the result by row. Host failures leave rows unknown.
    const ListedLimits& checkLimits();
    const ListedLimits& limits() const { return m_limits; }

    // The files of every drawing open in the host now (not only the listed
    // ones): what no file the command writes may replace. Throws
    // CommandError when the host cannot tell.
    QStringList openDrawings();

    const tarnwick::TarnwickSettings& settings() const { return m_settings; }
    tarnwick::TarnwickSettings& settings() { return m_settings; }
    GridModel& drawingList() { return m_list; }
    GridModel& infoGrid() { return m_info; }
    QString folder() const { return m_folder; }
    host::IHostConnector& connector() { return m_connector; }
    IDialogs& dialogs() { return m_dialogs; }
    PlotChoices& plotChoices() { return m_plot; }
    IPrinters& printers() { return m_printers; }
    QString programPath() const { return m_programPath; }

private:
    QString m_programPath;
    host::IHostConnector& m_connector;
    StreamDialogs m_dialogs;
    QTextStream& m_err;
    NoPrinters m_noPrinters;
    OncePerRunPrinters m_printers;
    PlotChoices m_plot;
    tarnwick::TarnwickSettings m_settings;
    GridModel m_list{9};
    GridModel m_info{18};
    HeadlessGridView m_listView{m_list};
    HeadlessGridView m_infoView{m_info};
    ProgressState m_progress;
    QString m_folder;
    ListedLimits m_limits;
};

} // namespace cli
