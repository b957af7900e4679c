/*
 * Measures how a drawing's extents sit against its limits and turns the result into grid warnings
 * and report texts. checkListedLimits walks the list rows, finds each row's drawing by position
 * and file name, and hands it to checkDrawingLimits, which reads four host variables and lets
 * compareWithLimits decide. The LimitsCheck that comes back feeds the warning cells, the counts
 * and the text functions. Its fit stays Unknown until both boxes have been read, so an early
 * return needs only a reason. Warnings use the locale's decimal separator, extentsText does not.
 */
#include "limitscheck.h"

#include "acquisition.h"
#include "drawinglist.h"
#include "gridnumbers.h"
#include "model/gridmodel.h"
#include "model/progress.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace {

// What a plot can show: a miss smaller than this on paper is not one.
constexpr double kPaperResolutionMm = 1.0;

// Takes the first two items of an array as x and y and ignores any further ones. Fails for a value
// that is no array, has fewer than two items or holds an infinity or NaN, so the comparisons later
// on work with finite numbers. After a failure out may already be overwritten.
bool readPoint(const host::Variant& v, double* out)
{
    if (!v.isArray())
        return false;
    const host::VariantArray& a = v.array();
    if (a.items.size() < 2)
        return false;
    out[0] = a.items[0].toDouble();
    out[1] = a.items[1].toDouble();
    return std::isfinite(out[0]) && std::isfinite(out[1]);
}

// A drawing may reach 1e300: such numbers keep a few digits and an exponent.
// QString::number writes "." whatever the locale.
QString boundedNumber(double value, int decimals)
{
    if (std::fabs(value) < 1e9)
        return QString::number(value, 'f', decimals);
    // Six significant digits: 1234567890 becomes "1.23457e+09".
    return QString::number(value, 'g', 6);
}

// For people: the user's decimal separator, as the grid's numbers have it.
QString localNumber(double value, int decimals)
{
    return withLocalDecimalPoint(boundedNumber(value, decimals));
}

QString pointText(const double* p)
{
    return QStringLiteral("(%1, %2)").arg(localNumber(p[0], 1), localNumber(p[1], 1));
}

} // namespace

double limitsTolerance(const double* limMin, const double* limMax)
{
    const double width = std::fabs(limMax[0] - limMin[0]);
    const double height = std::fabs(limMax[1] - limMin[1]);
    // Limits (0, 0) to (42000, 29700) give 42000 / 420 = 100 units for a millimetre on paper. With
    // LIMMAX x at 0 and LIMMIN x at -840 the width serves instead: 840 / 420 = 2.
    const double scale = limMax[0] > 0 ? limMax[0] / 420.0 : width / 420.0;
    // Geometry drawn on the limits is inside; rounding in the host's sums is not a miss.
    const double rounding = 1e-6 * std::max({width, height, 1.0});
    // The rounding term wins when LIMMAX x is tiny beside the box: x from -1000000 to 0.42 gives a
    // scale of 0.001 but a rounding of about 1.
    return std::isfinite(scale) ? std::max(scale * kPaperResolutionMm, rounding) : rounding;
}

LimitsFit compareWithLimits(const double* extMin, const double* extMax, const double* limMin, const double* limMax)
{
    const double lo[2] = {std::min(limMin[0], limMax[0]), std::min(limMin[1], limMax[1])};
    const double hi[2] = {std::max(limMin[0], limMax[0]), std::max(limMin[1], limMax[1])};
    const double tolerance = limitsTolerance(limMin, limMax);
    // With limits (0, 0) to (420, 297) the tolerance is 1, so an extent reaching x = 421 is still
    // inside and one reaching 421.5 is outside.
    const bool inside = extMin[0] >= lo[0] - tolerance && extMin[1] >= lo[1] - tolerance
                        && extMax[0] <= hi[0] + tolerance && extMax[1] <= hi[1] + tolerance;
    return inside ? LimitsFit::Inside : LimitsFit::Outside;
}

LimitsCheck checkDrawingLimits(host::IAcadDocument& doc)
{
    LimitsCheck c;
    // The limits come first: when they cannot be read, the extents are not asked for and the
    // reason names the limits.
    const bool limits = readPoint(doc.GetVariable(QStringLiteral("LIMMIN")), c.limMin)
                        && readPoint(doc.GetVariable(QStringLiteral("LIMMAX")), c.limMax);
    if (!limits) {
        c.reason = QStringLiteral("ホストが図面範囲を返しません");
        return c;
    }
    const bool extents = readPoint(doc.GetVariable(QStringLiteral("EXTMIN")), c.extMin)
                         && readPoint(doc.GetVariable(QStringLiteral("EXTMAX")), c.extMax);
    if (!extents) {
        c.reason = QStringLiteral("ホストが図形の範囲を測りません");
        return c;
    }
    // A drawing that draws nothing has its minimum above its maximum.
    if (c.extMin[0] > c.extMax[0] || c.extMin[1] > c.extMax[1]) {
        // This has to be settled before the comparison. Crossed corners such as 1e20 and -1e20
        // would pass all four tests there and count as Inside.
        c.fit = LimitsFit::Empty;
        return c;
    }
    c.fit = compareWithLimits(c.extMin, c.extMax, c.limMin, c.limMax);
    return c;
}

