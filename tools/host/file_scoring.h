// Scoring files and sequences under a model: the average log2-probability per item and the
// perplexity, by the library's estimator (an escape to shorter contexts, never a probability of
// zero). A MIDI or kern file is read into pieces as learning reads it (a piece per track and
// stretch of one meter) and every piece is scored in the submatrix learning would put it in; a
// text file is scored byte by byte under every text submatrix.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <zetmatrix/zetmatrix.h>

namespace zet_tool {

struct Score {
  int submatrix = -1;
  long long items = 0;
  double sumOfLog2 = 0;
  double averageLog2() const { return items > 0 ? sumOfLog2 / static_cast<double>(items) : 0.0; }
  double perplexity() const;
};

// One piece of a music file (a track, or the stretch of a track in one meter) as scored: in its
// submatrix, or not at all and why. A track that reading left out (only percussion, a stretch
// shorter than two bars) is a row without meter.
struct TrackScore {
  int track = 0;           // in the file, 1 ...
  std::string meter;       // "3/4"; empty for a track left out by reading
  int texture = 0;
  int soundFamily = 0;
  Score score;             // score.submatrix is -1 when the piece was not scored
  std::string reason;      // why it was not scored
  bool scored() const { return score.submatrix >= 0; }
};

// A text at the word level above one text submatrix: its words (those the level knows) scored
// under the word submatrix.
struct WordScore {
  int textSubmatrix = -1;
  Score score;           // score.submatrix is the word submatrix; its items are words
  int unknownWords = 0;  // words of the text the word level does not know (not scored)
};

struct FileScore {
  std::string file;
  bool music = false;
  // Music: one per submatrix pieces were scored in, their items and sums added; text: one per
  // text submatrix. In submatrix order.
  std::vector<Score> scores;
  // Music: every piece and every track left out, in track order. Empty for text.
  std::vector<TrackScore> tracks;
  // Text: one per scored text submatrix that has a word level, in submatrix order.
  std::vector<WordScore> words;

  // The file's figure. Music: the scored pieces together, so that its average is the mean of
  // theirs weighted by their items (0 items when no piece was scored). Text: its best submatrix.
  Score figure() const;
  // As `zetmatrix score --json` and the Python package give it: the figure (items,
  // averageLog2Probability, bitsPerItem, perplexity; null averages when nothing was scored),
  // "scores", "best" (null when nothing was scored) and "tracks" (file, track, meter, texture,
  // soundFamily, submatrix and the figures, or submatrix null and the reason); for text, "words"
  // (textSubmatrix, submatrix, unknownWords and the figures per word level).
  nlohmann::json json() const;
};

// Scores a file: a music file piece by piece in the submatrices learning would choose (the
// submatrix `submatrix` for every piece when it is 0 or more), a text file under every text
// submatrix (or `submatrix` alone), and at the word level of each that has one. FileError when the file is missing, unreadable or of unknown
// kind; ToolError when the model has no submatrix of the file's kind, or the file cannot be read or
// has nothing to score (modelName names the model in the message). A model whose submatrices fit
// no piece is not an error: every piece says why.
FileScore scoreFile(ZetMatrixMedium* matrix, const std::string& modelName, const std::string& path, int submatrix);

// Scores `count` items of `values` (C values per item, C the submatrix's coordinate dimension)
// under submatrix `id`; log2Probabilities (may be null) receives one value per scored item.
// ToolError when the submatrix cannot score it.
Score scoreSequence(ZetMatrixMedium* matrix, int id, const std::vector<int>& values,
                    std::vector<double>* log2Probabilities);

// The submatrix with the best (highest) average log2-probability; `scores` must not be empty.
const Score& bestScore(const std::vector<Score>& scores);

}  // namespace zet_tool
