/*
 * Scores a file under an existing model. scoreFile checks the path and kind, gathers the occupied
 * submatrices of the fitting kind (or the one asked for), then scores text as bytes under each of
 * them, plus as words where a word level exists, and music piece by piece in the submatrix
 * placement chooses. Every figure comes from scoreSequence, which sets the current submatrix and
 * sums log2 probabilities. FileScore gathers the sums per submatrix, and json() turns them into
 * rows.
 */
#include "file_scoring.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "corpus_files.h"
#include "model_file.h"
#include "music_learning.h"
#include "music_pieces.h"
#include "submatrices.h"
#include "text_corpus.h"
#include "tool_error.h"
#include "word_level.h"

namespace zet_tool {
namespace {

// Bytes become item values 0 to 255 through unsigned char, so bytes above 127 never turn negative.
Score scoreText(ZetMatrixMedium* m, int id, const std::string& bytes, const std::string& shownPath) {
  std::vector<int> items(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) items[i] = static_cast<unsigned char>(bytes[i]);
  try {
    return scoreSequence(m, id, items, nullptr);
  } catch (const ToolError&) {
    throw ToolError(shownPath + ": cannot be scored under submatrix " + std::to_string(id));
  }
}

// A piece in submatrix `id`, cut into the parts learning learns it in (fitToIndexRange), each part
// one sequence as it was learned.
Score scorePiece(ZetMatrixMedium* m, int id, const MusicPiece& piece) {
  m->setCurrentMatrixID(id);
  Score total{id, 0, 0};
  for (const MusicPiece& part : fitToIndexRange(piece, m->getMatrixMediumInfo()->getMaximalMatrixIndex())) {
    const Score s = scoreSequence(m, id, pieceItems(m, part), nullptr);
    total.items += s.items;
    total.sumOfLog2 += s.sumOfLog2;
  }
  // scoreSequence throws rather than return zero items, so this is reached only when
  // fitToIndexRange yields no part.
  if (total.items == 0) throw ToolError("no part of two or more notes within the submatrix's range of values");
  return total;
}

// Every piece's submatrix: learning's choice, or `submatrix` for all when it is 0 or more (a piece
// of another item layout is then not scored).
std::vector<PiecePlace> placesOf(ZetMatrixMedium* m, const std::vector<MusicPiece>& pieces, int submatrix) {
  // A negative submatrix leaves each piece to placeInExistingSubmatrices, which places it among
  // the submatrices already in the model.
  if (submatrix < 0) return placeInExistingSubmatrices(m, pieces);
  const int values = m->getMatrixMediumInfo(submatrix)->getCoordinateDimension();
  std::vector<PiecePlace> places;
  for (const MusicPiece& p : pieces) {
    // Only a piece with as many values per item as the submatrix is scored there; the others get
    // submatrix -1 and a reason.
    if (p.layout.values == values) places.push_back({submatrix, ""});
    else
      places.push_back({-1, "submatrix " + std::to_string(submatrix) + " holds items of " + std::to_string(values) +
                                " values, the track's have " + std::to_string(p.layout.values)});
  }
  return places;
}

// A track reading left out: "track 3: only percussion" as a row.
TrackScore leftOutByReading(const std::string& skipped) {
  TrackScore row;
  row.reason = skipped;
  const std::string prefix = "track ";
  const size_t colon = skipped.find(": ");
  // Example: "track 3: only percussion" gives track 3 and the reason "only percussion"; text not
  // of that form stays whole as the reason.
  if (skipped.rfind(prefix, 0) == 0 && colon != std::string::npos) {
    row.track = std::atoi(skipped.c_str() + prefix.size());
    row.reason = skipped.substr(colon + 2);
  }
  return row;
}

// Why reading refused a file, in the words of scoring.
std::string refusalText(const std::string& refusal) {
  if (refusal == "not a Standard MIDI file") return "not a readable Standard MIDI file";
  if (refusal.rfind("damaged at ", 0) == 0) return "not a readable Standard MIDI file: " + refusal;
  return refusal;
}

// The current submatrix, put back however scoring ends.
class CurrentSubmatrixKept {
 public:
  // Records the current submatrix at construction; the destructor sets it back even when scoring
  // throws.
  explicit CurrentSubmatrixKept(ZetMatrixMedium* m) : _m(m), _id(m->getCurrentMatrixID()) {}
  ~CurrentSubmatrixKept() { _m->setCurrentMatrixID(_id); }
  CurrentSubmatrixKept(const CurrentSubmatrixKept&) = delete;
  CurrentSubmatrixKept& operator=(const CurrentSubmatrixKept&) = delete;

