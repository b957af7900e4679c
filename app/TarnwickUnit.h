#pragma once

// The one window of the program: three pages, their controls and handlers.

#include "config/settings.h"
#include "host/attach.h"
#include "model/dialogs.h"
#include "model/runreport.h"
#include "plotting/plotchoices.h"

#include <QString>
#include <QWidget>
#include <memory>

class GridInputMethod;
class IClipboard;
class IDialogs;
class IProgress;
class PreviewWindow;
struct PlotRunOptions;
class IPrinters;
class RunStatusLine;
class StringGrid;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QComboBox;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;

// What the window is given by the program entry: the platform services and
// the full path of the running program file, beside which its files live.
struct FormServices
{
    host::IHostConnector* host = nullptr;
    IDialogs* dialogs = nullptr;
    IPrinters* printers = nullptr;
    IClipboard* clipboard = nullptr; // nullptr: the desktop's clipboard
    QString programPath;
};

class TForm5 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm5(const FormServices& services, QWidget* parent = nullptr);
    ~TForm5() override;

    // The printer, paper and plot style lists as data; the combo boxes show them.
    PlotChoices Plot;

    // Fields of the window.
    QString& LastPrinter = Plot.LastPrinter;
    QString& LastCtbStb = Plot.LastCtbStb;
    qint32 MbRow = 0;
    qint32 MbCol = 0;
    bool RunFlag = false;

    void DispCheckedCount();

    // Controls, named as on the designed form.
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet4 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    RunStatusLine* StatusLine = nullptr;
    PreviewWindow* Preview = nullptr; // made at the first F3 on the drawing list

    QPushButton* Button1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton7 = nullptr;
    QToolButton* SpeedButton8 = nullptr;
    QToolButton* SpeedButton9 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label8 = nullptr;
    QComboBox* ComboBox3 = nullptr;
    QLabel* Label17 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button4 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    StringGrid* StringGrid1 = nullptr;

    QPushButton* Button7 = nullptr;
    QPushButton* Button3 = nullptr;
    QToolButton* SpeedButton10 = nullptr;
    QToolButton* SpeedButton11 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton12 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* Edit2 = nullptr;
    StringGrid* StringGrid2 = nullptr;

    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLabel* Label10 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLabel* Label13 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLabel* Label14 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label15 = nullptr;
    QToolButton* SpeedButton13 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    StringGrid* StringGrid4 = nullptr;

public Q_SLOTS:
    void FormCreate();
    void FormDestroy();
    void PageControl1Change();
    void Button1Click();
    void checkLimits(IProgress& progress, bool tell);
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton4Click();
    void SpeedButton7Click();
    void SpeedButton8Click();
    void SpeedButton9Click();
    void SpeedButton10Click();
    void SpeedButton11Click();
    void SpeedButton5Click();
    void SpeedButton12Click();
    void SpeedButton13Click();
    void SpeedButton6Click();
    void StringGrid1Click();
    void StringGrid1KeyDown(QKeyEvent* event, bool* handled);
    // F3 on the drawing list: a window with the current row's sheet as it
    // would plot with the chosen printer, paper and plot style table; it
    // follows the current row until closed.
    void showPreview();
    // The current row's picture at the preview window's size.
    void drawPreview();
    void StringGrid1MouseDown(QMouseEvent* event);
    void ComboBox1Change();
    void ComboBox2Change();
    void Button2Click();
    // The context menu of 印刷: "1 つの PDF にまとめる" when the printer is
    // the host's PDF device: the same run, each drawing to a file, merged
    // into the file a save dialog names.
    void Button2ContextMenu(const QPoint& where);
    void Button2SetPdf();
    RunReport runPlot(const PlotRunOptions& options);
    void Button4Click();
    // Title-block page (TarnwickUnitTitleBlock.cpp).
    void Button7Click();
    void StringGrid2Click();
    void StringGrid2KeyDown(QKeyEvent* event, bool* handled);

private:
    void createControls();
    void wireHandlers();
    tarnwick::TarnwickSettings currentSettings() const;
    void applySettings(const tarnwick::TarnwickSettings& s);
    // Closing step of acquisition that prepares the plot output choices.
    void PreparePlotChoices(const std::shared_ptr<host::IAcadDocument>& doc);
    IPrinters& printers();
    // Runs a creation or destruction step; an error is shown and ends the sequence.
    template <class Step> bool runStep(Step step);
    void sortGrid(StringGrid& grid, int firstKey, int secondKey, bool numeric);
    // Shows the plot lists' entries and selections in the combo boxes.
    void showPlotChoices();
    // Shows a finished run's outcome and appends it to its record file.
    void showRunReport(const RunReport& report, const QString& verb, const QString& recordFile);

    FormServices m_services;
    std::unique_ptr<NotingDialogs> m_notingDialogs;
    bool m_created = false;
    bool m_definitionsUnread = false;
    QString m_acquiredFolder; // the folder of the listed drawings, as acquisition read it
    void createTitleBlockServices();
    IClipboard* m_clipboard = nullptr;
    GridInputMethod* m_inputMethod = nullptr;
};
