#pragma once

// Acquisition: lists the host's open drawings of the active drawing's folder
// in both grids, with their limits, scale factors and title-block values.

#include "host/attach.h"

#include <functional>
#include <memory>

class IDialogs;
class QLabel;
class QLineEdit;
class QProgressBar;
class StringGrid;

struct AcquisitionControls
{
    StringGrid* drawingList = nullptr; // StringGrid1
    StringGrid* infoGrid = nullptr;    // StringGrid2
    QLineEdit* folderEdit1 = nullptr;  // Edit1
    QLineEdit* folderEdit2 = nullptr;  // Edit2
    QLabel* listedLabel = nullptr;     // Label6
    QProgressBar* progress = nullptr;  // ProgressBar1
};

// The steps that close a successful acquisition; each may raise HostError,
// which ends the acquisition like any other host failure.
struct AcquisitionClosing
{
    std::function<void(const std::shared_ptr<host::IAcadDocument>&)> preparePlotChoices;
    std::function<void()> dispCheckedCount;
    std::function<void()> sortBySheetNumber;
};

void acquireDrawings(host::IHostConnector& connector, IDialogs& dialogs, const AcquisitionControls& controls,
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
