// `zetmatrix score`: how probable each file is under a model, per fitting submatrix: the average
// log2-probability per item and the perplexity 2^(-average). The estimator is the library's
// (scoreOriginalSequence: an escape to shorter contexts, never a probability of zero).
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include <nlohmann/json.hpp>
#include <zetmatrix/zetmatrix.h>

#include "commands.h"
#include "corpus_files.h"
#include "model_file.h"
#include "submatrices.h"
#include "text_corpus.h"
#include "tool_error.h"

namespace zet_tool {
namespace {

struct Score {
  int submatrix;
  long long items;
  double sumOfLog2;
};

std::vector<char> cString(const std::string& s) {
  std::vector<char> c(s.begin(), s.end());
  c.push_back('\0');
  return c;
}

// A kern file is scored through the MIDI file the library converts it to.
class KernAsMidi {
 public:
  KernAsMidi(ZetMatrixMedium* m, const std::string& kern) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    _path = (folder / ("zetmatrix-score-" + std::to_string(getpid()) + ".mid")).string();
    std::vector<char> from = cString(kern), to = cString(_path);
    if (m->convertKERNFileToMIDIFile(from.data(), to.data()) != 1) throw ToolError(kern + ": not a usable kern file");
  }
  ~KernAsMidi() { std::remove(_path.c_str()); }
  const std::string& path() const { return _path; }

 private:
  std::string _path;
};

Score scoreMidi(ZetMatrixMedium* m, int id, const std::string& midiPath, const std::string& shownPath) {
  m->setCurrentMatrixID(id);
  std::vector<char> path = cString(midiPath);
  double sum = 0;
  int items = 0;
  const int result = m->scoreMIDIFile(path.data(), &sum, &items);
  silenceLibrary();
  if (result == 0)
    throw ToolError(shownPath + (midiPath == shownPath ? ": not a readable Standard MIDI file, or no track with notes"
                                                       : ": a kern file without notes to score"));
  if (result != 1) throw ToolError(shownPath + ": cannot be scored under submatrix " + std::to_string(id));
  return {id, items, sum};
}

Score scoreText(ZetMatrixMedium* m, int id, const std::string& bytes, const std::string& shownPath) {
  m->setCurrentMatrixID(id);
  std::vector<int> items(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) items[i] = static_cast<unsigned char>(bytes[i]);
  double sum = 0;
  const int scored = m->scoreOriginalSequence(items.data(), static_cast<int>(items.size()), nullptr, 0, &sum);
  silenceLibrary();
  if (scored <= 0) throw ToolError(shownPath + ": cannot be scored under submatrix " + std::to_string(id));
  return {id, scored, sum};
}

}  // namespace

void runScore(const ScoreOptions& options, std::ostream& out) {
  Model model = Model::load(options.model);
  ZetMatrixMedium* m = model.matrix();
  const std::vector<int> ids = occupiedSubmatrices(m);
  nlohmann::json report = nlohmann::json::array();
  for (const std::string& file : options.files) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) throw ToolError(file + ": no such file");
    const FileKind kind = kindOfSuffix(file);
    if (kind == FileKind::kUnknown) throw ToolError(file + ": unknown kind of file (.mid, .midi, .krn or .txt)");
    const bool text = kind == FileKind::kText;
    std::vector<int> candidates;
    for (int id : ids) {
      const ZetMatrixMediumInfo* info = m->getMatrixMediumInfo(id);
      const bool fits = text ? isTextSubmatrix(info) : isMidiSubmatrix(info);
      if (options.submatrix >= 0 && id != options.submatrix) continue;
      if (!fits) {
        if (options.submatrix >= 0)
          throw ToolError(file + ": submatrix " + std::to_string(id) + " holds " + submatrixKind(info) + ", not " +
                          (text ? "text" : "music"));
        continue;
      }
      candidates.push_back(id);
    }
    if (candidates.empty())
      throw ToolError(file + ": " + options.model + " has no " +
                      (options.submatrix >= 0 ? "non-empty submatrix " + std::to_string(options.submatrix)
                                              : std::string(text ? "text" : "MIDI") + " submatrix"));
    std::vector<Score> scores;
    if (text) {
      std::string bytes;
      if (!readFileBytes(file, &bytes) || bytes.empty()) throw ToolError(file + ": empty or unreadable");
      for (int id : candidates) scores.push_back(scoreText(m, id, bytes, file));
    } else if (kind == FileKind::kKern) {
      KernAsMidi converted(m, file);
      for (int id : candidates) scores.push_back(scoreMidi(m, id, converted.path(), file));
    } else {
      for (int id : candidates) scores.push_back(scoreMidi(m, id, file, file));
    }
    nlohmann::json entry;
    entry["file"] = file;
    nlohmann::json rows = nlohmann::json::array();
    const Score* best = nullptr;
    for (const Score& s : scores) {
      const double average = s.sumOfLog2 / static_cast<double>(s.items);
      const double perplexity = std::exp2(-average);
      rows.push_back({{"submatrix", s.submatrix},
                      {"items", s.items},
                      {"averageLog2Probability", average},
                      {"perplexity", perplexity}});
      if (best == nullptr || average > best->sumOfLog2 / static_cast<double>(best->items)) best = &s;
      if (!options.json) {
        char line[512];
        std::snprintf(line, sizeof line, "%s  submatrix %d: %lld items, %.4f bits per item, perplexity %.3f\n",
                      file.c_str(), s.submatrix, s.items, -average, perplexity);
        out << line;
      }
    }
    entry["scores"] = rows;
    entry["best"] = best->submatrix;
    report.push_back(entry);
  }
  if (options.json) out << nlohmann::json{{"model", options.model}, {"files", report}}.dump(2) << "\n";
}

}  // namespace zet_tool
