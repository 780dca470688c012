#include "corpus_learning.h"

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
  const long long bytes = learnTextFile(matrix, file.path, maxLength > 0 ? maxLength : kDefaultTextPhraseLength);
  if (bytes == 0) outcome.reason = "empty or unreadable text file";
  else if (bytes == -1) outcome.reason = "no free submatrix for another language";
  else if (bytes < 0) outcome.reason = "text refused by the model";
  else {
    outcome.status = LearnStatus::kLearned;
    outcome.items = bytes;
  }
  return outcome;
}

}  // namespace

LearnOutcome CorpusLearner::learn(const CorpusFile& file) {
  LearnOutcome outcome;
  switch (file.kind) {
    case FileKind::kMidi:
    case FileKind::kKern: outcome = _music.learn(file); break;
    case FileKind::kText: outcome = learnText(_model.matrix(), file, _maxLength); break;
    default: outcome.reason = "unknown kind";
  }
  silenceLibrary();  // the factories and some readers switch the library's messages back on
  return outcome;
}

const char* itemUnit(const std::vector<CorpusFile>& files) {
  bool anyText = false, anyMusic = false;
  for (const CorpusFile& f : files) (f.kind == FileKind::kText ? anyText : anyMusic) = true;
  return anyText && !anyMusic ? "bytes" : (anyText ? "notes and bytes" : "notes");
}

}  // namespace zet_tool
