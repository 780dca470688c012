#include "music_learning.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

#include "level_dispatch.h"
#include "library_messages.h"
#include "submatrices.h"
#include "temporary_file.h"

namespace zet_tool {
namespace {

// The settings profile of each item layout: its check of the global parameters and its defaults.
struct SettingsProfile {
  int preprocessing;
  int (ZetMatrixMedium::*check)();
  int (ZetMatrixMedium::*defaults)(char*);
};
constexpr SettingsProfile kProfiles[] = {
    {1, &ZetMatrixMedium::checkGlobalMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta,
     &ZetMatrixMedium::setDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta},
    {1002, &ZetMatrixMedium::checkGlobalMatrixPropertiesForMIDIElementsCDim2NoteNumberAndModQuanta,
     &ZetMatrixMedium::setDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndModQuanta},
    {1003, &ZetMatrixMedium::checkGlobalMatrixPropertiesForMIDIElementsTriple_NDMT,
     &ZetMatrixMedium::setDefaultMatrixPropertiesForMIDIElementsTriple_NDMT},
    {1004, &ZetMatrixMedium::checkGlobalMatrixPropertiesForMIDIElementsGMQuadruple_NDMTS,
     &ZetMatrixMedium::setDefaultMatrixPropertiesForMIDIElementsGMQuadruple_NDMTS},
};

const char* kMidiDescription = "Producer: 64-Bit Windows,  (CPP-Version), MIDI Data read from File ***************";
const char* kKernDescription = "Producer: 64-Bit Windows, (CPP-Version), KERN Data read from File ***************";

// The global item layout, set for one piece and put back however the piece ends.
class LayoutForPiece {
 public:
  LayoutForPiece(ZetMatrixMedium* m, const ItemLayout& layout)
      : _m(m), _p(m->getGlobalPreProcessingType()), _c(m->getGlobalCoordinateDimension()), _t(m->getGlobalMatrixType()) {
    m->setGlobalPreProcessingType(layout.preprocessing);
    m->setGlobalCoordinateDimension(layout.values);
    m->setGlobalMatrixType(layout.matrixType);
  }
  ~LayoutForPiece() {
    _m->setGlobalPreProcessingType(_p);
    _m->setGlobalCoordinateDimension(_c);
    _m->setGlobalMatrixType(_t);
  }
  LayoutForPiece(const LayoutForPiece&) = delete;
  LayoutForPiece& operator=(const LayoutForPiece&) = delete;

 private:
  ZetMatrixMedium* _m;
  int _p, _c, _t;
};

// The current submatrix takes the global parameters when they pass the profile's check, else the
// profile's defaults.
//
// At the full level the submatrix also takes a keep-symbols flag: the 2- and 3-value profiles pass
// only with a global flag of 0 or 1, and take it (their defaults keep symbols); the 4-value profile
// takes the global flag when it passes and keeps its own otherwise.
void applySettings(ZetMatrixMedium* m, const ItemLayout& layout, const std::string& path) {
  ZetMatrix* const full = fullLevelOf(m);
  const int globalKeep = m->getGlobalKeepSymbolsWhenRemoveOverdeterminedElements();
  for (const SettingsProfile& p : kProfiles) {
    if (p.preprocessing != layout.preprocessing) continue;
    const bool quadruple = p.preprocessing == 1004;
    const bool passed = (m->*p.check)() == 1 && (full == nullptr || quadruple || globalKeep == 0 || globalKeep == 1);
    if (passed) {
      m->applyGlobalMatrixProperties();
    } else {
      std::string name(path);
      (m->*p.defaults)(name.data());
    }
    if (full != nullptr && (passed || !quadruple))
      full->setKeepSymbolsWhenRemoveOverdeterminedElements(passed ? globalKeep : 1);
    return;
  }
  m->applyGlobalMatrixProperties();
}

using SubmatrixKey = std::tuple<int, int, int, int, int, int>;  // type, numerator, denominator, texture, style, family

SubmatrixKey keyOf(const MusicPiece& p, int style) {
  return {p.layout.matrixType, p.meter.numerator, p.meter.denominator, p.subType, style, p.soundID};
}

// Whether an existing submatrix takes items of this layout (a model's settings may have been
// changed by hand since it was made).
bool takesLayout(const ZetMatrixMediumInfo* info, const ItemLayout& layout) {
  return info->getAllowLargeIndices() == 0 && info->getCoordinateDimension() == layout.values;
}

struct Plan {
  std::vector<int> submatrix;    // per piece; -1: left out
  std::vector<std::string> why;  // per piece: why it was left out; empty when it has a submatrix
  int newSubmatrices = 0;

