// `zetmatrix learn`: files and folders into a new or an existing model.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <ostream>

#include <zetmatrix/zetmatrix.h>

#include "commands.h"
#include "corpus_files.h"
#include "corpus_learning.h"
#include "global_parameters.h"
#include "learn_report.h"
#include "model_file.h"
#include "model_report.h"
#include "music_sidecar.h"
#include "progress_bar.h"
#include "submatrices.h"
#include "text_corpus.h"
#include "text_sidecar.h"
#include "output_paths.h"
#include "tool_error.h"
#include "word_level.h"

namespace zet_tool {
namespace {

// Files learned in part count as learned: 3 learned and 1 in part print "learned 4 files", then "1
// of them in part".
void printSummary(const LearnReport& report, const std::string& model, Level level, const char* unit,
                  std::ostream& out) {
  const int learned = report.count(LearnStatus::kLearned) + report.count(LearnStatus::kPartly);
  char line[320];
  std::snprintf(line, sizeof line, "learned %d file%s (%lld %s) into %s (%s level)\n", learned, learned == 1 ? "" : "s",
                report.items(), unit, model.c_str(), levelName(level));
  out << line;
  if (report.count(LearnStatus::kPartly) > 0)
    out << "  " << report.count(LearnStatus::kPartly) << " of them in part (see --json for the reasons)\n";
  if (report.assumedFourFour() > 0) out << "  " << report.assumedFourFour() << " without a time signature, learned as 4/4\n";
  if (report.meterChanges() > 0)
    out << "  " << report.meterChanges() << " with changes of meter, learned stretch by stretch ("
        << report.shortStretches() << " stretches shorter than two bars left out)\n";
  // Refused files are grouped by reason, one line per reason with its count, e.g. "  2 x
  // <reason>".
  const int refused = report.count(LearnStatus::kRefused);
  if (refused > 0) {
    out << "refused " << refused << " file" << (refused == 1 ? "" : "s") << ":\n";
    for (const auto& [reason, count] : report.refusalsByReason()) out << "  " << count << " x " << reason << "\n";
  }
}

// The entries of a sidecar of the model learned into; a damaged one is written anew.
template <typename Read>
auto earlierEntries(Read read, const std::string& model) -> decltype(read(model)) {
  // A ToolError from the reader is turned into a warning and an empty result, so the sidecar write
  // that follows holds only the new entries; any other exception passes through to the caller.
  try {
    return read(model);
  } catch (const ToolError& e) {
    std::cerr << "warning: " << e.what() << "; written anew\n";
    return {};
  }
}

}  // namespace

// Every option is checked before the corpus is collected or the model is touched, so a usage error
// leaves the model file as it was.
void runLearn(const LearnOptions& options, std::ostream& out) {
  const FileKind forced = parseKind(options.kind);
  if (options.level != "medium" && options.level != "full")
    throw UsageError("--level: unknown level '" + options.level + "' (medium or full)");
  // kMaxLengthUnset skips the range check and stands for "not given".
  if (options.maxLength != kMaxLengthUnset && (options.maxLength < 1 || options.maxLength > kZetMaxDim))
    throw UsageError("--max-length: " + std::to_string(options.maxLength) + " is outside 1 ... " +
                     std::to_string(kZetMaxDim));
  if (options.submatrices < kFewestSubmatrices || options.submatrices > kMostSubmatrices)
    throw UsageError("--submatrices: " + std::to_string(options.submatrices) + " is outside " +
                     std::to_string(kFewestSubmatrices) + " ... " + std::to_string(kMostSubmatrices));
  // A word length of 0 means not given; any other value must lie in 1 ... kZetMaxDim and needs
  // --words.
  if (options.wordLength != 0 && (!options.words || options.wordLength < 1 || options.wordLength > kZetMaxDim))
    throw UsageError("--word-length: " + std::to_string(options.wordLength) + " must be 1 ... " +
                     std::to_string(kZetMaxDim) + ", with --words");
  std::vector<ParameterSetting> settings;
  for (const std::string& s : options.settings) settings.push_back(parseParameterSetting(s));
  const std::vector<CorpusFile> files = collectCorpusFiles(options.paths, forced);
  // Checked before any learning, so a missing folder fails at once instead of after a long run.
  requireParentFolder(options.model, "model");
  // The model is read and written by design (learning adds to it); it is never a training file.
  for (const CorpusFile& f : files)
    if (sameFile(f.path, options.model))
      throw UsageError(f.path + ": is the model file -o " + options.model + "; a model is not a training file");

  const auto started = std::chrono::steady_clock::now();
  std::error_code error;
  // With an error_code, exists reports false on failure instead of throwing, and the run then
  // creates a new model.
  const bool existing = std::filesystem::exists(options.model, error);
  Model model = existing ? Model::load(options.model)
                         : createLearningModel(options.level == "full" ? Level::kFull : Level::kMedium,
                                               options.submatrices);
  // Applied to a loaded model as well as a new one, so --max-length and --set also change an
  // existing model.
  configureLearning(model.matrix(), options.maxLength, settings);
  // A medium model is refused here, before learning; the message points at the file for an
  // existing model and at --level full for a new one.
  if (options.words) {
    if (model.level() != Level::kFull)
      throw UsageError("--words: words need a model of the full level (" +
                       (existing ? options.model + " is of the medium level" : std::string("add --level full")) + ")");
    enableWordLevel(model.matrix(), options.wordLength);
  }

  long long totalBytes = 0;
  // The byte total only sizes the progress bar; the same sizes are read again per file below.
  for (const CorpusFile& f : files) totalBytes += static_cast<long long>(std::filesystem::file_size(f.path, error));
  const char* unit = itemUnit(files);

  LearnReport report;
  std::map<int, MusicTally> music;  // how the music learned into each submatrix was played
  std::map<int, TextLineEnds> lineEnds;  // how the texts learned into each submatrix ended their lines
  {
    ProgressBar bar(!options.quiet, static_cast<int>(files.size()), totalBytes, unit);
    CorpusLearner learner(model, options.maxLength);
    for (const CorpusFile& f : files) {
      bar.beginFile(static_cast<long long>(std::filesystem::file_size(f.path, error)));
      LearnOutcome outcome;
      try {
        outcome = learner.learn(f);
      } catch (const ModelDamaged& e) {
        bar.finish();
        throw ToolError(std::string(e.what()) + "; " + options.model + (existing ? " is unchanged" : " was not written"));
      }
      bar.endFile(outcome.items);
      report.add(f, outcome);
      // A refused file that was named itself ends the whole run; refused files met only inside
      // folders are recorded in the report and learning goes on.
      if (outcome.status == LearnStatus::kRefused && f.named) {
        bar.finish();
        throw ToolError(f.path + ": " + outcome.reason + " (" + kindName(f.kind) + "); " + options.model +
                        (existing ? " is unchanged" : " was not written"));
      }
    }
    bar.finish();
    music = learner.music().musicOfSubmatrices();
    lineEnds = learner.textLineEnds();
  }
  // With no files at all, 0 refused equals 0 files, so this error is raised too; with --json the
  // report is printed before the error is thrown.
  if (report.count(LearnStatus::kRefused) == static_cast<int>(files.size())) {
    if (options.json) out << report.json().dump(2) << "\n";
    throw ToolError(options.model + ": nothing learned, every file was refused");
  }
  // The model is written first; the sidecars are written only after it has been saved.
  model.save(options.model);
  // The tempo, key and program of the music beside the model (the model file has no place for
  // them). A new model starts a new sidecar: one left by an earlier model of that name is replaced.
  if (!music.empty()) {
    // An existing model's earlier music entries are passed with the new ones to the writer; a new
    // model passes none.
    const std::map<int, SubmatrixMusic> earlier =
        existing ? earlierEntries(readMusicSidecar, options.model) : std::map<int, SubmatrixMusic>{};
    writeMusicSidecar(options.model, earlier, music);
  } else if (!existing) {
    std::filesystem::remove(musicSidecarPath(options.model), error);
  }
  // The line ends of the texts, counted on: a submatrix's verdict is that of all its texts.
  if (!lineEnds.empty()) {
    // Line-end counts add up across runs: earlier crlf 3 and lf 10 plus new crlf 0 and lf 5 give
    // crlf 3 and lf 15.
    std::map<int, TextLineEnds> earlier =
        existing ? earlierEntries(readTextSidecar, options.model) : std::map<int, TextLineEnds>{};
    for (const auto& [id, ends] : lineEnds) {
      earlier[id].crlf += ends.crlf;
      earlier[id].lf += ends.lf;
    }
    writeTextSidecar(options.model, earlier);
  } else if (!existing) {
    std::filesystem::remove(textSidecarPath(options.model), error);
  }

  ZetMatrixMedium* m = model.matrix();
  const ModelCounts counts = modelCounts(m);
  const std::vector<int> ids = occupiedSubmatrices(m);
  // The time runs from before the model was loaded to after the sidecars were written.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The JSON output adds model-wide totals to the per-file report and replaces the text summary.
  if (options.json) {
    nlohmann::json json = report.json();
    json["model"] = options.model;
    json["level"] = levelName(model.level());
    json["unit"] = unit;
    json["items"] = report.items();
    json["submatrices"] = ids.size();
    json["maxSubmatrices"] = m->getMaxNumberOfMatrices();
    json["phrases"] = counts.phrases;
    json["elements"] = counts.elements;
    json["memoryBytes"] = m->getReservedMemory();
    json["seconds"] = seconds;
    out << json.dump(2) << "\n";
    return;
  }
  printSummary(report, options.model, model.level(), unit, out);
  char line[256];
  // Reserved bytes over 1048576 give MB, as in the info command.
  std::snprintf(line, sizeof line, "%zu submatrices, %lld phrases, %lld elements, %.1f MB of memory, %.2f seconds\n",
                ids.size(), counts.phrases, counts.elements, static_cast<double>(m->getReservedMemory()) / 1048576.0,
                seconds);
  out << line;
}

}  // namespace zet_tool
