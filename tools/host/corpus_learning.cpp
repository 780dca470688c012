#include "corpus_learning.h"

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "library_messages.h"
#include "submatrices.h"
#include "text_corpus.h"

namespace zet_tool {

Model createLearningModel(Level level, int submatrices) {
  Model model = Model::create(level, submatrices);
  model.matrix()->setGlobalDefaultMatrixPropertiesForMIDIElementsTriple_NDMT();
  model.matrix()->setGlobalMaxPhraseLengthForUpdateWithSequence(kDefaultMusicPhraseLength);
  return model;
}

void configureLearning(ZetMatrixMedium* matrix, int maxLength, const std::vector<ParameterSetting>& settings) {
  if (maxLength > 0) matrix->setGlobalMaxPhraseLengthForUpdateWithSequence(maxLength);
  for (const ParameterSetting& s : settings) applyParameterSetting(matrix, s);
}

namespace {

LearnOutcome learnText(ZetMatrixMedium* matrix, const CorpusFile& file, int maxLength) {
  LearnOutcome outcome;
  long long bytes = 0;
  std::string libraryReason;
  {
    LibraryMessages messages;
    bytes = learnTextFile(matrix, file.path, maxLength > 0 ? maxLength : kDefaultTextPhraseLength);
    libraryReason = messages.firstError();
  }
  if (bytes == 0) outcome.reason = "empty or unreadable text file";
  else if (bytes == -1) outcome.reason = "no free submatrix for another language";
  else if (bytes == kTextLearnedWithoutWords) {
    outcome.status = LearnStatus::kPartly;
    std::error_code error;
    outcome.items = static_cast<long long>(std::filesystem::file_size(file.path, error));  // read whole
    outcome.reason = "the text was learned but not its words" + (libraryReason.empty() ? "" : ": " + libraryReason);
  }
  else if (bytes < 0) outcome.reason = "text refused by the model" + (libraryReason.empty() ? "" : ": " + libraryReason);
  else {
    outcome.status = LearnStatus::kLearned;
    outcome.items = bytes;
  }
  return outcome;
}

}  // namespace

namespace {

// A submatrix's phrase length says how long the phrases it holds may be. Learning sets it from the
// run's length, so a shorter run into a submatrix that holds longer phrases would understate what
// it holds: the longest length a submatrix has held is kept.
class PhraseLengthLabels {
 public:
  explicit PhraseLengthLabels(ZetMatrixMedium* m) {
    for (int id : occupiedSubmatrices(m))
      _held.emplace_back(id, m->getMatrixMediumInfo(id)->getMaxPhraseLengthForUpdateWithSequence());
  }
  // m is the model's matrix after learning (a restore after a failed file replaces the object).
  void restoreLongest(ZetMatrixMedium* m) const {
    for (const auto& [id, length] : _held) {
      ZetMatrixMediumInfo* info = id < m->getMaxNumberOfMatrices() ? m->getMatrixMediumInfo(id) : nullptr;
      if (info != nullptr && !info->isEmpty() && info->getMaxPhraseLengthForUpdateWithSequence() < length)
        info->setMaxPhraseLengthForUpdateWithSequence(length);
    }
  }

 private:
  std::vector<std::pair<int, int>> _held;
};

// A phrase of L items of C values each takes L x C depths of the tree, of which a model has
// kZetMaxDim: a longer phrase length cannot be learned as asked.
std::string musicPhraseTooLong(ZetMatrixMedium* m, int maxLength) {
  const long long values = m->getGlobalCoordinateDimension();
  if (maxLength <= 0 || values <= 0 || maxLength * values <= kZetMaxDim) return "";
  return "a phrase of " + std::to_string(maxLength) + " items of " + std::to_string(values) +
         " values takes more than the " + std::to_string(kZetMaxDim) + " depths a model has: --max-length at most " +
         std::to_string(kZetMaxDim / values) + " for music";
}

// The writes of every text submatrix: the one a text was learned into is the one that grew.
std::map<int, long long> textWrites(ZetMatrixMedium* m) {
  std::map<int, long long> writes;
  for (int id : occupiedSubmatrices(m))
    if (isTextSubmatrix(m->getMatrixMediumInfo(id))) writes[id] = m->getMatrixMediumInfo(id)->getNumberOfWriteCounts();
  return writes;
}

}  // namespace

LearnOutcome CorpusLearner::learn(const CorpusFile& file) {
  LearnOutcome outcome;
  const PhraseLengthLabels labels(_model.matrix());
  const std::map<int, long long> textWritesBefore =
      file.kind == FileKind::kText ? textWrites(_model.matrix()) : std::map<int, long long>{};
  switch (file.kind) {
    case FileKind::kMidi:
    case FileKind::kKern:
      outcome.reason = musicPhraseTooLong(_model.matrix(), _maxLength);
      if (outcome.reason.empty()) outcome = _music.learn(file);
      break;
    case FileKind::kText:
      outcome = learnText(_model.matrix(), file, _maxLength);
      if (outcome.status != LearnStatus::kRefused) {
        for (const auto& [id, writes] : textWrites(_model.matrix())) {
          const auto before = textWritesBefore.find(id);
          if (before != textWritesBefore.end() && before->second == writes) continue;
          const TextLineEnds ends = countLineEndsOfFile(file.path);
          _lineEnds[id].crlf += ends.crlf;
          _lineEnds[id].lf += ends.lf;
          break;
        }
      }
      break;
    default: outcome.reason = "unknown kind";
  }
  labels.restoreLongest(_model.matrix());
  silenceLibrary();  // the factories and some readers switch the library's messages back on
  return outcome;
}

const char* itemUnit(const std::vector<CorpusFile>& files) {
  bool anyText = false, anyMusic = false;
  for (const CorpusFile& f : files) (f.kind == FileKind::kText ? anyText : anyMusic) = true;
  return anyText && !anyMusic ? "bytes" : (anyText ? "notes and bytes" : "notes");
}

}  // namespace zet_tool
