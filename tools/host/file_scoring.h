// Scoring files and sequences under a model: the average log2-probability per item and the
// perplexity, by the library's estimator (an escape to shorter contexts, never a probability of
// zero). A MIDI file is scored track by track, a kern file through the MIDI file the library
// converts it to, a text file byte by byte.
#pragma once

#include <string>
#include <vector>

#include <zetmatrix/zetmatrix.h>

namespace zet_tool {

struct Score {
  int submatrix = -1;
  long long items = 0;
  double sumOfLog2 = 0;
  double averageLog2() const { return items > 0 ? sumOfLog2 / static_cast<double>(items) : 0.0; }
  double perplexity() const;
};

// Scores a file under every submatrix that fits its kind (text files under text submatrices,
// MIDI and kern files under MIDI submatrices), or under `submatrix` alone when it is 0 or more.
// FileError when the file is missing, unreadable or of unknown kind; ToolError when the model has
// no fitting submatrix or the file cannot be scored (modelName names the model in the message).
std::vector<Score> scoreFile(ZetMatrixMedium* matrix, const std::string& modelName, const std::string& path,
                             int submatrix);

// Scores `count` items of `values` (C values per item, C the submatrix's coordinate dimension)
// under submatrix `id`; log2Probabilities (may be null) receives one value per scored item.
// ToolError when the submatrix cannot score it.
Score scoreSequence(ZetMatrixMedium* matrix, int id, const std::vector<int>& values,
                    std::vector<double>* log2Probabilities);

// The submatrix with the best (highest) average log2-probability.
const Score& bestScore(const std::vector<Score>& scores);

}  // namespace zet_tool
