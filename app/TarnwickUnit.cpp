/*
 * Runs the program's window from start to exit: it sets up the controls, loads the definition and
 * settings files, answers clicks and keys, and saves both files at the end. Acquisition fills the
 * drawing list in StringGrid1 and the information grid in StringGrid2; sorting, ticking, the
 * limits check and the preview then work on those grids. StringGrid4 holds the definitions that
 * give StringGrid2 its columns. The plot choices in Plot and the folder in m_acquiredFolder are
 * shared with the plotting handlers. Creation has a fixed order, because handlers and settings
 * need the controls, and saving at exit depends on what loading achieved.
 */
#include "TarnwickUnit.h"

#include "acquisition.h"
#include "limitscheck.h"
#include "config/attdefs.h"
#include "config/programfiles.h"
#include "config/settings.h"
#include "config/textfile.h"
#include "definitions.h"
#include "drawinglist.h"
#include "gridlayout.h"
#include "model/dialogs.h"
#include "plotting/plotrun.h"
#include "previewwindow.h"
#include "progressbar.h"
#include "runstatusline.h"
#include "sorting.h"
#include "stringgrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

// The order of the calls matters: createControls sets the control pointers that the later steps
// dereference, and FormCreate reads its defaults back from those controls. The page signal is
// connected last for the reason given there.
TForm5::TForm5(const FormServices& services, QWidget* parent) : QWidget(parent), m_services(services)
{
    // Why the host could not be reached, and what to do, goes to the status line.
    m_notingDialogs = std::make_unique<NotingDialogs>(*services.dialogs, [this](const QString& text) {
        // StatusLine is still nullptr when the wrapper is made, so a message before createControls
        // has no line to go to.
        if (StatusLine)
            StatusLine->showReport(text, text + u'\n');
    });
    // The form's own copy of the services is redirected to the wrapper; the caller's struct keeps
    // its original pointer. Code that takes m_services.dialogs after this point therefore reports
    // to the status line as well.
    m_services.dialogs = m_notingDialogs.get();
    createControls();
    createTitleBlockServices();
    // This tick is also the default of UseVBA: FormCreate reads it through currentSettings before
    // it reads the settings file, so it must be set before that call.
    CheckBox1->setChecked(true);
    wireHandlers();
    FormCreate();
    // Page changes by the user only: showing the first page during creation
    // does not count.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TForm5::PageControl1Change);
}

TForm5::~TForm5()
{
    // The child controls are deleted later, by the QWidget destructor, so their texts and widths
    // can still be read here for saving.
    FormDestroy();
}

// Returns true when the step ran to its end and false when an exception cut it short, after its
// text was shown. Callers use the result to decide whether a following step may run. Exceptions
// that match neither handler pass through to the caller.
template <class Step>
bool TForm5::runStep(Step step)
{
    try {
        step();
        return true;
    } catch (const tarnwick::ConfigFileError& e) {
        m_services.dialogs->showMessage(e.message());
    } catch (const std::exception& e) {
        m_services.dialogs->showMessage(QString::fromUtf8(e.what()));
    }
    return false;
}

