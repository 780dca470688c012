// `zetmatrix merge`: the counters of models learned apart, added into one model.
#include <ostream>

#include <zetmatrix/zetmatrix.h>

#include "commands.h"
#include "model_file.h"
#include "submatrices.h"
#include "output_paths.h"
#include "tool_error.h"

namespace zet_tool {

void runMerge(const MergeOptions& options, std::ostream& out) {
  if (options.models.size() < 2) throw UsageError("merge: name at least two models");
  requireParentFolder(options.output, "merged model");
  std::vector<NamedFile> inputs;
  for (const std::string& model : options.models) inputs.push_back({"MODEL", model});
  requireDistinctOutputs(inputs, {{"-o", options.output}});
  Model merged = Model::load(options.models.front());
  for (size_t i = 1; i < options.models.size(); ++i) {
    Model other = Model::load(options.models[i]);
    if (other.level() != merged.level())
      throw ToolError(options.models[i] + ": a " + levelName(other.level()) + "-level model cannot be merged into the " +
                      levelName(merged.level()) + "-level " + options.models.front());
    char reason[512] = {};
    const int result = merged.matrix()->mergeMatrix(other.matrix(), reason, sizeof reason);
    silenceLibrary();
    if (result != 1) throw ToolError(options.models[i] + ": cannot be merged: " + reason);
  }
  merged.save(options.output);
  out << "merged " << options.models.size() << " models into " << options.output << " ("
      << occupiedSubmatrices(merged.matrix()).size() << " submatrices)\n";
}

}  // namespace zet_tool
