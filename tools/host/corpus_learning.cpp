#include "corpus_learning.h"

#include <cstdio>

#include "text_corpus.h"

namespace zet_tool {
namespace {

// A file named .mid that is not MIDI at all is refused before the library parses it.
bool startsWithMidiHeader(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char magic[4] = {};
  const size_t n = std::fread(magic, 1, 4, f);
  std::fclose(f);
  return n == 4 && magic[0] == 'M' && magic[1] == 'T' && magic[2] == 'h' && magic[3] == 'd';
}

LearnOutcome learnOnce(ZetMatrixMedium* matrix, const CorpusFile& file, int maxLength);

}  // namespace

Model createLearningModel(Level level) {
  Model model = Model::create(level, kSubmatricesOfNewModel);
  model.matrix()->setGlobalDefaultMatrixPropertiesForMIDIElementsTriple_NDMT();
  return model;
}

void configureLearning(ZetMatrixMedium* matrix, int maxLength, const std::vector<ParameterSetting>& settings) {
  if (maxLength > 0) matrix->setGlobalMaxPhraseLengthForUpdateWithSequence(maxLength);
  for (const ParameterSetting& s : settings) applyParameterSetting(matrix, s);
}

LearnOutcome learnCorpusFile(ZetMatrixMedium* matrix, const CorpusFile& file, int maxLength) {
  LearnOutcome outcome = learnOnce(matrix, file, maxLength);
  silenceLibrary();  // the factories and some readers switch the library's messages back on
  return outcome;
}

namespace {

LearnOutcome learnOnce(ZetMatrixMedium* matrix, const CorpusFile& file, int maxLength) {
  std::vector<char> path(file.path.begin(), file.path.end());
  path.push_back('\0');
  int notes = 0;
  LearnOutcome outcome;
  switch (file.kind) {
    case FileKind::kMidi: {
      if (!startsWithMidiHeader(file.path)) return {0, "not a Standard MIDI file"};
      const int result = matrix->updateMatrixWithMIDIFile(path.data(), &notes);
      if (result != 1) return {0, notes == 0 ? "damaged, truncated or without usable tracks" : "refused by the model"};
      outcome.items = notes;
      break;
    }
    case FileKind::kKern: {
      const int result = matrix->updateMatrixWithKERNFile(path.data(), &notes);
      if (result != 1) return {0, "not a usable kern file"};
      outcome.items = notes;
      break;
    }
    case FileKind::kText: {
      const long long bytes = learnTextFile(matrix, file.path, maxLength > 0 ? maxLength : kDefaultTextPhraseLength);
      if (bytes == 0) return {0, "empty or unreadable text file"};
      if (bytes == -1) return {0, "no free submatrix for another language"};
      if (bytes < 0) return {0, "text refused by the model"};
      outcome.items = bytes;
      break;
    }
    default: return {0, "unknown kind"};
  }
  return outcome;
}

}  // namespace

const char* itemUnit(const std::vector<CorpusFile>& files) {
  bool anyText = false, anyMusic = false;
  for (const CorpusFile& f : files) (f.kind == FileKind::kText ? anyText : anyMusic) = true;
  return anyText && !anyMusic ? "bytes" : (anyText ? "notes and bytes" : "notes");
}

}  // namespace zet_tool
