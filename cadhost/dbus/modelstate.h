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
// With maxBytes (of compact JSON) not negative, the state holds what fits
// in about that many bytes: the logs first, then each drawing with as many
// of its entities as fit. Where a list was cut, "<list>LeftOut" beside it
// says how many entries it left out; "commandLogDropped" and
// "commandsDropped" count the entries the logs themselves dropped.
QJsonObject modelState(const cad::HostModel& model, qint64 maxBytes = -1);

} // namespace cadhost
