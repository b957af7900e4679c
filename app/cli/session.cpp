/*
 * Holds the state of one command line run: settings, definitions, the two grids and the plot
 * choices. The constructor loads the files and lays out the grids; acquire then fills the grids
 * from the host, and checkLimits works on the rows it listed. openDrawings and checkLimits attach
 * to the host again on each call instead of keeping a connection. Most failures become
 * CommandError.
 */
#include "session.h"

#include "app/definitions.h"
#include "config/attdefs.h"
#include "config/programfiles.h"
#include "config/textfile.h"
#include "drawings/gridlayout.h"
#include "drawings/opendrawings.h"
#include "drawings/sorting.h"

namespace cli {

// Lines that already have the prefix are left alone, so applying this twice changes nothing:
// "a\ntarnwick: b" becomes "tarnwick: a\ntarnwick: b". An empty line gets the prefix too.
QString errorLines(const QString& text)
{
    static const QString head = QStringLiteral("tarnwick: ");
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (!line.startsWith(head))
            line.prepend(head);
    return lines.join(u'\n');
}

namespace {

// What the window's controls hold before the settings file is read.
tarnwick::TarnwickSettings windowDefaults()
{
    tarnwick::TarnwickSettings s;
    s.BlkName1 = QStringLiteral("TITLE");
    s.AttName1 = QStringLiteral("ZSHEET");
    s.BlkName2 = QStringLiteral("TITLE");
    s.AttName2 = QStringLiteral("ZITEM9");
    s.FileName = QStringLiteral("TBTOTOP.lsp");
    s.Command = QStringLiteral("TBTOTOP");
    s.FNameWidth = 230;
    s.UseVBA = true;
    return s;
}

} // namespace

// Without printers the reference binds to the session's own m_noPrinters, so later code needs no
// null test.
Session::Session(const QString& programPath, host::IHostConnector& connector, IPrinters* printers, QTextStream& err)
    : m_programPath(programPath), m_connector(connector), m_dialogs(err), m_err(err),
      m_printers(printers ? *printers : m_noPrinters), m_settings(windowDefaults())
{
    m_list.setFixedCols(1);
    m_info.setFixedCols(2);
    layOutDrawingList(m_list);
    layOutInfoGrid(m_info);
    try {
        tarnwick::LoadAttDefs(tarnwick::definitionFilePath(programPath));
        tarnwick::readSettings(tarnwick::settingsFilePath(programPath), m_settings);
    } catch (const tarnwick::ConfigFileError& e) {
        throw CommandError{e.message()};
    }
    SetupInfoColumns(m_info, 2);
    // The first two definitions come from the settings, replacing whatever LoadAttDefs left there,
    // so both files must be read by now.
    AttDefs[0] = TBcadAtt{m_settings.BlkName1, m_settings.AttName1, QString(), 0, false, false};
    AttDefs[1] = TBcadAtt{m_settings.BlkName2, m_settings.AttName2, QString(), 0, false, false};
    // runPlot copies these two back into the settings after a successful plot.
    m_plot.LastPrinter = m_settings.LastPrinter;
    m_plot.LastCtbStb = m_settings.LastCtbStb;
}

// Returns false only when the plot choices failed; the caller may still print what was listed
// before that.
bool Session::acquire(PlotChoicesNeeded choices)
{
    AcquisitionTarget target;
    target.drawingList = &m_list;
    target.drawingListView = &m_listView;
    target.infoGrid = &m_info;
    target.infoGridView = &m_infoView;
    target.showFolder = [this](const QString& folder) { m_folder = folder; };
    target.showListedCount = [](const QString&) {};
    target.progress = &m_progress;
    AcquisitionClosing closing;
    if (choices == PlotChoicesNeeded::Yes)
        closing.preparePlotChoices = [this](const std::shared_ptr<host::IAcadDocument>& doc) {
            PreparePlotChoices(doc, m_plot, m_printers);
        };
    closing.sortBySheetNumber = [this] {
        SortGridRows(m_list, kSheetCol, -1, false);
        const int col = definitionColumn(m_settings.BlkName1, m_settings.AttName1);
        // Without a column for the first definition the info grid keeps its order.
        if (col >= 0)
            SortGridRows(m_info, col, -1, false);
    };
    const AcquisitionResult result = acquireDrawings(m_connector, m_dialogs, target, closing);
    switch (result.end) {
    case AcquisitionEnd::NotAttached:
        throw CommandError{}; // the attach message is already out
    case AcquisitionEnd::HostFailed:
        throw CommandError{result.error};
    case AcquisitionEnd::PlotChoicesFailed:
        m_err << QStringLiteral("tarnwick: 印刷の設定を準備できません (%1)").arg(result.error) << Qt::endl;
        return false;
    case AcquisitionEnd::Done:
        break;
    }
    return true;
}

// Asks the host afresh, so runPlot can call it again after plotting and fall back on its earlier
// list if this throws.
QStringList Session::openDrawings()
{
    const host::Attachment attached = m_connector.attach();
    if (!attached.app)
        throw CommandError{QStringLiteral("tarnwick: 開いている図面を確かめられません: %1").arg(attached.cause)};
    try {
        return openDrawingFiles(*attached.app);
    } catch (const host::HostError& e) {
        throw CommandError{QStringLiteral("tarnwick: 開いている図面を確かめられません: %1").arg(e.message())};
    }
}

const ListedLimits& Session::checkLimits()
{
    // Cleared first, so a failed attach yields empty limits, not those of an earlier call, and
    // does not throw.
    m_limits = {};
    const host::Attachment attached = m_connector.attach();
    if (attached.app)
        m_limits = checkListedLimits(*attached.app, m_list, &m_progress);
    return m_limits;
}

} // namespace cli
