// What a model holds, as the tool's `info --json` prints it and the Python package's info()
// returns it: level, block and memory, and one row per non-empty submatrix.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "model_file.h"

namespace zet_tool {

// The counts every command and the Python package report, each with one meaning.
inline constexpr const char* kCountDefinitions =
    "Counts, as every command and the Python package report them:\n"
    "  phrases       the phrases learned: the elements with a write count, one per distinct context of\n"
    "                1 ... L items (Model.phrases() yields exactly these)\n"
    "  elements      the nodes of the tree that holds them: an item of C values takes C levels, so a\n"
    "                music model (C = 3) has about three elements per phrase; prune counts these\n"
    "  total writes  the sum of the write counts of the phrases\n"
    "  memory        what the loaded model takes: its block (8 bytes per position, block size as shown,\n"
    "                which pruning does not shrink) and the element records\n";

// modelName is reported as "model" (the file the model came from, or any name).
nlohmann::json modelReport(const Model& model, const std::string& modelName);

// The phrases (elements with a write count) and the elements (tree nodes) of the submatrices.
struct ModelCounts {
  long long phrases = 0;
  long long elements = 0;
};
ModelCounts modelCounts(ZetMatrixMedium* m);

}  // namespace zet_tool