 private:
  ZetMatrixMedium* _m;
  int _id;
};

FileScore scoreMusic(ZetMatrixMedium* m, const std::string& file, FileKind kind, int submatrix) {
  const bool kern = kind == FileKind::kKern;
  const MusicReading reading = kern ? readKernPieces(m, file) : readMidiPieces(m, file);
  silenceLibrary();
  if (!reading.refusal.empty()) throw ToolError(file + ": " + refusalText(reading.refusal));
  // A file whose pieces were all left out by reading still yields rows, so only a reading with
  // neither pieces nor skipped tracks is an error.
  if (reading.pieces.empty() && reading.skipped.empty())
    throw ToolError(file + (kern ? ": a kern file without notes to score" : ": no track with two or more notes to score"));

  FileScore result;
  result.file = file;
  result.music = true;
  CurrentSubmatrixKept kept(m);
  const std::vector<PiecePlace> places = placesOf(m, reading.pieces, submatrix);
  std::map<int, Score> bySubmatrix;
  // places is index-aligned with reading.pieces.
  for (size_t i = 0; i < reading.pieces.size(); ++i) {
    const MusicPiece& piece = reading.pieces[i];
    TrackScore row;
    row.track = piece.track;
    row.meter = std::to_string(piece.meter.numerator) + "/" + std::to_string(piece.meter.denominator);
    row.texture = piece.subType;
    row.soundFamily = piece.soundID;
    row.reason = places[i].reason;
    if (places[i].submatrix >= 0) {
      try {
        row.score = scorePiece(m, places[i].submatrix, piece);
        // try_emplace adds a zeroed sum the first time a submatrix is met; the map keeps the sums
        // ordered by submatrix id for the scores list.
        Score& sum = bySubmatrix.try_emplace(row.score.submatrix, Score{row.score.submatrix, 0, 0}).first->second;
        sum.items += row.score.items;
        sum.sumOfLog2 += row.score.sumOfLog2;
      } catch (const ToolError& e) {
        // A piece that cannot be scored keeps its row, with the error as its reason.
        row.reason = e.what();
      }
    }
    result.tracks.push_back(row);
  }
  for (const std::string& skipped : reading.skipped) result.tracks.push_back(leftOutByReading(skipped));
  // stable_sort orders rows by track and keeps the earlier order among rows of the same track.
  std::stable_sort(result.tracks.begin(), result.tracks.end(),
                   [](const TrackScore& a, const TrackScore& b) { return a.track < b.track; });
  for (const auto& [id, score] : bySubmatrix) result.scores.push_back(score);
  return result;
}

// The figures of a score, null averages when nothing was scored.
void putFigures(nlohmann::json& row, const Score& s) {
  row["items"] = s.items;
  // Averages are written only for a score with items; otherwise all three are null.
  if (s.items > 0) {
    row["averageLog2Probability"] = s.averageLog2();
    row["bitsPerItem"] = -s.averageLog2();
    row["perplexity"] = s.perplexity();
  } else {
    row["averageLog2Probability"] = row["bitsPerItem"] = row["perplexity"] = nullptr;
  }
}

}  // namespace

// Perplexity is 2 raised to minus the average log2; an average of -3 gives 8.
double Score::perplexity() const { return std::exp2(-averageLog2()); }

Score FileScore::figure() const {
  // Text reports its best submatrix, the one with the highest average; music adds all submatrices
  // together, each piece having been scored in one submatrix only.
  if (!music) return scores.empty() ? Score{} : bestScore(scores);
  Score all;
  for (const Score& s : scores) {
    all.items += s.items;
    all.sumOfLog2 += s.sumOfLog2;
  }
  return all;
}

nlohmann::json FileScore::json() const {
  nlohmann::json out = {{"file", file}};
  putFigures(out, figure());
  nlohmann::json rows = nlohmann::json::array();
  for (const Score& s : scores) {
    nlohmann::json row = {{"submatrix", s.submatrix}};
    putFigures(row, s);
    rows.push_back(row);
  }
  out["scores"] = rows;
  // best is null when there are no scores, which keeps bestScore off an empty vector.
  out["best"] = scores.empty() ? nlohmann::json(nullptr) : nlohmann::json(bestScore(scores).submatrix);
  nlohmann::json trackRows = nlohmann::json::array();
  for (const TrackScore& t : tracks) {
    nlohmann::json row = {{"file", file}, {"track", t.track}};
    // Meter, texture and sound family are written only for rows of read pieces; rows left out by
    // reading have an empty meter.
    if (!t.meter.empty()) {
      row["meter"] = t.meter;
      row["texture"] = t.texture;
      row["soundFamily"] = t.soundFamily;
    }
    if (t.scored()) {
      row["submatrix"] = t.score.submatrix;
      putFigures(row, t.score);
    } else {
      row["submatrix"] = nullptr;
      row["reason"] = t.reason;
    }
    trackRows.push_back(row);
  }
  out["tracks"] = trackRows;
  // Word figures are written for text only.
  if (!music) {
    nlohmann::json wordRows = nlohmann::json::array();
    for (const WordScore& w : words) {
      nlohmann::json row = {{"textSubmatrix", w.textSubmatrix}, {"submatrix", w.score.submatrix},
                            {"unknownWords", w.unknownWords}};
      putFigures(row, w.score);
      wordRows.push_back(row);
    }
    out["words"] = wordRows;
  }
  return out;
}

FileScore scoreFile(ZetMatrixMedium* m, const std::string& modelName, const std::string& file, int submatrix) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) throw FileError(file + ": no such file");
  if (!std::filesystem::is_regular_file(file, error))
    throw FileError(file + ": not a regular file (a device, a pipe or a folder); it is not read");
  const FileKind kind = kindOfSuffix(file);
  if (kind == FileKind::kUnknown) throw FileError(file + ": unknown kind of file (.mid, .midi, .krn or .txt)");
  const bool text = kind == FileKind::kText;
  std::vector<int> candidates;
  for (int id : occupiedSubmatrices(m)) {
    const ZetMatrixMediumInfo* info = m->getMatrixMediumInfo(id);
    const bool fits = text ? isTextSubmatrix(info) : isMidiSubmatrix(info);
    // With a submatrix asked for, every other id is passed over, and the asked one must hold the
    // file's kind or the call throws.
    if (submatrix >= 0 && id != submatrix) continue;
    if (!fits) {
      if (submatrix >= 0)
        throw ToolError(file + ": submatrix " + std::to_string(id) + " holds " + submatrixKind(info) + ", not " +
                        (text ? "text" : "music"));
      continue;
    }
    candidates.push_back(id);
  }
  // When the asked submatrix is not among the occupied ones, the loop adds nothing and the message
  // names it.
  if (candidates.empty())
    throw ToolError(file + ": " + modelName + " has no " +
                    (submatrix >= 0 ? "non-empty submatrix " + std::to_string(submatrix)
                                    : std::string(text ? "text" : "MIDI") + " submatrix"));
  // Music uses the candidates only to know that one exists; scoreMusic places the pieces itself.
  if (!text) return scoreMusic(m, file, kind, submatrix);
  std::string bytes;
  if (!readFileBytes(file, &bytes)) throw FileError(file + ": cannot be read");
  if (bytes.empty()) throw ToolError(file + ": empty, nothing to score");
  FileScore result;
  result.file = file;
  // Text is scored under every candidate; figure() and best then pick the highest average.
  for (int id : candidates) result.scores.push_back(scoreText(m, id, bytes, file));
  for (int id : candidates) {
    // Only text submatrices with a word level get word figures.
    if (wordSubmatrixOf(m, id) < 0) continue;
    try {
      result.words.push_back(scoreWords(m, id, bytes));
    } catch (const ToolError&) {
      // A text none of whose words the level knows has no word figure; its letters were scored.
    }
  }
  return result;
}

