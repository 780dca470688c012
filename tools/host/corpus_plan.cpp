/*
 * Plans a training file without learning it. Music is read into pieces whose note counts make the
 * items and whose submatrix keys are kept once each, in order of first need. Text is read whole
 * and its bytes counted by value; its language is taken from the model or guessed from the file,
 * and cuts are offered only when the model learns long text by phrases. A ToolError while planning
 * becomes the file's refusal instead of ending the run.
 */
#include "corpus_plan.h"

#include <algorithm>

#include "corpus_learning.h"
#include "music_learning.h"
#include "music_pieces.h"
#include "text_corpus.h"
#include "tool_error.h"

namespace zet_tool {

namespace {

// Control characters, the space and the no-break space 160 all count as blanks.
bool blank(int c) { return c <= 32 || c == 160; }

// The letters of the 8-bit Western code page, and the characters that may open a sentence.
bool letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 128 || c >= 192; }
bool opensSentence(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= '1' && c <= '9') || (c >= 192 && c <= 222) || c == 138 || c == 140 ||
         c == 149 || c == 159;
}

// Only a key's first appearance is kept, so a key met again by a later piece leaves the order
// unchanged.
void addKey(FilePlan& plan, std::string key) {
  if (std::find(plan.keys.begin(), plan.keys.end(), key) == plan.keys.end()) plan.keys.push_back(std::move(key));
}

void planMusic(ZetMatrixMedium* matrix, FilePlan& plan) {
  const MusicReading reading =
      plan.kind == FileKind::kKern ? readKernPieces(matrix, plan.path) : readMidiPieces(matrix, plan.path);
  if (!reading.refusal.empty()) {
    plan.refusal = reading.refusal;
    return;
  }
  if (reading.pieces.empty()) {
    plan.refusal = "no track with two or more notes";
    return;
  }
  for (const MusicPiece& piece : reading.pieces) {
    plan.items += static_cast<long long>(piece.notes.size());
    addKey(plan, submatrixKeyOf(matrix, piece));
  }
}

void planText(ZetMatrixMedium* matrix, FilePlan& plan) {
  std::string bytes;
  if (!readFileBytes(plan.path, &bytes)) {
    plan.refusal = "cannot read the file";
    return;
  }
  plan.items = static_cast<long long>(bytes.size());
  if (bytes.empty()) return;  // learned as nothing, into no submatrix
  plan.byteCounts.assign(256, 0);
  for (const char c : bytes) ++plan.byteCounts[static_cast<unsigned char>(c)];
  plan.language = matrix->getGlobalLanguage();
  if (plan.language == 0) {
    // The path is copied into a char buffer with a closing NUL for the library's language guess.
    std::vector<char> name(plan.path.begin(), plan.path.end());
    name.push_back('\0');
    plan.language = matrix->getLanguageIDFromAnsiFile(name.data());
  }
  plan.keys.push_back("text language " + std::to_string(plan.language));
  // Learned as one run instead of sentence by sentence, a text cannot be cut.
  const TextProfileScope profile(matrix, kDefaultTextPhraseLength);
  if (matrix->getGlobalUsePhrasesForUpdateMatrixWithLongANSIText() == 1) plan.cuts = textCuts(bytes);
}

}  // namespace

std::vector<long long> textCuts(const std::string& bytes) {
  std::vector<long long> cuts;
  const long long n = static_cast<long long>(bytes.size());
  auto at = [&](long long i) { return static_cast<int>(static_cast<unsigned char>(bytes[static_cast<size_t>(i)])); };
  // p starts at 2 so that two earlier bytes exist, and stops before the last byte so that p + 1
  // can be read. For example, "ab. C" gives one cut at 3, while a mark at the very end is never
  // cut.
  for (long long p = 2; p + 1 < n; ++p) {
    const int c = at(p);
    if ((c != '.' && c != '!' && c != ';') || at(p + 1) > 32) continue;
    // After two letters: no number, initial or other abbreviation the sentence rules make an
    // exception of.
    if (!letter(at(p - 1)) || !letter(at(p - 2))) continue;
    long long next = p + 1;
    while (next < n && blank(at(next))) ++next;
    // The cut falls just after the mark and before the blanks, so each later piece opens with
    // those blanks.
    if (next < n && opensSentence(at(next))) cuts.push_back(p + 1);
  }
  return cuts;
}

FilePlan planFile(ZetMatrixMedium* matrix, const CorpusFile& file) {
  FilePlan plan;
  plan.path = file.path;
  plan.kind = file.kind;
  try {
    if (file.kind == FileKind::kText) planText(matrix, plan);
    else planMusic(matrix, plan);
  } catch (const ToolError& error) {
    plan.refusal = error.what();
  }
  return plan;
}

}  // namespace zet_tool
