// What a model holds, as the tool's `info --json` prints it and the Python package's info()
// returns it: level, block and memory, and one row per non-empty submatrix.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "model_file.h"

namespace zet_tool {

// modelName is reported as "model" (the file the model came from, or any name).
nlohmann::json modelReport(const Model& model, const std::string& modelName);

}  // namespace zet_tool