void TForm5::wireHandlers()
{
    // A handler's error that nobody catches is shown with its text.
    auto guarded = [this](void (TForm5::*handler)()) {
        // The handler pointer is captured by value, since the outer lambda's parameter is gone by
        // the time the signal fires. Exceptions end in runStep because they must not travel out of
        // a slot into Qt's signal code.
        return [this, handler]() { runStep([&] { (this->*handler)(); }); };
    };
    connect(Button1, &QPushButton::clicked, this, guarded(&TForm5::Button1Click));
    connect(SpeedButton1, &QToolButton::clicked, this, guarded(&TForm5::SpeedButton1Click));
    connect(SpeedButton2, &QToolButton::clicked, this, guarded(&TForm5::SpeedButton2Click));
    connect(SpeedButton4, &QToolButton::clicked, this, guarded(&TForm5::SpeedButton4Click));
    connect(SpeedButton7, &QToolButton::clicked, this, guarded(&TForm5::SpeedButton7Click));
    connect(SpeedButton8, &QToolButton::clicked, this, guarded(&TForm5::SpeedButton8Click));
    connect(SpeedButton9, &QToolButton::clicked, this, guarded(&TForm5::SpeedButton9Click));
    connect(SpeedButton10, &QToolButton::clicked, this, guarded(&TForm5::SpeedButton10Click));
    connect(SpeedButton11, &QToolButton::clicked, this, guarded(&TForm5::SpeedButton11Click));
    connect(SpeedButton5, &QToolButton::clicked, this, guarded(&TForm5::SpeedButton5Click));
    connect(SpeedButton12, &QToolButton::clicked, this, guarded(&TForm5::SpeedButton12Click));
    connect(SpeedButton13, &QToolButton::clicked, this, guarded(&TForm5::SpeedButton13Click));
    connect(SpeedButton6, &QToolButton::clicked, this, guarded(&TForm5::SpeedButton6Click));
    connect(StringGrid1, &StringGrid::gridClick, this, guarded(&TForm5::StringGrid1Click));
    // The wrapper takes handlers without parameters, so handlers that need the event or a position
    // are connected directly.
    connect(StringGrid1, &StringGrid::gridKeyDown, this, &TForm5::StringGrid1KeyDown);
    connect(StringGrid1, &StringGrid::gridMouseDown, this, &TForm5::StringGrid1MouseDown);
    // A pick by the user; selections made by the program raise no event.
    connect(ComboBox1, &QComboBox::activated, this, [this, guarded](int index) {
        // The choice goes into Plot before the handler runs, because the handler works on Plot and
        // does not read the combo box.
        Plot.printers.select(index);
        guarded(&TForm5::ComboBox1Change)();
    });
    connect(ComboBox2, &QComboBox::activated, this, [this, guarded](int index) {
        Plot.styles.select(index);
        guarded(&TForm5::ComboBox2Change)();
    });
    // A new paper needs no follow-up work, so it is just recorded in Plot.
    connect(ComboBox3, &QComboBox::activated, this, [this](int index) { Plot.papers.select(index); });
    connect(Button2, &QPushButton::clicked, this, guarded(&TForm5::Button2Click));
    Button2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Button2, &QWidget::customContextMenuRequested, this, &TForm5::Button2ContextMenu);
    connect(Button4, &QPushButton::clicked, this, guarded(&TForm5::Button4Click));
    connect(Button7, &QPushButton::clicked, this, guarded(&TForm5::Button7Click));
    // The stop button of the title-block page shares the handler of the plot page's stop button:
    // both runs are given the same RunFlag.
    connect(Button3, &QPushButton::clicked, this, guarded(&TForm5::Button4Click));
    connect(StringGrid2, &StringGrid::gridClick, this, guarded(&TForm5::StringGrid2Click));
    connect(StringGrid2, &StringGrid::gridKeyDown, this, &TForm5::StringGrid2KeyDown);
}

// Works from defaults to stored values: the fields get their built-in texts, the grids their
// layout, then the definition file and last the settings file are read. Moving the settings
// earlier would let the defaults overwrite them.
void TForm5::FormCreate()
{
    PageControl1->setCurrentIndex(0);
    Edit1->setText(QString());
    Edit2->setText(QString());
    Edit3->setText(QStringLiteral("TITLE"));
    Edit4->setText(QStringLiteral("ZSHEET"));
    Edit5->setText(QStringLiteral("TITLE"));
    Edit6->setText(QStringLiteral("ZITEM9"));
    Edit7->setText(QStringLiteral("TBTOTOP.lsp"));
    Edit8->setText(QStringLiteral("TBTOTOP"));
    setWindowTitle(QApplication::applicationDisplayName());

    layOutDrawingList(StringGrid1->gridModel());
    layOutInfoGrid(StringGrid2->gridModel());

    StringGrid4->setCellsEditable(true);
    StringGrid4->setDefaultColWidth(60);
    StringGrid4->setColWidth(0, 30);
    StringGrid4->setColWidth(1, 80);
    const char16_t* definitionCaptions[] = {u"No.", u"表示名称", u"ブロック名", u"属性名", u"表示幅", u"IME"};
    for (int c = 0; c < 6; ++c)
        StringGrid4->setCell(c, 0, QString::fromUtf16(definitionCaptions[c]));

    const QString definitionPath = tarnwick::definitionFilePath(m_services.programPath);
    if (!runStep([&] { tarnwick::LoadAttDefs(definitionPath); })) {
        // Nothing was read from the file, so the save at exit must not
        // replace it with an empty one.
        m_definitionsUnread = true;
    }
    ShowAttDefs(StringGrid4->gridModel());
    SetupInfoColumns(StringGrid2->gridModel(), 2);
    // Width zero hides the last column without removing it, and SpeedButton10Click still sorts by
    // it. It is set after SetupInfoColumns so that it applies to the column that is last by then.
    StringGrid2->setColWidth(StringGrid2->colCount() - 1, 0);

    // If reading throws, applySettings is not reached and the controls keep their defaults, while
    // creation goes on.
    runStep([&] {
        // What the controls hold now is the default of each key.
        tarnwick::TarnwickSettings s = currentSettings();
        tarnwick::readSettings(tarnwick::settingsFilePath(m_services.programPath), s);
        applySettings(s);
    });

    // The sheet and page number definitions, once per run.
    AttDefs[0] = TBcadAtt{Edit3->text(), Edit4->text(), QString(), 0, false, false};
    // Both entries are filled after applySettings, so they take the block and attribute names from
    // the settings file and not the built-in ones.
    AttDefs[1] = TBcadAtt{Edit5->text(), Edit6->text(), QString(), 0, false, false};
    // From here on FormDestroy may save. Before this point the controls could hold values that
    // were not yet loaded, and saving them would overwrite the user's files.
    m_created = true;
}

