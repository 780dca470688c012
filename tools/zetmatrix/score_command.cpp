// `zetmatrix score`: how probable each file is under a model, per fitting submatrix: the average
// log2-probability per item and the perplexity 2^(-average). The estimator is the library's
// (scoreOriginalSequence: an escape to shorter contexts, never a probability of zero).
#include <cstdio>
#include <ostream>

#include <nlohmann/json.hpp>
#include <zetmatrix/zetmatrix.h>

#include "commands.h"
#include "file_scoring.h"
#include "model_file.h"

namespace zet_tool {

void runScore(const ScoreOptions& options, std::ostream& out) {
  Model model = Model::load(options.model);
  nlohmann::json report = nlohmann::json::array();
  for (const std::string& file : options.files) {
    const std::vector<Score> scores = scoreFile(model.matrix(), options.model, file, options.submatrix);
    nlohmann::json rows = nlohmann::json::array();
    for (const Score& s : scores) {
      rows.push_back({{"submatrix", s.submatrix},
                      {"items", s.items},
                      {"averageLog2Probability", s.averageLog2()},
                      {"perplexity", s.perplexity()}});
      if (!options.json) {
        char line[512];
        std::snprintf(line, sizeof line, "%s  submatrix %d: %lld items, %.4f bits per item, perplexity %.3f\n",
                      file.c_str(), s.submatrix, s.items, -s.averageLog2(), s.perplexity());
        out << line;
      }
    }
    report.push_back({{"file", file}, {"scores", rows}, {"best", bestScore(scores).submatrix}});
  }
  if (options.json) out << nlohmann::json{{"model", options.model}, {"files", report}}.dump(2) << "\n";
}

}  // namespace zet_tool
