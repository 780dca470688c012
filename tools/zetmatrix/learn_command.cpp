// `zetmatrix learn`: files and folders into a new or an existing model.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>

#include <zetmatrix/zetmatrix.h>

#include "commands.h"
#include "corpus_files.h"
#include "corpus_learning.h"
#include "global_parameters.h"
#include "model_file.h"
#include "progress_bar.h"
#include "submatrices.h"
#include "text_corpus.h"
#include "tool_error.h"

namespace zet_tool {

void runLearn(const LearnOptions& options, std::ostream& out) {
  const FileKind forced = parseKind(options.kind);
  if (options.level != "medium" && options.level != "full")
    throw UsageError("--level: unknown level '" + options.level + "' (medium or full)");
  if (options.maxLength < 0 || options.maxLength > 4096)
    throw UsageError("--max-length: " + std::to_string(options.maxLength) + " is outside 1 ... 4096");
  std::vector<ParameterSetting> settings;
  for (const std::string& s : options.settings) settings.push_back(parseParameterSetting(s));
  const std::vector<CorpusFile> files = collectCorpusFiles(options.paths, forced);
  requireParentFolder(options.model, "model");

  const auto started = std::chrono::steady_clock::now();
  std::error_code error;
  const bool existing = std::filesystem::exists(options.model, error);
  Model model = existing ? Model::load(options.model)
                         : createLearningModel(options.level == "full" ? Level::kFull : Level::kMedium);
  ZetMatrixMedium* m = model.matrix();
  configureLearning(m, options.maxLength, settings);

  long long totalBytes = 0;
  for (const CorpusFile& f : files) totalBytes += static_cast<long long>(std::filesystem::file_size(f.path, error));
  const char* unit = itemUnit(files);

  int learned = 0;
  long long items = 0;
  std::map<std::string, int> refusals;  // "kind: reason" -> files
  {
    ProgressBar bar(!options.quiet, static_cast<int>(files.size()), totalBytes, unit);
    for (const CorpusFile& f : files) {
      bar.beginFile(static_cast<long long>(std::filesystem::file_size(f.path, error)));
      const LearnOutcome outcome = learnCorpusFile(m, f, options.maxLength);
      bar.endFile(outcome.items);
      if (outcome.refusal.empty()) {
        ++learned;
        items += outcome.items;
        continue;
      }
      if (f.named) {
        bar.finish();
        throw ToolError(f.path + ": " + outcome.refusal + " (" + kindName(f.kind) + "); " + options.model +
                        (existing ? " is unchanged" : " was not written"));
      }
      ++refusals[std::string(kindName(f.kind)) + ": " + outcome.refusal];
    }
    bar.finish();
  }
  if (learned == 0) throw ToolError(options.model + ": nothing learned, every file was refused");
  model.save(options.model);

  long long elements = 0;
  const std::vector<int> ids = occupiedSubmatrices(m);
  for (int id : ids) elements += m->getMatrixMediumInfo(id)->getNumberOfWriteElements();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  int refused = 0;
  for (const auto& [reason, count] : refusals) refused += count;
  char line[256];
  std::snprintf(line, sizeof line, "learned %d file%s (%lld %s) into %s (%s level)\n", learned, learned == 1 ? "" : "s",
                items, unit, options.model.c_str(), levelName(model.level()));
  out << line;
  if (refused > 0) {
    out << "refused " << refused << " file" << (refused == 1 ? "" : "s") << ":\n";
    for (const auto& [reason, count] : refusals) out << "  " << count << " x " << reason << "\n";
  }
  std::snprintf(line, sizeof line, "%zu submatrices, %lld elements, %.1f MB of memory, %.2f seconds\n", ids.size(),
                elements, static_cast<double>(m->getReservedMemory()) / 1048576.0, seconds);
  out << line;
}

}  // namespace zet_tool
