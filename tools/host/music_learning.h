// Learning one music file into a model, whole or not at all.
//
// The file is read into pieces first (music_pieces.h); then every piece gets its submatrix: the one
// whose meter, texture, style and sound family equal the piece's (exactly: a piece of several
// families does not join a single-family submatrix, so where a piece lands does not depend on the
// files learned before it), or a free one. Pieces without a submatrix are left out before anything
// is written. Only then are the pieces learned. A learning run that fails part-way (the model's
// block is full) is undone from a checkpoint taken before the file whenever the room left could run
// out; without one the learner stops and the model must not be saved.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "corpus_files.h"
#include "model_file.h"
#include "music_pieces.h"

namespace zet_tool {

// How the pieces learned into one submatrix were played: per tempo (hundredths of a beat per
// minute), key signature (sharps, minor), program and opening item (the first item as learned,
// its start within its bar), the number of pieces. A piece whose file states none of one is not
// counted for it.
struct MusicTally {
  std::map<long long, int> tempi;
  std::map<std::pair<int, bool>, int> keys;
  std::map<int, int> programs;
  std::map<std::vector<int>, int> openings;
};

enum class LearnStatus { kLearned, kPartly, kRefused };
const char* statusName(LearnStatus status);

struct LearnOutcome {
  LearnStatus status = LearnStatus::kRefused;
  std::string reason;           // why the file (kRefused) or some of it (kPartly) was not learned
  long long items = 0;          // notes or bytes learned
  int tracks = 0;               // tracks learned, whole or in part (music)
  bool assumedFourFour = false; // learned as 4/4: the file states no meter
  int meterChanges = 0;
  int shortStretches = 0;       // stretches left out for being shorter than two bars
  bool undone = false;          // refused after its writes began: the model was put back as it was
};

// A failure that leaves the model in a state that must not be saved.
class ModelDamaged : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where learning would put each piece among the submatrices the model holds now, taking no free
// one: the submatrix whose meter, texture, style and sound family equal the piece's (matched
// exactly, as learning matches them), or -1 and why none fits ("no submatrix of meter 3/4 and
// texture 2": its properties up to the first that no submatrix shares). Changes nothing.
struct PiecePlace {
  int submatrix = -1;
  std::string reason;
};
std::vector<PiecePlace> placeInExistingSubmatrices(ZetMatrixMedium* matrix, const std::vector<MusicPiece>& pieces);

// The submatrix key of a piece as text: equal for two pieces exactly when learning puts them into
// the same submatrix (matrix type, meter, texture, the model's music style, sound family).
std::string submatrixKeyOf(ZetMatrixMedium* matrix, const MusicPiece& piece);

class MusicLearner {
 public:
  // Learns into `model` (which a restore may replace: take model.matrix() anew after each file).
  explicit MusicLearner(Model& model) : _model(model) {}

  LearnOutcome learn(const CorpusFile& file);
  // Per submatrix, how the pieces learned by this learner (files learned whole or in part, not
  // those refused or undone) were played.
  const std::map<int, MusicTally>& musicOfSubmatrices() const { return _tally; }

 private:
  Model& _model;
  std::map<int, MusicTally> _tally;
  bool _full = false;  // a file ran out of room: later files are refused without trying
};

}  // namespace zet_tool
