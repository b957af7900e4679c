/*
 * Computes the page size, the printable rectangle, the scale and finally the transform from
 * drawing units to page millimetres, each step using the one before. The area must be normalized,
 * as its top() is taken for the lowest drawing y.
 */
#include "placement.h"

#include <algorithm>

namespace cadplot {

Placement placeArea(const cadcmd::PageSetup& setup, const QPageSize& paper, const QMarginsF& margins,
                    const QRectF& area, double allowanceMm)
{
    Placement p;
    const QSizeF portrait = paper.size(QPageSize::Millimeter);
    const double shortSide = std::min(portrait.width(), portrait.height());
    const double longSide = std::max(portrait.width(), portrait.height());
    // Landscape turns the portrait sheet a quarter counter-clockwise: its
    // right margin becomes the top one.
    QMarginsF m = margins;
    if (setup.landscape) {
        p.pageMm = QSizeF(longSide, shortSide);
        m = QMarginsF(margins.top(), margins.right(), margins.bottom(), margins.left());
    } else {
        p.pageMm = QSizeF(shortSide, longSide);
    }
    p.printableMm = QRectF(QPointF(0, 0), p.pageMm).marginsRemoved(m);

    // A flat area, such as one of zero height, would otherwise divide by zero.
    const double w = std::max(area.width(), 1e-9);
    const double h = std::max(area.height(), 1e-9);
    const double unit = setup.inches ? 25.4 : 1.0;
    // The allowance only shrinks a fitted scale: the area's centre stays put.
    const QRectF fitted = p.printableMm.marginsRemoved(
        QMarginsF(allowanceMm, allowanceMm, allowanceMm, allowanceMm));
    // An allowance that uses up the printable area is ignored. Without fit, 1 paper inch to 50
    // units gives 25.4 / 50 = 0.508 mm per unit.
    p.mmPerUnit = setup.fit && fitted.isValid() ? std::min(fitted.width() / w, fitted.height() / h)
                : setup.fit                     ? std::min(p.printableMm.width() / w, p.printableMm.height() / h)
                                                : setup.paperUnits * unit / setup.drawingUnits;
    const double s = p.mmPerUnit;

    double left = 0, bottom = 0; // page position of the area's lower-left corner
    if (setup.centered) {
        left = p.printableMm.center().x() - w * s / 2;
        bottom = p.printableMm.center().y() + h * s / 2;
    } else {
        left = p.printableMm.left() + setup.offset[0] * unit;
        bottom = p.printableMm.bottom() - setup.offset[1] * unit;
    }
    // Page y runs down, hence -s: area.top() lands on bottom, and higher points get smaller page
    // y.
    p.worldToMm = QTransform(s, 0, 0, -s, left - area.left() * s, bottom + area.top() * s);
    if (setup.upsideDown)
        p.worldToMm *= QTransform(-1, 0, 0, -1, p.pageMm.width(), p.pageMm.height());
    return p;
}

} // namespace cadplot
