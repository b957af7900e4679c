#pragma once

// The made-up drawings the test server serves: the tests read the same
// model in-process to know what the link must give.

#include "cadhost/model/drawingmodel.h"

#include <memory>

std::shared_ptr<cad::HostModel> makeTestModel();
