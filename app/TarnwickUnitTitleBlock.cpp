// The window's title-block page: "更新" and its stop, the information grid's
// keys and clicks. The work itself is in titleblock/.

#include "TarnwickUnit.h"

#include "gridinputmethod.h"
#include "model/dialogs.h"
#include "model/runreport.h"
#include "progressbar.h"
#include "qtclipboard.h"
#include "runstatusline.h"
#include "stringgrid.h"
#include "titleblock/infogrid.h"
#include "titleblock/writeback.h"

#include <QKeyEvent>
#include <QPushButton>

void TForm5::createTitleBlockServices()
{
    static QtClipboard desktopClipboard; // holds nothing of its own
    m_clipboard = m_services.clipboard ? m_services.clipboard : &desktopClipboard;
    m_inputMethod = new GridInputMethod(StringGrid2);
}

void TForm5::Button7Click()
{
    // What is being typed is what gets written.
    StringGrid2->commitEdit();
    // No outcome of an earlier action stays up while this one runs.
    StatusLine->clear();
    ProgressBarView progress(*ProgressBar1);
    WriteBackControls controls;
    controls.setRunning = [this](bool running) {
        Button7->setEnabled(!running);
        Button3->setEnabled(running);
    };
    const WriteBackResult result =
        ::Button7Click(*m_services.host, *m_services.dialogs, StringGrid2->gridModel(), progress, RunFlag, controls);
    if (result.end != WriteBackEnd::NotAttached)
        showRunReport(result.report, QStringLiteral("更新"), QStringLiteral("update-runs.tsv"));
}

void TForm5::StringGrid2Click()
{
    ::StringGrid2Click(*m_services.host, *m_services.dialogs, StringGrid2->gridModel(), StringGrid2->row(),
                       StringGrid2->col(), *m_inputMethod);
}

void TForm5::StringGrid2KeyDown(QKeyEvent* event, bool* handled)
{
    int key = event->key();
    ::StringGrid2KeyDown(StringGrid2->gridModel(), StringGrid2->selection(), key, event->modifiers(), *m_clipboard);
    if (key == 0)
        *handled = true;
}
