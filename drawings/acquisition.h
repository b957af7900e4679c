#pragma once

// Acquisition: lists the host's open drawings of the active drawing's folder
// in both grids, with their limits, scale factors and title-block values.

#include "host/attach.h"

#include <QString>
#include <functional>
#include <memory>

class GridModel;
class IDialogs;
class IGridView;
class IProgress;

// Where acquisition writes: both grids with their views, the two folder
// boxes, the listed count and the progress bar.
struct AcquisitionTarget
{
    GridModel* drawingList = nullptr; // StringGrid1
    IGridView* drawingListView = nullptr;
    GridModel* infoGrid = nullptr;    // StringGrid2
    IGridView* infoGridView = nullptr;
    std::function<void(const QString&)> showFolder;      // Edit1 and Edit2
    std::function<void(const QString&)> showListedCount; // Label6
    IProgress* progress = nullptr;                       // ProgressBar1
};

// The steps that close a successful acquisition; each may raise HostError,
// which ends the acquisition like any other host failure.
struct AcquisitionClosing
{
    std::function<void(const std::shared_ptr<host::IAcadDocument>&)> preparePlotChoices;
    std::function<void()> dispCheckedCount;
    std::function<void()> sortBySheetNumber;
};

// PlotChoicesFailed: every row was read, counted and sorted; preparing the
// plot choices failed (error says why).
enum class AcquisitionEnd { NotAttached, HostFailed, PlotChoicesFailed, Done };
struct AcquisitionResult
{
    AcquisitionEnd end = AcquisitionEnd::NotAttached;
    QString error; // HostFailed: the host's error, with the drawing it concerned
};

// Runs the whole acquisition. The attach failures are told through the
// dialogs; a later host failure ends it without a message (the result
// carries it, for callers that report it).
AcquisitionResult acquireDrawings(host::IHostConnector& connector, IDialogs& dialogs, const AcquisitionTarget& target,
                     const AcquisitionClosing& closing);

// Drawing list grid columns written by acquisition.
enum DrawingListColumn {
    kNoCol = 0,
    kLimWCol = 2,
    kLimHCol = 3,
    kAtA3Col = 4,
    kAtA4Col = 5,
    kFilePathCol = 6,
    kSheetCol = 7,
    kPageCol = 8,
};
