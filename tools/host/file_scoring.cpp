#include "file_scoring.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "corpus_files.h"
#include "model_file.h"
#include "submatrices.h"
#include "temporary_file.h"
#include "text_corpus.h"
#include "tool_error.h"

namespace zet_tool {
namespace {

std::vector<char> cString(const std::string& s) {
  std::vector<char> c(s.begin(), s.end());
  c.push_back('\0');
  return c;
}

// A kern file is scored through the MIDI file the library converts it to.
class KernAsMidi {
 public:
  KernAsMidi(ZetMatrixMedium* m, const std::string& kern) : _file(".mid") {
    std::vector<char> from = cString(kern), to = cString(_file.path());
    const int converted = m->convertKERNFileToMIDIFile(from.data(), to.data());
    silenceLibrary();
    if (converted != 1) throw ToolError(kern + ": not a usable kern file");
  }
  const std::string& path() const { return _file.path(); }

 private:
  TemporaryFile _file;
};

Score scoreMidi(ZetMatrixMedium* m, int id, const std::string& midiPath, const std::string& shownPath) {
  m->setCurrentMatrixID(id);
  std::vector<char> path = cString(midiPath);
  double sum = 0;
  int items = 0;
  const int result = m->scoreMIDIFile(path.data(), &sum, &items);
  silenceLibrary();
  if (result == 0)
    throw ToolError(shownPath + (midiPath == shownPath ? ": not a readable Standard MIDI file, or no track with notes"
                                                       : ": a kern file without notes to score"));
  if (result != 1) throw ToolError(shownPath + ": cannot be scored under submatrix " + std::to_string(id));
  return {id, items, sum};
}

Score scoreText(ZetMatrixMedium* m, int id, const std::string& bytes, const std::string& shownPath) {
  std::vector<int> items(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) items[i] = static_cast<unsigned char>(bytes[i]);
  try {
    return scoreSequence(m, id, items, nullptr);
  } catch (const ToolError&) {
    throw ToolError(shownPath + ": cannot be scored under submatrix " + std::to_string(id));
  }
}

}  // namespace

double Score::perplexity() const { return std::exp2(-averageLog2()); }

std::vector<Score> scoreFile(ZetMatrixMedium* m, const std::string& modelName, const std::string& file,
                             int submatrix) {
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
    if (submatrix >= 0 && id != submatrix) continue;
    if (!fits) {
      if (submatrix >= 0)
        throw ToolError(file + ": submatrix " + std::to_string(id) + " holds " + submatrixKind(info) + ", not " +
                        (text ? "text" : "music"));
      continue;
    }
    candidates.push_back(id);
  }
  if (candidates.empty())
    throw ToolError(file + ": " + modelName + " has no " +
                    (submatrix >= 0 ? "non-empty submatrix " + std::to_string(submatrix)
                                    : std::string(text ? "text" : "MIDI") + " submatrix"));
  std::vector<Score> scores;
  if (text) {
    std::string bytes;
    if (!readFileBytes(file, &bytes)) throw FileError(file + ": cannot be read");
    if (bytes.empty()) throw ToolError(file + ": empty, nothing to score");
    for (int id : candidates) scores.push_back(scoreText(m, id, bytes, file));
  } else if (kind == FileKind::kKern) {
    KernAsMidi converted(m, file);
    for (int id : candidates) scores.push_back(scoreMidi(m, id, converted.path(), file));
  } else {
    for (int id : candidates) scores.push_back(scoreMidi(m, id, file, file));
  }
  return scores;
}

Score scoreSequence(ZetMatrixMedium* m, int id, const std::vector<int>& values, std::vector<double>* log2Probabilities) {
  m->setCurrentMatrixID(id);
  std::vector<int> items(values);  // the library takes a writable sequence
  // Preprocessing may change the number of items (text normalisation); leave room for that.
  const int capacity = static_cast<int>(2 * items.size() + 16);
  if (log2Probabilities != nullptr) log2Probabilities->assign(static_cast<size_t>(capacity), 0.0);
  double sum = 0;
  const int scored = m->scoreOriginalSequence(items.data(), static_cast<int>(items.size()),
                                              log2Probabilities != nullptr ? log2Probabilities->data() : nullptr,
                                              capacity, &sum);
  silenceLibrary();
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

const Score& bestScore(const std::vector<Score>& scores) {
  const Score* best = &scores.front();
  for (const Score& s : scores)
    if (s.averageLog2() > best->averageLog2()) best = &s;
  return *best;
}

}  // namespace zet_tool
