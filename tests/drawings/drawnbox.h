#pragma once

// What a drawing draws, as the limits tests give it to the stand-in host:
// one rectangle from (x0, y0) to (x1, y1).

#include "cadhost/model/plotbackend.h"

inline cad::DrawnExtents box(double x0, double y0, double x1, double y1)
{
    cad::DrawnExtents e;
    e.empty = false;
    e.min[0] = x0;
    e.min[1] = y0;
    e.max[0] = x1;
    e.max[1] = y1;
    return e;
}
