#pragma once

// The reads a drawing list acquisition makes, as a benchmark workload: for
// every document its name, folder and limits, then its model space until
// every title block definition has found its value.

#include "host/automation.h"

#include <QStringList>

struct ScanResult
{
    int documents = 0;
    qint64 entitiesRead = 0;
    QStringList values; // one line per document: name, folder, limits, found values
};

ScanResult acquisitionScan(host::IAcadApplication& app);

// The title block write-back: in every document, each attribute of the
// title block is given a new text and updated. Answers the attributes written.
int titleBlockWriteBack(host::IAcadApplication& app, const QString& suffix);