void TForm5::FormDestroy()
{
    if (!m_created)
        return;
    // Cleared before the saving starts, so a second call, for example a direct one followed by the
    // destructor's, does nothing.
    m_created = false;
    // The definitions are saved first; if that fails, the settings are not written either. With
    // m_definitionsUnread set the step does nothing and counts as done, so the settings are still
    // saved.
    if (!runStep([&] {
            if (!m_definitionsUnread)
                SpeedButton6Click();
        }))
        return;
    runStep([&] {
        tarnwick::writeSettings(tarnwick::settingsFilePath(m_services.programPath), currentSettings());
    });
}

// The counterpart of applySettings: a setting added to one must be added to the other, or it is
// lost between two runs.
tarnwick::TarnwickSettings TForm5::currentSettings() const
{
    tarnwick::TarnwickSettings s;
    s.LastPrinter = LastPrinter;
    s.LastCtbStb = LastCtbStb;
    s.BlkName1 = Edit3->text();
    s.AttName1 = Edit4->text();
    s.BlkName2 = Edit5->text();
    s.AttName2 = Edit6->text();
    s.FileName = Edit7->text();
    s.Command = Edit8->text();
    s.FNameWidth = StringGrid1->colWidth(1);
    s.UseVBA = CheckBox1->isChecked();
    return s;
}

void TForm5::applySettings(const tarnwick::TarnwickSettings& s)
{
    // LastPrinter and LastCtbStb are references into Plot, so these assignments hand the stored
    // names straight to the plot choices.
    LastPrinter = s.LastPrinter;
    LastCtbStb = s.LastCtbStb;
    Edit3->setText(s.BlkName1);
    Edit4->setText(s.AttName1);
    Edit5->setText(s.BlkName2);
    Edit6->setText(s.AttName2);
    Edit7->setText(s.FileName);
    Edit8->setText(s.Command);
    StringGrid1->setColWidth(1, s.FNameWidth);
    CheckBox1->setChecked(s.UseVBA);
}

void TForm5::PageControl1Change()
{
    // The page is compared by widget, so the test does not depend on the order of the tabs. Column
    // 1 of the information grid takes over the width the user gave column 1 of the drawing list.
    if (PageControl1->currentWidget() == TabSheet2)
        StringGrid2->setColWidth(1, StringGrid1->colWidth(1));
}

// Gathers what acquisition may touch into two structures, lets acquireDrawings do the reading, and
// then decides from the end state what to report. The structures hold pointers to controls and to
// the local progress view, which live until this method returns.
void TForm5::Button1Click()
{
    // No outcome of an earlier action stays up while this one runs.
    StatusLine->clear();
    ProgressBarView progress(*ProgressBar1);
    AcquisitionTarget target;
    target.drawingList = &StringGrid1->gridModel();
    target.drawingListView = StringGrid1;
    target.infoGrid = &StringGrid2->gridModel();
    target.infoGridView = StringGrid2;
    target.showFolder = [this](const QString& folder) {
        Edit1->setText(folder);
        Edit2->setText(folder);
        // Kept apart from the two edit fields: row clicks, the preview and the plot run take the
        // folder from here and do not read the fields.
        m_acquiredFolder = folder;
    };
    target.showListedCount = [this](const QString& text) { Label6->setText(text); };
    target.progress = &progress;
    AcquisitionClosing closing;
    closing.preparePlotChoices = [this](const std::shared_ptr<host::IAcadDocument>& doc) { PreparePlotChoices(doc); };
    closing.dispCheckedCount = [this] { DispCheckedCount(); };
    // Sorts both grids by sheet: the drawing list by its sheet column, the information grid by the
    // column that the names in Edit3 and Edit4 select. The second sort is skipped when there is no
    // such column.
    closing.sortBySheetNumber = [this] {
        SpeedButton7Click();
        SpeedButton11Click();
    };
    const AcquisitionResult result = acquireDrawings(*m_services.host, *m_services.dialogs, target, closing);
    if (result.end == AcquisitionEnd::HostFailed || result.end == AcquisitionEnd::PlotChoicesFailed) {
        // No box, as for the other runs: the status line tells which drawing
        // was being read and what the host said. The rows read so far and
        // the bar's position stay, showing how far it came.
        const QString line = (result.end == AcquisitionEnd::PlotChoicesFailed
                                  ? QStringLiteral("印刷の設定を準備できません: ")
                                  : QStringLiteral("取得を中断しました: "))
                             + result.error;
        StatusLine->showReport(line, line + u'\n');
    }
    // After Done the check marks cells and reports. After PlotChoicesFailed it marks cells but
    // passes false, so the failure line set above stays up. For other ends the list is not
    // checked.
    if (result.end == AcquisitionEnd::Done || result.end == AcquisitionEnd::PlotChoicesFailed)
        checkLimits(progress, result.end == AcquisitionEnd::Done);
}