Score scoreSequence(ZetMatrixMedium* m, int id, const std::vector<int>& values, std::vector<double>* log2Probabilities) {
  m->setCurrentMatrixID(id);
  std::vector<int> items(values);  // the library takes a writable sequence
  // Preprocessing may change the number of items (text normalisation); leave room for that.
  const int capacity = static_cast<int>(2 * items.size() + 16);
  // The buffer is sized to capacity before the call and cut afterwards to the count scored, never
  // beyond capacity.
  if (log2Probabilities != nullptr) log2Probabilities->assign(static_cast<size_t>(capacity), 0.0);
  double sum = 0;
  const int scored = m->scoreOriginalSequence(items.data(), static_cast<int>(items.size()),
                                              log2Probabilities != nullptr ? log2Probabilities->data() : nullptr,
                                              capacity, &sum);
  silenceLibrary();
  // Example: -3 gives "out of memory", 0 gives "no items to score", and any other value at or
  // below zero gives "the submatrix is empty".
  if (scored <= 0) {
    const char* why = scored == -2 ? "its length does not fit the submatrix's items, or its preprocessing refuses it"
                      : scored == -3 ? "out of memory"
                      : scored == 0  ? "no items to score"
                                     : "the submatrix is empty";
    throw ToolError("cannot be scored under submatrix " + std::to_string(id) + ": " + why);
  }
  if (log2Probabilities != nullptr) log2Probabilities->resize(static_cast<size_t>(std::min(scored, capacity)));
  return {id, scored, sum};
}

// Returns the first of the highest averages; scores must not be empty, as front() is read.
const Score& bestScore(const std::vector<Score>& scores) {
  const Score* best = &scores.front();
  for (const Score& s : scores)
    if (s.averageLog2() > best->averageLog2()) best = &s;
  return *best;
}

}  // namespace zet_tool