QString limitsWarning(const LimitsCheck& check)
{
    if (check.fit != LimitsFit::Outside)
        return {};
    return QStringLiteral("図形の範囲 %1–%2 が図面範囲 %3–%4 からはみ出しています")
        .arg(pointText(check.extMin), pointText(check.extMax), pointText(check.limMin), pointText(check.limMax));
}

QString limitsFitName(LimitsFit fit)
{
    switch (fit) {
    case LimitsFit::Inside:
        return QStringLiteral("ok");
    case LimitsFit::Outside:
        return QStringLiteral("outside");
    case LimitsFit::Empty:
        return QStringLiteral("empty");
    case LimitsFit::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString limitsFitText(const LimitsCheck& check)
{
    const QString name = limitsFitName(check.fit);
    if (check.fit != LimitsFit::Unknown || check.reason.isEmpty())
        return name;
    // simplified() turns line breaks and runs of blanks in the host's words into single spaces,
    // which keeps the text on one line.
    return QStringLiteral("%1 (%2)").arg(name, check.reason.simplified());
}

QString extentsText(const LimitsCheck& check)
{
    // An Unknown check may hold zeros that were never measured, and an Empty one has crossed
    // corners, so neither is written as a box.
    if (check.fit != LimitsFit::Inside && check.fit != LimitsFit::Outside)
        return {};
    return QStringLiteral("%1,%2,%3,%4")
        .arg(boundedNumber(check.extMin[0], 3), boundedNumber(check.extMin[1], 3), boundedNumber(check.extMax[0], 3),
             boundedNumber(check.extMax[1], 3));
}

ListedLimits checkListedLimits(host::IAcadApplication& app, GridModel& list, IProgress* progress)
{
    ListedLimits result;
    // Row 0 is not a drawing; the data rows run from 1 to this number.
    const int rows = list.rows() - 1;
    // The bar runs along for the check and is then left as it was found.
    const int oldMaximum = progress ? progress->maximum() : 0;
    const int oldValue = progress ? progress->value() : 0;
    if (progress) {
        progress->setMaximum(std::max(rows, 1));
        progress->setValue(0);
    }
    std::shared_ptr<host::IAcadDocuments> docs;
    qint32 count = 0;
    QString noDocuments;
    try {
        docs = app.Documents();
        count = docs->Count();
    } catch (const host::HostError& e) {
        // Count() can fail after Documents() succeeded. Dropping docs then makes each row report
        // the host's message instead of "no longer open".
        docs.reset();
        noDocuments = e.message();
    }
    for (int r = 1; r <= rows; ++r) {
        LimitsCheck check;
        check.reason = docs ? QStringLiteral("図面はもう開いていません") : noDocuments;
        qint32 number = 0;
        // Numbers count from 1 and Item from 0, so a row numbered 3 asks for Item(2). Text that is
        // no integer, or a number past the count, keeps the reason set above.
        if (docs && parseGridInt(list.cell(kNoCol, r), &number) && number >= 1 && number <= count) {
            try {
                auto doc = docs->Item(host::Variant(qint32(number - 1)));
                // The row addresses its drawing by position: one opened or
                // closed since acquisition puts another drawing there.
                if (doc->GetVariable(QStringLiteral("DWGNAME")).toText() == list.cell(kFileNameCol, r))
                    check = checkDrawingLimits(*doc);
            } catch (const host::HostError& e) {
                // One failing drawing costs only its own row, which becomes Unknown with the
                // host's message; the loop goes on.
                check = LimitsCheck();
                check.reason = e.message();
            }
        }
        const QString warning = limitsWarning(check);
        list.setWarning(kLimWCol, r, warning);
        list.setWarning(kLimHCol, r, warning);
        // Empty drawings enter neither count.
        if (check.fit == LimitsFit::Outside)
            ++result.outside;
        else if (check.fit == LimitsFit::Unknown)
            ++result.unknown;
        result.rows.append(check);
        if (progress)
            progress->step();
    }
    if (progress) {
        // The maximum goes back first, because the old value belongs to that range and may exceed
        // the row count.
        progress->setMaximum(oldMaximum);
        progress->setValue(oldValue);
    }
    return result;
}