// The listed drawings whose limits leave out part of what they draw get
// their Lim W and Lim H cells marked; the status line counts them.
void TForm5::checkLimits(IProgress& progress, bool tell)
{
    // Attaches anew, independent of the acquisition before it. Without a host there is nothing to
    // measure, and the check ends without a message.
    const host::Attachment attached = m_services.host->attach();
    if (!attached.app)
        return;
    GridModel& list = StringGrid1->gridModel();
    const ListedLimits limits = checkListedLimits(*attached.app, list, &progress);
    if ((limits.outside == 0 && limits.unknown == 0) || !tell)
        return; // an acquisition failure's line says more; the cells still show the warning
    QStringList names;
    QStringList unknown;
    QString details;
    // Row 0 holds the headings, while limits.rows starts at 0: grid row 3 reads limits.rows[2]. A
    // row beyond the results gets a default LimitsCheck instead of an access past the end.
    for (int r = 1; r < list.rows(); ++r) {
        const QString warning = list.warning(kLimWCol, r);
        const LimitsCheck check = r - 1 < limits.rows.size() ? limits.rows[r - 1] : LimitsCheck();
        // A warning is tested first, so a drawing appears in one of the two name lists at most.
        if (!warning.isEmpty()) {
            names << list.cell(kFileNameCol, r);
            details += list.cell(kFileNameCol, r) + QStringLiteral(": ") + warning + u'\n';
        } else if (check.fit == LimitsFit::Unknown) {
            unknown << list.cell(kFileNameCol, r);
            details += list.cell(kFileNameCol, r) + QStringLiteral(": ") + limitsFitText(check) + u'\n';
        }
    }
    QStringList parts;
    if (limits.outside > 0)
        parts << QStringLiteral("図面範囲の外に図形がある図面: %1 件 (%2)")
                     .arg(limits.outside)
                     .arg(names.join(QStringLiteral(", ")));
    // Why a drawing could not be measured is in the details.
    if (!unknown.isEmpty())
        parts << QStringLiteral("図形の範囲が分からない図面: %1 件 (%2)")
                     .arg(unknown.size())
                     .arg(unknown.join(QStringLiteral(", ")));
    StatusLine->showReport(parts.join(QStringLiteral("; ")), details);
}

// Counts the ticks afresh from the grid, so it must be called after ticks change. With no tick the
// plot button is disabled, which in turn disables the entry in its context menu.
void TForm5::DispCheckedCount()
{
    const int count = tickedCount(StringGrid1->gridModel());
    Button2->setEnabled(count > 0);
    Label5->setText(QString::number(count));
}

void TForm5::SpeedButton1Click()
{
    setAllTicks(StringGrid1->gridModel(), true);
    DispCheckedCount();
}

void TForm5::SpeedButton2Click()
{
    setAllTicks(StringGrid1->gridModel(), false);
    DispCheckedCount();
}

void TForm5::sortGrid(StringGrid& grid, int firstKey, int secondKey, bool numeric)
{
    // What is being typed moves with its row.
    grid.commitEdit();
    SortGridRows(grid.gridModel(), firstKey, secondKey, numeric);
}