  // "track N: why" for every piece left out, in piece order.
  std::vector<std::string> reasons(const std::vector<MusicPiece>& pieces) const {
    std::vector<std::string> out;
    for (size_t i = 0; i < pieces.size(); ++i)
      if (submatrix[i] < 0) out.push_back("track " + std::to_string(pieces[i].track) + ": " + why[i]);
    return out;
  }
};

// How many properties two keys share, in the order meter, texture, sound family, style and item
// type, before the first they do not.
int sharedProperties(const SubmatrixKey& a, const SubmatrixKey& b) {
  const bool equal[] = {std::get<1>(a) == std::get<1>(b) && std::get<2>(a) == std::get<2>(b),
                        std::get<3>(a) == std::get<3>(b), std::get<5>(a) == std::get<5>(b),
                        std::get<4>(a) == std::get<4>(b), std::get<0>(a) == std::get<0>(b)};
  int n = 0;
  while (n < 5 && equal[n]) ++n;
  return n;
}

// Why no submatrix has this key: its properties in that order up to the first that no submatrix
// shares along with all those before it ("no submatrix of meter 3/4 and texture 2").
std::string noSubmatrixWith(const std::map<SubmatrixKey, int>& existing, const SubmatrixKey& key) {
  int most = 0;
  for (const auto& entry : existing) most = std::max(most, sharedProperties(entry.first, key));
  const auto& [type, numerator, denominator, texture, style, family] = key;
  const std::string properties[] = {"meter " + std::to_string(numerator) + "/" + std::to_string(denominator),
                                    "texture " + std::to_string(texture), "sound family " + std::to_string(family),
                                    "music style " + std::to_string(style), "matrix type " + std::to_string(type)};
  const int named = std::min(most + 1, 5);  // no submatrix shares all five: it would have the key
  std::string text = "no submatrix of ";
  for (int i = 0; i < named; ++i) text += (i == 0 ? "" : i + 1 == named ? " and " : ", ") + properties[i];
  return text;
}

// The submatrix of every piece: the non-empty one of its key, or else (when takeFree) a free one
// that the key then keeps for the pieces after it.
Plan planSubmatrices(ZetMatrixMedium* m, const std::vector<MusicPiece>& pieces, bool takeFree) {
  const int style = static_cast<int>(m->getGlobalMusicStyle());
  std::map<SubmatrixKey, int> existing;
  std::vector<int> free;
  for (int id = 0; id < m->getMaxNumberOfMatrices(); ++id) {
    const ZetMatrixMediumInfo* info = m->getMatrixMediumInfo(id);
    if (info == nullptr) continue;
    if (info->isEmpty()) {
      free.push_back(id);
      continue;
    }
    existing.emplace(SubmatrixKey{info->getMatrixType(), info->getMidiTimeSignatureNom(),
                                  info->getMidiTimeSignatureDenom(), info->getMidiSubType(), info->getMusicStyle(),
                                  info->getMidiSoundID()},
                     id);  // the first of equal keys
  }
  Plan plan;
  size_t nextFree = 0;
  for (const MusicPiece& piece : pieces) {
    const SubmatrixKey key = keyOf(piece, style);
    auto found = existing.find(key);
    int id = -1;
    std::string why;
    if (found != existing.end()) {
      id = found->second;
      const ZetMatrixMediumInfo* info = m->getMatrixMediumInfo(id);
      if (!info->isEmpty() && !takesLayout(info, piece.layout)) {
        why = "submatrix " + std::to_string(id) + " of its meter no longer takes MIDI items (its settings were changed)";
        id = -1;
      }
    } else if (!takeFree) {
      why = noSubmatrixWith(existing, key);
    } else if (nextFree < free.size()) {
      id = free[nextFree++];
      existing.emplace(key, id);
      ++plan.newSubmatrices;
    } else {
      char text[200];
      std::snprintf(text, sizeof text,
                    "no free submatrix for %d/%d: all %d submatrices of the model are in use (learn into a new model "
                    "made with a larger --submatrices, or into a second model and merge)",
                    piece.meter.numerator, piece.meter.denominator, m->getMaxNumberOfMatrices());
      why = text;
    }
    plan.submatrix.push_back(id);
    plan.why.push_back(why);
  }
  return plan;
}

// At most this many new positions per item value of a phrase: a phrase adds one element per value
// of its last item, and the field moves that make room for them need as much again.
constexpr long long kPositionsPerPhraseValue = 2;
// A file whose need comes within this factor of the room is learned from a checkpoint.
constexpr long long kCheckpointMargin = 4;

long long positionsNeeded(ZetMatrixMedium* m, const std::vector<MusicPiece>& pieces, const Plan& plan) {
  long long need = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (plan.submatrix[i] < 0) continue;
    int L = m->getGlobalMaxPhraseLengthForUpdateWithSequence();
    const ZetMatrixMediumInfo* info = m->getMatrixMediumInfo(plan.submatrix[i]);
    if (!info->isEmpty()) L = std::max(L, info->getMaxPhraseLengthForUpdateWithSequence());
    need += kPositionsPerPhraseValue * pieces[i].layout.values * static_cast<long long>(pieces[i].notes.size()) *
            std::max(L, 1);
  }
  return need;
}

std::string joinReasons(const std::vector<std::string>& reasons) {
  // Equal reasons are told once, with their count.
  std::vector<std::pair<std::string, int>> counted;
  for (const std::string& r : reasons) {
    const std::string text = r.rfind("track ", 0) == 0 && r.find(": ") != std::string::npos ? r.substr(r.find(": ") + 2) : r;
    auto it = std::find_if(counted.begin(), counted.end(), [&](const auto& c) { return c.first == text; });
    if (it == counted.end()) counted.emplace_back(text, 1);
    else ++it->second;
  }
  std::string out;
  for (const auto& [text, count] : counted) {
    if (!out.empty()) out += "; ";
    out += count > 1 ? std::to_string(count) + " x " + text : text;
  }
  return out;
}

// The first item of a piece's items, its start taken into the first bar: where a generated piece
// begins (a first note in the third bar of its file would open the piece with two empty bars).
std::vector<int> openingOf(const std::vector<int>& items, const MusicPiece& piece) {
  const int values = piece.layout.values;
  if (values < 2 || items.size() < static_cast<size_t>(values)) return {};
  std::vector<int> opening(items.begin(), items.begin() + values);
  const long long bar = piece.meter.barQuanta() > 0 ? piece.meter.barQuanta() : kQuantaPerWholeNote;
  opening[1] = static_cast<int>(std::max(0LL, opening[1] % bar));
  return opening;
}

// A copy of the model in a temporary file, put back when learning fails part-way.
class Checkpoint {
 public:
  explicit Checkpoint(const Model& model) : _file(".zmx") { model.save(_file.path()); }
  Model restore() const { return Model::load(_file.path()); }

