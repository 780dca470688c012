// `zetmatrix merge`: the counters of models learned apart, added into one model, and what their
// sidecars say about their submatrices, under the IDs the merge gives them.
#include <filesystem>
#include <map>
#include <ostream>

#include <zetmatrix/zetmatrix.h>

#include "commands.h"
#include "merge_plan.h"
#include "model_file.h"
#include "music_sidecar.h"
#include "submatrices.h"
#include "output_paths.h"
#include "text_sidecar.h"
#include "tool_error.h"

namespace zet_tool {

namespace {

// Writes a merged sidecar, or removes the one an earlier model of that name left.
template <typename Entries, typename Write>
void keepSidecar(const Entries& entries, const std::string& path, Write write) {
  if (!entries.empty()) {
    write();
    return;
  }
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

void runMerge(const MergeOptions& options, std::ostream& out) {
  if (options.models.size() < 2) throw UsageError("merge: name at least two models");
  requireParentFolder(options.output, "merged model");
  std::vector<NamedFile> inputs;
  for (const std::string& model : options.models) inputs.push_back({"MODEL", model});
  requireDistinctOutputs(inputs, {{"-o", options.output}});
  Model merged = Model::load(options.models.front());
  std::map<int, SubmatrixMusic> music = readMusicSidecar(options.models.front());
  std::map<int, TextLineEnds> lineEnds = readTextSidecar(options.models.front());
  for (size_t i = 1; i < options.models.size(); ++i) {
    Model other = Model::load(options.models[i]);
    if (other.level() != merged.level())
      throw ToolError(options.models[i] + ": a " + levelName(other.level()) + "-level model cannot be merged into the " +
                      levelName(merged.level()) + "-level " + options.models.front());
    // Where the merge puts each submatrix, found before it fills the free ones.
    const std::map<int, MergedSubmatrix> plan = planMerge(merged.matrix(), other.matrix());
    char reason[512] = {};
    const int result = merged.matrix()->mergeMatrix(other.matrix(), reason, sizeof reason);
    silenceLibrary();
    if (result != 1) throw ToolError(options.models[i] + ": cannot be merged: " + reason);
    mergeMusicEntries(music, readMusicSidecar(options.models[i]), plan);
    mergeTextEntries(lineEnds, readTextSidecar(options.models[i]), plan);
  }
  merged.save(options.output);
  keepSidecar(music, musicSidecarPath(options.output), [&] { writeMusicSidecar(options.output, music, {}); });
  keepSidecar(lineEnds, textSidecarPath(options.output), [&] { writeTextSidecar(options.output, lineEnds); });
  out << "merged " << options.models.size() << " models into " << options.output << " ("
      << occupiedSubmatrices(merged.matrix()).size() << " submatrices)\n";
}

}  // namespace zet_tool
