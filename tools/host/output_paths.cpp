/*
 * Refuses a command's outputs when any of them names one of its inputs or an earlier output. Paths
 * are compared by file identity where both exist, and by resolved path otherwise.
 * requireDistinctOutputs calls sameFile for each pair and throws the first clash it finds.
 */
#include "output_paths.h"

#include <filesystem>

#include "tool_error.h"

namespace zet_tool {

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  // When both exist, equivalent compares the files themselves, so a hard link or a symbolic link
  // to an input counts as the same file; an error answers false.
  if (std::filesystem::exists(a, error) && std::filesystem::exists(b, error))
    return std::filesystem::equivalent(a, b, error) && !error;
  // When either is missing, such as an output not yet written, weakly_canonical resolves the part
  // that exists and keeps the rest as written; a path that cannot be resolved counts as different.
  const std::filesystem::path left = std::filesystem::weakly_canonical(a, error);
  if (error) return false;
  const std::filesystem::path right = std::filesystem::weakly_canonical(b, error);
  return !error && left == right;
}

void requireDistinctOutputs(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    const NamedFile& out = outputs[i];
    for (const NamedFile& in : inputs)
      if (sameFile(out.path, in.path))
        throw UsageError(out.option + " " + out.path + ": is the same file as " + in.option + " " + in.path +
                         ", which this command reads; choose another file");
    for (size_t j = 0; j < i; ++j)
      if (sameFile(out.path, outputs[j].path))
        throw UsageError(out.option + " " + out.path + ": is the same file as " + outputs[j].option + " " +
                         outputs[j].path + "; choose another file");
  }
}

}  // namespace zet_tool
