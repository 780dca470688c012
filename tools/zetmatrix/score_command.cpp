// `zetmatrix score`: how probable each file is under a model: the average log2-probability per item
// and the perplexity 2^(-average). A music file is scored track by track (and stretch by stretch of
// one meter), each in the submatrix learning would put it in; its figure is the mean over the
// tracks scored, weighted by their items. A text file is scored under every text submatrix. The
// estimator is the library's (scoreOriginalSequence: an escape to shorter contexts, never a
// probability of zero).
#include <cstdio>
#include <ostream>

#include <nlohmann/json.hpp>
#include <zetmatrix/zetmatrix.h>

#include "commands.h"
#include "file_scoring.h"
#include "model_file.h"

namespace zet_tool {
namespace {

// "N items, B bits per item, perplexity P" (the form every line of figures has).
std::string figures(const Score& s) {
  char text[160];
  std::snprintf(text, sizeof text, "%lld items, %.4f bits per item, perplexity %.3f", s.items, -s.averageLog2(),
                s.perplexity());
  return text;
}

void printMusic(const FileScore& f, std::ostream& out) {
  int scored = 0;
  for (const TrackScore& t : f.tracks) {
    out << f.file << "  track " << t.track;
    if (!t.meter.empty()) out << " (" << t.meter << ")";
    if (t.scored()) out << "  submatrix " << t.score.submatrix << ": " << figures(t.score) << "\n";
    else out << ": not scored: " << t.reason << "\n";
    scored += t.scored();
  }
  const int notScored = static_cast<int>(f.tracks.size()) - scored;
  auto tracks = [](int n) { return std::to_string(n) + (n == 1 ? " track" : " tracks"); };
  if (scored == 0) out << f.file << ": nothing scored (" << tracks(notScored) << " not scored)\n";
  else if (notScored == 0) out << f.file << ": " << figures(f.figure()) << " (" << tracks(scored) << ")\n";
  else out << f.file << ": " << figures(f.figure()) << " (" << tracks(scored) << " scored, " << notScored << " not)\n";
}

}  // namespace

void runScore(const ScoreOptions& options, std::ostream& out) {
  Model model = Model::load(options.model);
  nlohmann::json report = nlohmann::json::array();
  for (const std::string& file : options.files) {
    const FileScore scored = scoreFile(model.matrix(), options.model, file, options.submatrix);
    if (options.json) {
      report.push_back(scored.json());
    } else if (scored.music) {
      printMusic(scored, out);
    } else {
      for (const Score& s : scored.scores) out << file << "  submatrix " << s.submatrix << ": " << figures(s) << "\n";
      for (const WordScore& w : scored.words)
        out << file << "  words of submatrix " << w.textSubmatrix << " (submatrix " << w.score.submatrix
            << "): " << figures(w.score) << ", " << w.unknownWords << " unknown words left out\n";
    }
  }
  if (options.json) out << nlohmann::json{{"model", options.model}, {"files", report}}.dump(2) << "\n";
}

}  // namespace zet_tool