 private:
  TemporaryFile _file;
};

}  // namespace

std::vector<PiecePlace> placeInExistingSubmatrices(ZetMatrixMedium* matrix, const std::vector<MusicPiece>& pieces) {
  const Plan plan = planSubmatrices(matrix, pieces, false);
  std::vector<PiecePlace> places;
  for (size_t i = 0; i < pieces.size(); ++i) places.push_back({plan.submatrix[i], plan.why[i]});
  return places;
}

std::string submatrixKeyOf(ZetMatrixMedium* matrix, const MusicPiece& piece) {
  const auto [type, numerator, denominator, texture, style, family] =
      keyOf(piece, static_cast<int>(matrix->getGlobalMusicStyle()));
  return "music type " + std::to_string(type) + " meter " + std::to_string(numerator) + "/" +
         std::to_string(denominator) + " texture " + std::to_string(texture) + " style " + std::to_string(style) +
         " family " + std::to_string(family);
}

const char* statusName(LearnStatus status) {
  switch (status) {
    case LearnStatus::kLearned: return "learned";
    case LearnStatus::kPartly: return "partly";
    default: return "refused";
  }
}

LearnOutcome MusicLearner::learn(const CorpusFile& file) {
  ZetMatrixMedium* m = _model.matrix();
  const bool kern = file.kind == FileKind::kKern;
  const MusicReading reading = kern ? readKernPieces(m, file.path) : readMidiPieces(m, file.path);
  LearnOutcome outcome;
  outcome.assumedFourFour = reading.assumedFourFour;
  outcome.meterChanges = reading.meterChanges;
  for (const std::string& s : reading.skipped) outcome.shortStretches += s.find("shorter than two bars") != std::string::npos;
  if (!reading.refusal.empty()) {
    outcome.reason = reading.refusal;
    return outcome;
  }
  std::vector<std::string> reasons = reading.skipped;
  if (reading.pieces.empty()) {
    outcome.reason = reasons.empty() ? "no track with two or more notes" : joinReasons(reasons);
    return outcome;
  }
  const Plan plan = planSubmatrices(m, reading.pieces, true);
  const std::vector<std::string> left = plan.reasons(reading.pieces);
  reasons.insert(reasons.end(), left.begin(), left.end());
  const bool anyPlanned = std::any_of(plan.submatrix.begin(), plan.submatrix.end(), [](int id) { return id >= 0; });
  if (!anyPlanned) {
    outcome.reason = joinReasons(reasons);
    return outcome;
  }

  // Room: the positions above the highest one ever taken, which the block can always grow into.
  // Below it, free positions lie between fields and a new field may or may not find a place
  // there. The need is estimated generously; a file that may not fit is refused before anything
  // is written, and one that comes near is learned from a checkpoint that undoes it should it
  // fail all the same.
  const long long limit = m->getBlockSizeLimit();
  const long long room = limit - (static_cast<long long>(m->getMatrixStackPointer()) + 1);
  const long long need = positionsNeeded(m, reading.pieces, plan);
  auto modelFull = [&]() {
    long long elements = 0;
    for (int id : occupiedSubmatrices(m)) elements += m->getMatrixMediumInfo(id)->getNumberOfWriteElements();
    char text[260];
    std::snprintf(text, sizeof text,
                  "model full: it holds %lld elements in %d submatrices and its block of %lld positions has no room "
                  "for this file (learn the rest into a second model, or use a smaller --max-length)",
                  elements, static_cast<int>(occupiedSubmatrices(m).size()), limit);
    return std::string(text);
  };
  if (need > limit - m->getMaxNumberOfMatrices()) {
    outcome.reason = "too large for one model: it could need " + std::to_string(need) + " of the " +
                     std::to_string(limit) + " positions a model has (use a smaller --max-length)";
    return outcome;
  }
  if (_full || room < need) {
    outcome.reason = modelFull();
    return outcome;
  }
  std::unique_ptr<Checkpoint> checkpoint;
  // A field spreads over the range of its values: one move above the stack may take as many
  // positions as the largest value allows, whatever the need.
  const long long fieldSlack = 2LL * m->getMatrixMediumInfo(0)->getMaximalMatrixIndex();
  if (room < kCheckpointMargin * need + fieldSlack) checkpoint = std::make_unique<Checkpoint>(_model);

  const int rememberedID = m->getCurrentMatrixID();
  bool wroteAny = false;  // whether anything of this file reached the model
  std::vector<std::vector<int>> openings(reading.pieces.size());  // per piece: its first item as learned
  for (size_t i = 0; i < reading.pieces.size(); ++i) {
    const int id = plan.submatrix[i];
    if (id < 0) continue;
    const MusicPiece& piece = reading.pieces[i];
    int result = 0;
    std::string libraryReason;
    {
      LibraryMessages messages;
      LayoutForPiece layout(m, piece.layout);
      if (id + 1 > m->getNumberOfMatrices()) m->setNumberOfMatrices(id + 1);
      m->setCurrentMatrixID(id);
      applySettings(m, piece.layout, file.path);
      m->setMidiTimeSignatureNom(piece.meter.numerator);
      m->setMidiTimeSignatureDenom(piece.meter.denominator);
      m->setMidiSubType(piece.subType);
      if (!kern) m->setMusicStyle(static_cast<int>(m->getGlobalMusicStyle()));
      m->setMidiSoundID(piece.soundID);
      std::string path = file.path;
      m->setNameOfUpdateFile(path.data());
      std::string description = kern ? kKernDescription : kMidiDescription;
      m->setMatrixDescription(description.data());
      result = 1;
      for (const MusicPiece& part : fitToIndexRange(piece, m->getMatrixMediumInfo()->getMaximalMatrixIndex())) {
        std::vector<int> items = pieceItems(m, part);
        const int n = static_cast<int>(items.size()) / part.layout.values;
        if (openings[i].empty()) openings[i] = openingOf(items, part);
        if (result == 1) result = m->updateMatrixWithLongMIDISequence(items.data(), n);
        wroteAny = wroteAny || result == 1;
      }
      if (result != 1) libraryReason = messages.firstError();
    }
    if (result == 0 && !wroteAny) {
      // Refused before the first write (a counter without room, say): the model is as it was.
      m->setCurrentMatrixID(rememberedID);
      outcome = LearnOutcome{};
      outcome.reason = "refused by the model" + (libraryReason.empty() ? std::string() : ": " + libraryReason);
      return outcome;
    }
    if (result != 1) {
      m->setCurrentMatrixID(rememberedID);
      if (!checkpoint)
        throw ModelDamaged(file.path + ": learning failed part-way (track " + std::to_string(piece.track) +
                           (libraryReason.empty() ? std::string() : ": " + libraryReason) +
                           "); the model holds part of the file and was not saved");
      _model = checkpoint->restore();
      _model.matrix()->setBlockSizeLimit(static_cast<int>(limit));
      m = _model.matrix();
      _full = true;
      outcome = LearnOutcome{};
      outcome.reason = modelFull();
      outcome.undone = true;
      return outcome;
    }
    outcome.items += static_cast<long long>(piece.notes.size());
  }
  m->setCurrentMatrixID(rememberedID);
  for (size_t i = 0; i < reading.pieces.size(); ++i) {
    if (plan.submatrix[i] < 0) continue;
    const PieceMusic& music = reading.pieces[i].music;
    MusicTally& tally = _tally[plan.submatrix[i]];
    if (music.tempo > 0) ++tally.tempi[std::llround(music.tempo * 100)];
    if (music.hasKey) ++tally.keys[{music.sharps, music.minor}];
    if (music.program >= 0) ++tally.programs[music.program];
    if (!openings[i].empty()) ++tally.openings[openings[i]];
  }
  // Tracks learned, whole or in stretches (a track of several stretches counts once).
  std::vector<int> learnedTracks;
  for (size_t i = 0; i < reading.pieces.size(); ++i)
    if (plan.submatrix[i] >= 0) learnedTracks.push_back(reading.pieces[i].track);
  std::sort(learnedTracks.begin(), learnedTracks.end());
  outcome.tracks = static_cast<int>(std::unique(learnedTracks.begin(), learnedTracks.end()) - learnedTracks.begin());
  outcome.status = reasons.empty() ? LearnStatus::kLearned : LearnStatus::kPartly;
  outcome.reason = joinReasons(reasons);
  return outcome;
}

}  // namespace zet_tool
