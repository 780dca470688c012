/*
 * Wraps one host model for the Python package so that every call runs under the object's own mutex
 * and fails with UsageError once the model is closed or lost. Each public method takes `_lock`,
 * reaches the model through open(), and drives the zet_tool library to learn, generate, score,
 * report or merge. Next to the matrix it keeps `_music`: the playing style of each MIDI submatrix.
 * Learning tallies it, load reads it from a sidecar, save writes or removes that sidecar, and
 * merge combines it by a plan made before the matrices merge. A damaged learn or close() empties
 * `_model`, and every later call other than closed() and source() then throws.
 */
#include "python_model.h"

#include <filesystem>
#include <fstream>

#include "corpus_learning.h"
#include "integer_series.h"
#include "model_report.h"
#include "phrase_table.h"
#include "submatrices.h"
#include "temporary_file.h"
#include "text_corpus.h"
#include "tool_error.h"
#include "word_level.h"

namespace zet_python {
namespace {

using zet_tool::FileError;
using zet_tool::ToolError;
using zet_tool::UsageError;

// Text handed over as bytes is learned from a temporary file, as the library learns files.
void writeText(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Both a file that could not be opened and a failed write leave the stream failed, so this one
  // test covers both.
  if (!out) throw FileError(path + ": cannot write the text to learn");
}

// Matching is exact and case-sensitive, so only these two spellings are accepted.
zet_tool::Level parseLevel(const std::string& level) {
  if (level == "medium") return zet_tool::Level::kMedium;
  if (level == "full") return zet_tool::Level::kFull;
  throw UsageError("level must be 'medium' or 'full', not '" + level + "'");
}

void checkKind(const std::string& kind) {
  if (kind != "auto" && kind != "midi" && kind != "kern" && kind != "text")
    throw UsageError("kind must be 'auto', 'midi', 'kern' or 'text', not '" + kind + "'");
}

// The accepted range is 0 through 4096 inclusive; learnText reads 0 as "use the default text
// phrase length".
void checkMaxLength(int maxLength) {
  if (maxLength < 0 || maxLength > 4096)
    throw UsageError("max_length must be 1 ... 4096, not " + std::to_string(maxLength));
}

// Returns the first occupied submatrix, in the order occupiedSubmatrices lists them, whose info
// marks it as text, or -1 when none is.
int firstTextSubmatrix(ZetMatrixMedium* m) {
  for (int id : zet_tool::occupiedSubmatrices(m))
    if (zet_tool::isTextSubmatrix(m->getMatrixMediumInfo(id))) return id;
  return -1;
}

// Succeeds only for an ID that occupiedSubmatrices lists, so a negative, out-of-range or empty ID
// all raise the same ToolError.
int occupiedOrThrow(ZetMatrixMedium* m, int submatrix) {
  for (int id : zet_tool::occupiedSubmatrices(m))
    if (id == submatrix) return id;
  throw ToolError("submatrix " + std::to_string(submatrix) + " is empty or does not exist");
}

}  // namespace

PythonModel::PythonModel(const std::string& level, const std::string& kind, int maxLength,
                         const std::vector<std::string>& settings, bool words, int wordLength)
    : _defaultKind(kind), _maxLength(maxLength), _source("(new model)") {
  // Every argument is checked before any model is created, so a bad level, kind, length, setting
  // or words flag throws without leaving a half-configured object.
  const zet_tool::Level parsed = parseLevel(level);
  checkKind(kind);
  checkMaxLength(maxLength);
  std::vector<zet_tool::ParameterSetting> parsedSettings;
  for (const std::string& s : settings) parsedSettings.push_back(zet_tool::parseParameterSetting(s));
  // The word level is rejected for a medium model before createLearningModel runs.
  if (words && parsed != zet_tool::Level::kFull) throw UsageError("words need a model of the full level (level=\"full\")");
  _model.emplace(zet_tool::createLearningModel(parsed));
  zet_tool::configureLearning(_model->matrix(), maxLength, parsedSettings);
  if (words) zet_tool::enableWordLevel(_model->matrix(), wordLength);
}

// A loaded model keeps the default kind "auto" and `_maxLength` 0 from the member initializers.
PythonModel::PythonModel(zet_tool::Model model, std::string source) : _source(std::move(source)) {
  _model.emplace(std::move(model));
}

std::unique_ptr<PythonModel> PythonModel::load(const std::string& path) {
  std::unique_ptr<PythonModel> model(new PythonModel(zet_tool::Model::load(path), path));
  // The sidecar is read only after the model itself loaded, so a model file that fails to load
  // never gets to this step.
  model->_music = zet_tool::readMusicSidecar(path);
  return model;
}

zet_tool::Model& PythonModel::open() {
  if (!_model) throw UsageError("the model is closed");
  return *_model;
}

LearnSummary PythonModel::learn(const std::vector<std::string>& paths, const std::string& kind, bool strict) {
  // An empty `kind` means "use the kind given at construction"; the choice is validated on every
  // call because the caller may pass any string.
  const std::string& chosen = kind.empty() ? _defaultKind : kind;
  checkKind(chosen);
  if (paths.empty()) throw UsageError("learn: name at least one file or folder");
  std::lock_guard guard(_lock);
  open();  // a closed model says so before any file is read
  const std::vector<zet_tool::CorpusFile> files = zet_tool::collectCorpusFiles(paths, zet_tool::parseKind(chosen));
  LearnSummary summary;
  summary.unit = zet_tool::itemUnit(files);
  // The second open() returns the same model as the check above, because `_lock` is held in
  // between.
  zet_tool::CorpusLearner learner(open(), _maxLength);
  // The music learned now replaces what its submatrices held of it (as the tool's learn does).
  struct KeepMusic {
    zet_tool::CorpusLearner& learner;
    std::map<int, zet_tool::SubmatrixMusic>& music;
    // A destructor is used so that the music tallied so far reaches `_music` on every exit: normal
    // return, a strict FileError, or the ModelDamaged path after the model is reset.
    ~KeepMusic() {
      for (const auto& [id, tally] : learner.music().musicOfSubmatrices()) music[id] = zet_tool::mostFrequent(tally);
    }
  } keepMusic{learner, _music};
  for (const zet_tool::CorpusFile& f : files) {
    zet_tool::LearnOutcome outcome;
    try {
      outcome = learner.learn(f);
    } catch (const zet_tool::ModelDamaged& e) {
      // The matrix holds part of a file: nothing may use it any more.
      _model.reset();
      throw ToolError(std::string(e.what()) + "; the model was closed");
    }
    summary.report.add(f, outcome);
    // Every status except kRefused counts as learned, and its items are added to the total.
    if (outcome.status != zet_tool::LearnStatus::kRefused) {
      ++summary.learned;
      summary.items += outcome.items;
      continue;
    }
    // Under strict, the files learned before this one stay in the matrix and their music is still
    // kept by KeepMusic.
    if (strict) throw FileError(f.path + ": " + outcome.reason + " (" + zet_tool::kindName(f.kind) + ")");
    summary.refused.emplace_back(f.path, outcome.reason);
  }
  return summary;
}

int PythonModel::learnSeries(const std::vector<int>& series) {
  std::lock_guard guard(_lock);
  ZetMatrixMedium* m = open().matrix();
  // `_maxLength` is passed unchanged, including 0.
  return zet_tool::learnIntegerSeries(m, series, _maxLength);
}

long long PythonModel::learnText(const std::string& bytes) {
  if (bytes.empty()) throw UsageError("empty text has nothing to learn");
  std::lock_guard guard(_lock);
  ZetMatrixMedium* m = open().matrix();
  // The temporary file lives until the end of the call, so its path stays valid while
  // learnTextFile reads it.
  const zet_tool::TemporaryFile file(".txt");
  writeText(file.path(), bytes);
  // For example, a new model made with max_length 0 learns with kDefaultTextPhraseLength, while
  // one made with 40 learns phrases of up to 40 bytes.
  const long long learned =
      zet_tool::learnTextFile(m, file.path(), _maxLength > 0 ? _maxLength : zet_tool::kDefaultTextPhraseLength);
  // Called right after the library call and before any result check can throw.
  zet_tool::silenceLibrary();
  // The specific return codes are tested first; any other value at or below zero is reported as a
  // plain refusal.
  if (learned == -1) throw ToolError("no free submatrix for another language");
  if (learned == zet_tool::kTextLearnedWithoutWords) throw ToolError("the text was learned but not its words");
  if (learned <= 0) throw ToolError("the text was refused by the model");
  return learned;
}

PythonModel::Generated PythonModel::generate(int count, long long seed, const zet_tool::SubmatrixChoice& choice,
                                             const std::vector<int>& prime) {
  if (count <= 0) throw UsageError("count must be at least 1, not " + std::to_string(count));
  std::lock_guard guard(_lock);
  ZetMatrixMedium* m = open().matrix();
  Generated g;
  // chooseSubmatrix resolves the caller's choice against this model, so the submatrix is fixed
  // before the text or items branch is chosen.
  g.submatrix = zet_tool::chooseSubmatrix(m, _source, choice);
  const ZetMatrixMediumInfo* info = m->getMatrixMediumInfo(g.submatrix);
  // For text, `items` stays empty and `dimension` keeps its default of 1; the info fetched above
  // is used only by the item branch.
  if (zet_tool::generatesText(m, g.submatrix)) {
    g.text = true;
    g.bytes = zet_tool::generateTextBytes(m, g.submatrix, count, seed, prime);
    zet_tool::silenceLibrary();
    return g;
  }
  // The dimension tells the caller how many consecutive values in `items` make one item.
  g.dimension = info->getCoordinateDimension();
  g.items = zet_tool::generateItems(m, g.submatrix, count, seed, prime);
  return g;
}

int PythonModel::generateMidi(const std::string& path, int count, long long seed,
                              const zet_tool::SubmatrixChoice& choice, double tempo, const std::string& key) {
  if (count <= 0) throw UsageError("count must be at least 1, not " + std::to_string(count));
  zet_tool::styleWithRequest({}, tempo, key, "");  // a bad tempo or key is refused before the model is touched
  std::lock_guard guard(_lock);
  ZetMatrixMedium* m = open().matrix();
  const int id = zet_tool::chooseSubmatrix(m, _source, choice);
  const ZetMatrixMediumInfo* info = m->getMatrixMediumInfo(id);
  // A choice that resolves to a non-MIDI submatrix is a usage error, and the error message names
  // what that submatrix holds.
  if (!zet_tool::isMidiSubmatrix(info))
    throw UsageError("submatrix " + std::to_string(id) + " holds " + zet_tool::submatrixKind(info) +
                     ", not music; generate_midi needs a MIDI submatrix");
  // As the tool writes it: from the learned opening, in the learned style as the request changes it.
  zet_tool::generateMidiFile(m, id, count, seed, path, zet_tool::learnedOpening(_music, id, info->getCoordinateDimension()),
                             zet_tool::styleWithRequest(zet_tool::learnedStyle(_music, id), tempo, key, ""));
  // The submatrix actually used is returned, because the choice may have picked it automatically.
  return id;
}

zet_tool::FileScore PythonModel::scoreFile(const std::string& path, int submatrix) {
  std::lock_guard guard(_lock);
  ZetMatrixMedium* m = open().matrix();
  return zet_tool::scoreFile(m, _source, path, submatrix);
}

zet_tool::Score PythonModel::scoreSeries(const std::vector<int>& values, int submatrix, std::vector<double>* log2) {
  if (values.empty()) throw UsageError("an empty sequence has nothing to score");
  std::lock_guard guard(_lock);
  ZetMatrixMedium* m = open().matrix();
  // A negative `submatrix` selects the model's integer series submatrix; a non-negative one must
  // be occupied, and its kind is not checked here.
  int id = submatrix;
  if (id < 0) {
    id = zet_tool::integerSeriesSubmatrix(m);
    if (id < 0) throw ToolError("the model has no integer series submatrix; name one with submatrix=");
  } else {
    // Used only for its throw; its return value equals `id`.
    occupiedOrThrow(m, id);
  }
  return zet_tool::scoreSequence(m, id, values, log2);
}

zet_tool::Score PythonModel::scoreText(const std::string& bytes, int submatrix, std::vector<double>* log2) {
  if (bytes.empty()) throw UsageError("empty text has nothing to score");
  std::lock_guard guard(_lock);
  ZetMatrixMedium* m = open().matrix();
  int id = submatrix;
  if (id < 0) {
    id = firstTextSubmatrix(m);
    if (id < 0) throw ToolError("the model has no text submatrix");
  } else {
    occupiedOrThrow(m, id);
    // An explicitly named submatrix must be both occupied and text, whereas the automatic choice
    // takes the first text submatrix.
    if (!zet_tool::isTextSubmatrix(m->getMatrixMediumInfo(id)))
      throw UsageError("submatrix " + std::to_string(id) + " holds " + zet_tool::submatrixKind(m->getMatrixMediumInfo(id)) +
                       ", not text");
  }
  std::vector<int> values(bytes.size());
  // Bytes are widened through unsigned char so that values run 0 to 255; byte 0xE9, for example,
  // becomes 233 instead of -23.
  for (size_t i = 0; i < bytes.size(); ++i) values[i] = static_cast<unsigned char>(bytes[i]);
  return zet_tool::scoreSequence(m, id, values, log2);
}

std::optional<zet_tool::WordScore> PythonModel::scoreWords(const std::string& bytes, int textId) {
  std::lock_guard guard(_lock);
  ZetMatrixMedium* m = open().matrix();
  // Without a word level the answer is "none" rather than an error, and bytes are not checked for
  // emptiness here.
  if (zet_tool::wordSubmatrixOf(m, textId) < 0) return std::nullopt;
  try {
    return zet_tool::scoreWords(m, textId, bytes);
  } catch (const ToolError&) {
    return std::nullopt;  // none of the words is known
  }
}

nlohmann::json PythonModel::info() {
  std::lock_guard guard(_lock);
  zet_tool::Model& model = open();
  return zet_tool::modelReport(model, _source);
}

bool PythonModel::nextPhrase(zet_tool::PhraseCursor& cursor, Phrase* phrase) {
  std::lock_guard guard(_lock);
  ZetMatrixMedium* m = open().matrix();
  zet_tool::PhraseCounters c;
  if (!zet_tool::nextPhrase(m, cursor, &phrase->submatrix, &phrase->path, &c)) return false;
  // Only the three counters are copied, so the caller's Phrase carries no library type.
  phrase->written = c.written;
  phrase->withSuccessor = c.withSuccessor;
  phrase->withoutPredecessor = c.withoutPredecessor;
  return true;
}

void PythonModel::save(const std::string& path) {
  std::lock_guard guard(_lock);
  zet_tool::Model& model = open();
  // The model is written first; if that throws, any sidecar already on disk is left as it was.
  model.save(path);
  if (!_music.empty()) {
    zet_tool::writeMusicSidecar(path, _music, {});
  } else {
    std::error_code ignored;  // a sidecar of an earlier model of that name does not describe this one
    // The error code swallows failures such as a sidecar that does not exist.
    std::filesystem::remove(zet_tool::musicSidecarPath(path), ignored);
  }
}

void PythonModel::merge(PythonModel& other) {
  // Checked before locking, because passing the same mutex twice to one scoped_lock is undefined
  // behaviour.
  if (&other == this) throw UsageError("a model cannot be merged with itself");
  // Both models are locked at once (std::scoped_lock avoids deadlock), so that two merges the
  // other way round cannot wait on each other.
  std::scoped_lock both(_lock, other._lock);
  zet_tool::Model& into = open();
  // This model is checked through open() and the other one directly, since open() applies only to
  // `this`.
  if (!other._model) throw UsageError("the other model is closed");
  zet_tool::Model& from = *other._model;
  if (from.level() != into.level())
    throw ToolError(std::string("a ") + zet_tool::levelName(from.level()) + "-level model cannot be merged into a " +
                    zet_tool::levelName(into.level()) + "-level one");
  // Where the merge puts each submatrix, found before it fills the free ones: how the other's music
  // was played follows its counters.
  const std::map<int, zet_tool::MergedSubmatrix> plan = zet_tool::planMerge(into.matrix(), from.matrix());
  // Zero-filled so that the message is always terminated, even if the library writes nothing into
  // it.
  char reason[512] = {};
  const int result = into.matrix()->mergeMatrix(from.matrix(), reason, sizeof reason);
  zet_tool::silenceLibrary();
  // Only a result of exactly 1 counts as success; the music entries are merged only after the
  // matrices merged.
  if (result != 1) throw ToolError(std::string("cannot be merged: ") + reason);
  zet_tool::mergeMusicEntries(_music, other._music, plan);
}

void PythonModel::close() {
  std::lock_guard guard(_lock);
  // Closing an already closed model does nothing; afterwards open() throws for every call that
  // needs the model.
  _model.reset();
}

bool PythonModel::closed() {
  std::lock_guard guard(_lock);
  return !_model;
}

std::string PythonModel::level() {
  std::lock_guard guard(_lock);
  return zet_tool::levelName(open().level());
}

// Not locked: `_source` is set only by the constructors and changed by no method shown here.
std::string PythonModel::source() { return _source; }

std::vector<zet_tool::FilePlan> PythonModel::plan(const std::vector<std::string>& files, const std::string& kind) {
  const std::string& chosen = kind.empty() ? _defaultKind : kind;
  checkKind(chosen);
  std::lock_guard guard(_lock);
  ZetMatrixMedium* m = open().matrix();
  std::vector<zet_tool::FilePlan> plans;
  // The kind and the model are checked before this early return, so an empty list still fails on a
  // bad kind or a closed model.
  if (files.empty()) return plans;
  for (const zet_tool::CorpusFile& f : zet_tool::collectCorpusFiles(files, zet_tool::parseKind(chosen)))
    plans.push_back(zet_tool::planFile(m, f));
  zet_tool::silenceLibrary();
  return plans;
}

long long PythonModel::learnTextPiece(const std::string& path, long long begin, long long end, int language,
                                     const std::vector<int>& firstValues) {
  // The range is half-open: begin 10 and end 14 read the four bytes at offsets 10 to 13; an end
  // past the file's size makes the read fail.
  if (begin < 0 || end <= begin) throw UsageError("a text piece needs 0 <= begin < end");
  std::string bytes(static_cast<size_t>(end - begin), '\0');
  {
    // The file is read before `_lock` is taken, so a slow read does not block other calls on this
    // model.
    std::ifstream in(path, std::ios::binary);
    in.seekg(begin);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!in) throw FileError(path + ": cannot read bytes " + std::to_string(begin) + " to " + std::to_string(end));
  }
  std::lock_guard guard(_lock);
  ZetMatrixMedium* m = open().matrix();
  const zet_tool::TemporaryFile piece(".txt");
  writeText(piece.path(), bytes);
  // Learned as learn() learns a file, in the language of the whole text (a piece alone might be
  // taken for another).
  const int language0 = m->getGlobalLanguage();
  m->setGlobalLanguage(language);
  // The first-value filter is cleared with (nullptr, 0) on both exits, so that later learning
  // through learn() sees no filter.
  m->setLearnedFirstValues(firstValues.data(), static_cast<int>(firstValues.size()));
  zet_tool::CorpusLearner learner(open(), _maxLength);
  zet_tool::LearnOutcome outcome;
  try {
    outcome = learner.learn({piece.path(), zet_tool::FileKind::kText, true});
  } catch (...) {
    m->setLearnedFirstValues(nullptr, 0);
    m->setGlobalLanguage(language0);
    throw;
  }
  m->setLearnedFirstValues(nullptr, 0);
  m->setGlobalLanguage(language0);
  // A refusal is raised only after the language and filter were restored.
  if (outcome.status == zet_tool::LearnStatus::kRefused) throw ToolError(path + ": " + outcome.reason);
  return outcome.items;
}

}  // namespace zet_python
