#pragma once

// A model of many drawings made up in memory, for timing the host link: the
// same for the in-process model and for cadhost --generate.

#include "cadhost/model/drawingmodel.h"

#include <QString>
#include <memory>

namespace cadhost {

// The title block every generated drawing carries near the end of its model
// space, after all other block references, so a scan reads everything.
inline constexpr char kGeneratedTitleBlock[] = "TITLE";

// drawings drawings of entitiesPerDrawing entities each, named
// /bench/drawings/D0001.dxf ...; the last one is active.
std::shared_ptr<cad::HostModel> generateModel(int drawings, int entitiesPerDrawing);

} // namespace cadhost