// In these calls -1 stands for no second key. The last argument selects comparison as numbers,
// which puts 9 before 10, where comparison as text puts "10" before "9".
void TForm5::SpeedButton4Click() { sortGrid(*StringGrid1, kFilePathCol, 1, false); }
void TForm5::SpeedButton7Click() { sortGrid(*StringGrid1, kSheetCol, -1, false); }
void TForm5::SpeedButton8Click() { sortGrid(*StringGrid1, kPageCol, -1, true); }
void TForm5::SpeedButton9Click() { sortGrid(*StringGrid1, kNoCol, -1, true); }
void TForm5::SpeedButton10Click() { sortGrid(*StringGrid2, StringGrid2->colCount() - 1, 1, false); }
void TForm5::SpeedButton12Click() { sortGrid(*StringGrid2, kNoCol, -1, true); }

void TForm5::SpeedButton11Click()
{
    // The column is looked up from the names now in the fields. A negative result means no column
    // matches, and the grid keeps its order without a message.
    const int col = definitionColumn(Edit3->text(), Edit4->text());
    if (col >= 0)
        sortGrid(*StringGrid2, col, -1, false);
}

void TForm5::SpeedButton5Click()
{
    const int col = definitionColumn(Edit5->text(), Edit6->text());
    if (col >= 0)
        sortGrid(*StringGrid2, col, -1, true);
}

void TForm5::SpeedButton13Click()
{
    // A value still in the cell editor is not yet in the grid, so without this commit the width
    // just typed would be missed.
    StringGrid4->commitEdit();
    takeInfoColumnWidths(StringGrid4->gridModel(), StringGrid2->gridModel());
}

// Serves both the button and the save at exit. It lets errors pass, because both callers wrap it
// in runStep, and at exit the failure must be noticed to stop the second save.
void TForm5::SpeedButton6Click()
{
    StringGrid4->commitEdit();
    saveDefinitionGrid(StringGrid4->gridModel(), tarnwick::definitionFilePath(m_services.programPath));
}

void TForm5::StringGrid1Click()
{
    const GridModel& grid = StringGrid1->gridModel();
    const int row = StringGrid1->row();
    showRowDrawing(*m_services.host, *m_services.dialogs, grid, row, grid.cell(kFileNameCol, row), m_acquiredFolder,
                   host::RefusalText::Select);
    // Preview is nullptr until the first F3. A closed window is not redrawn, which spares the host
    // the work.
    if (Preview && Preview->isVisible())
        drawPreview();
}

void TForm5::showPreview()
{
    if (!Preview) {
        // The form is the parent and deletes the window with itself; closing it leaves the pointer
        // usable for the next F3.
        Preview = new PreviewWindow(this);
        // A resized window gets a picture of its new size.
        connect(Preview, &PreviewWindow::pictureSizeChanged, this, [this] {
            // Size changes before the window is shown are ignored, since showPreview draws at that
            // point anyway.
            if (Preview->isVisible())
                drawPreview();
        });
    }
    // Drawn before showing, so a reopened window does not come up with the picture of an earlier
    // row.
    drawPreview();
    Preview->show();
    Preview->raise();
}

// Preview must exist, which the callers make sure of. An empty image is the sign of failure, and
// the reason in why is then shown in place of the picture.
void TForm5::drawPreview()
{
    const GridModel& grid = StringGrid1->gridModel();
    const int row = StringGrid1->row();
    const QString name = grid.cell(kFileNameCol, row);
    QString why;
    const QByteArray png = previewRow(*m_services.host, grid, Plot, m_acquiredFolder, row, Preview->pictureSize(), &why);
    if (png.isEmpty())
        Preview->showReason(name, why);
    else
        Preview->showPicture(name, png);
}

// Setting handled tells the grid that the key was used up. Space counts as used when the selection
// had ticks to toggle; otherwise handled stays as it came.
void TForm5::StringGrid1KeyDown(QKeyEvent* event, bool* handled)
{
    if (event->key() == Qt::Key_F3) {
        showPreview();
        *handled = true;
        return;
    }
    // The right-hand call does the toggling itself and is evaluated for Space alone, so the two
    // conditions must keep their order.
    if (event->key() == Qt::Key_Space && toggleTicksInSelection(StringGrid1->gridModel(), StringGrid1->selection())) {
        DispCheckedCount();
        *handled = true;
    }
}

void TForm5::StringGrid1MouseDown(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint cell = StringGrid1->cellAt(event->position().toPoint());
    // Remembers the cell of the last left press, whether or not it held a tick; other buttons
    // leave the old values.
    MbCol = cell.x();
    MbRow = cell.y();
    if (toggleTickAt(StringGrid1->gridModel(), cell.x(), cell.y()))
        DispCheckedCount();
}
