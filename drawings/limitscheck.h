#pragma once

// After acquisition: compares what each listed drawing draws (its extents,
// as the host computes them from its geometry) with its limits, which are
// what a plot takes as its area, and marks the rows whose limits leave part
// of the drawing out, so that the user knows before paper is used.

#include "host/attach.h"

#include <QString>

class GridModel;
class IProgress;

enum class LimitsFit {
    Unknown, // the host could not say what the drawing draws
    Inside,  // everything drawn lies within the limits
    Outside, // some of it lies outside: the plot leaves it out
    Empty,   // the drawing draws nothing
};

struct LimitsCheck
{
    LimitsFit fit = LimitsFit::Unknown;
    double extMin[2]{0, 0};
    double extMax[2]{0, 0};
    double limMin[2]{0, 0};
    double limMax[2]{0, 0};
    QString reason; // why the fit is Unknown: the host's words when it said why
};

// How far, in drawing units, extents may leave the limits and still count
// as inside: 1 mm on paper at the drawing's "at A3" scale (LIMMAX x / 420,
// as the list shows it and a plot on any paper without "A4" in its name
// takes it; the limits' width / 420 when LIMMAX x is not above 0). It is the
// finer of the list's two scales, so no miss that a plot on either paper
// shows by a millimetre or more goes unmarked, while text descending a
// fraction of a unit below a 1:1 sheet's origin is no miss. Never less than
// the rounding of the host's sums.
double limitsTolerance(const double* limMin, const double* limMax);
// Inside or Outside: whether the extents leave the limits (in either
// corner order) by more than limitsTolerance.
LimitsFit compareWithLimits(const double* extMin, const double* extMax, const double* limMin, const double* limMax);

// Reads LIMMIN, LIMMAX, EXTMIN and EXTMAX of the drawing and compares them.
// Throws HostError when a read fails.
LimitsCheck checkDrawingLimits(host::IAcadDocument& doc);

// The row's tooltip: "図形の範囲 (x, y)–(x, y) が図面範囲 (x, y)–(x, y) から
// はみ出しています" (both boxes as the host gave them, in the user's
// locale); empty unless the drawing is Outside.
QString limitsWarning(const LimitsCheck& check);
// "ok", "outside", "empty" or "unknown", for the command line.
QString limitsFitName(LimitsFit fit);
// limitsFitName, and for an unknown fit its reason: "unknown (reason)".
QString limitsFitText(const LimitsCheck& check);
// "xmin,ymin,xmax,ymax" of the extents; empty when there are none. For
// machines: "." as the decimal point whatever the locale, and numbers past
// a billion with an exponent (1e+300), never in full.
QString extentsText(const LimitsCheck& check);

struct ListedLimits
{
    int outside = 0;
    int unknown = 0;
    QList<LimitsCheck> rows; // per drawing list row, row 1 first
};

// Checks every listed row of the drawing list (found in the host by its
// drawing number, and skipped unless that drawing still has the row's file
// name) and puts the warning on its Lim W and Lim H cells. A drawing the
// host cannot measure, or a host call that fails, leaves its row unmarked
// and counted as unknown, with the reason: the check never ends a listing.
ListedLimits checkListedLimits(host::IAcadApplication& app, GridModel& list, IProgress* progress);
