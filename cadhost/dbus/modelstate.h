#pragma once

// The drawing model and the host's logs as JSON, for a person at the host
// (Control.ModelState) and for tests that compare hosts.

#include "cadhost/model/drawingmodel.h"

#include <QJsonObject>

namespace cadhost {

// {"activeIndex", "documents": [{"id", "name", "prefix", "path", "limMin",
// "limMax", "regens", "entities": [{"handle", "objectName", "blockName",
// "attributes": [{"tag", "text", "updates"}]}], "plotConfigurations": [...]}],
// "zooms", "commands", "commandLog", "plots"}
QJsonObject modelState(const cad::HostModel& model);

} // namespace cadhost
