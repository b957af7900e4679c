#pragma once

// A made-up DXF drawing of a given number of entities for timing plots:
// lines, circles, arcs, polylines with bulges and texts, Japanese among them.

#include <QString>

bool writeBenchDrawing(const QString& path, int entities);
