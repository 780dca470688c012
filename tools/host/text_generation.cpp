#include "text_generation.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

#include "generation.h"
#include "level_dispatch.h"
#include "model_file.h"
#include "submatrices.h"
#include "tool_error.h"
#include "word_level.h"

namespace zet_tool {
namespace {

struct FreeArray {
  void operator()(int* values) const { std::free(values); }
};
using Array = std::unique_ptr<int, FreeArray>;

// Draws without a single item written before generation gives up on a submatrix.
constexpr int kMostDrawsWithoutItem = 2;
// Text is handed on in pieces of about this size, all but a tail that a line end may still change.
constexpr size_t kHandOnBytes = 1 << 16;
constexpr size_t kKeptTail = 64;

bool isBlank(int byte) { return byte <= 32 || byte == 160; }
constexpr int kBlank = 32;
// Sentence openings drawn before one whose word start the kernel keeps is taken as it is.
constexpr int kOpeningAttempts = 8;

// The word level's entry for one or more line feeds between words: it names no word.
constexpr int kLineFeedSymbol = 10;

// The seeded choices of the host (the openings); the library's generator draws everything else.
class Choices {
 public:
  explicit Choices(long long seed) : _state(static_cast<std::uint64_t>(seed) ^ 0x5DEECE66DULL) {}
  // An index below `total` (> 0), uniformly.
  long long below(long long total) { return static_cast<long long>(next() % static_cast<std::uint64_t>(total)); }

 private:
  std::uint64_t next() {  // splitmix64
    std::uint64_t z = (_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  std::uint64_t _state;
};

// One of the handles, chosen with a weight of its element's writeCountWithoutPredecessor (the
// times a training sequence began with it); -1 when none began one.
int chooseOpening(ZetMatrixMedium* m, const int* handles, int count, Choices& choices) {
  long long total = 0;
  for (int i = 0; i < count; ++i) total += std::max(0, m->getMediumElement(handles[i])->getWriteCountWithoutPredecessor());
  if (total <= 0) return -1;
  long long pick = choices.below(total);
  for (int i = 0; i < count; ++i) {
    const int weight = std::max(0, m->getMediumElement(handles[i])->getWriteCountWithoutPredecessor());
    if (pick < weight) return handles[i];
    pick -= weight;
  }
  return -1;
}

// Writes generated items as text: bytes as they are, a word level's symbols as the letters of
// their words and a space.
class TextWriter {
 public:
  TextWriter(ZetMatrixMedium* m, int id, std::string lineEnd)
      : _m(m), _id(id), _wordLevel(textSubmatrixBelow(m, id) >= 0), _lineEnd(std::move(lineEnd)) {}
  bool wordLevel() const { return _wordLevel; }
  // Ends the line: the blanks written before it go.
  void endLine(std::string& out) const {
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (!out.empty()) out += _lineEnd;
  }
  // False when the item names nothing writable.
  bool write(int item, std::string& out) {
    if (!_wordLevel) {
      if (item < 0 || item > 255) return false;
      out.push_back(static_cast<char>(item));
      return true;
    }
    int length = 0;
    const Array letters(fullLevelOf(_m)->createPreviousLevelElementsFromOriginalSymbol(item, &length));
    _m->setCurrentMatrixID(_id);  // the expansion may look one level down
    if (letters == nullptr && item == kLineFeedSymbol) {
      endLine(out);
      return true;
    }
    if (letters == nullptr) return false;
    for (int i = 0; i < length; ++i) out.push_back(static_cast<char>(letters.get()[i] & 0xFF));
    out.push_back(' ');
    return true;
  }

 private:
  ZetMatrixMedium* _m;
  int _id;
  bool _wordLevel;
  std::string _lineEnd;
};

// Starts a new sequence as a training sequence started: its first item is drawn among the items
// that began training sequences (a sentence's first letter, or a text's first word), with the
// weight of how often each did. At the text level the kernel is then set as if a blank stood
// before that letter, so that the generator goes on from a word's start: from the letter alone it
// would go on as from any of its places ("H" of "THROUGH" among them). Everything after the first
// item is the generator's own draw, so a model pruned without changing draws composes the same.
// Returns the item to write; empty when the submatrix holds no start items (the library's own
// start is used then).
std::vector<int> openSequence(ZetMatrixMedium* m, int id, bool wordLevel, Choices& choices) {
  m->setCurrentMatrixID(id);
  m->resetKernelSequence(0);
  int count = 0;
  const Array handles(m->getTrueRootSuccessorHandlesFromKernelHandle(&count));
  if (handles == nullptr) return {};
  // A letter the kernel search does not keep after a blank (it keeps only contexts it can draw
  // from) would go on from anywhere: another is drawn, a few times at most.
  for (int attempt = 0; attempt < kOpeningAttempts; ++attempt) {
    const int handle = chooseOpening(m, handles.get(), count, choices);
    const int* item = handle > 0 ? m->getObjexFromMatrixHandle(handle) : nullptr;  // the matrix's own buffer
    if (item == nullptr) return {};
    const int first = item[0];
    std::vector<int> kernel;
    if (!wordLevel && !isBlank(first)) kernel.push_back(kBlank);
    kernel.push_back(first);
    // Set as a prime is set (startFrom).
    const int set = atItsLevel(m, [&](auto* level) {
      return level->initializeKernelSequenceWithOriginalSequence(kernel.data(), static_cast<int>(kernel.size()), 1);
    });
    silenceLibrary();
    m->setCurrentMatrixID(id);
    if (set < 0) break;
    const bool kept = m->getMatrixMediumInfo(id)->getLengthOfKernelPreProcessedSequence() == static_cast<int>(kernel.size());
    if (kept || attempt + 1 == kOpeningAttempts) return {first};
  }
  m->resetKernelSequence(0);
  return {};
}

// Whether the text just written ends a sentence: ".", "!" or "?", and closing quotes or brackets.
bool endsSentence(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && isBlank(static_cast<unsigned char>(text[end - 1]))) --end;
  while (end > 0 && (text[end - 1] == '"' || text[end - 1] == '\'' || text[end - 1] == ')')) --end;
  return end > 0 && (text[end - 1] == '.' || text[end - 1] == '!' || text[end - 1] == '?');
}

}  // namespace

void composeText(ZetMatrixMedium* m, int id, const TextRequest& request, const TextSink& sink) {
  if ((request.count > 0) == (request.sentences > 0))
    throw UsageError("say how much text: a count of bytes (words) or of sentences, not both");
  if (!generatesText(m, id)) throw ToolError("submatrix " + std::to_string(id) + " holds no text");
  if (request.lineEnd != "\n" && request.lineEnd != "\r\n") throw UsageError("a line end is LF or CR LF");
  TextWriter writer(m, id, request.lineEnd);
  Choices choices(request.seed);
  startFrom(m, id, request.seed, request.prime);

  // The text not yet handed on: its tail stays, for the blanks a line end removes and for the
  // sentence ends looked back at.
  std::string text;
  long long handedOn = 0;
  auto handOn = [&](size_t keep) {
    if (text.size() <= keep) return;
    const size_t n = text.size() - keep;
    sink(text.substr(0, n));
    handedOn += static_cast<long long>(n);
    text.erase(0, n);
  };
  long long words = 0;
  int sentences = 0, drawsWithoutItem = 0;
  bool needsOpening = request.prime.empty();
  auto bytes = [&] { return handedOn + static_cast<long long>(text.size()); };
  auto done = [&] {
    if (request.sentences > 0) return sentences >= request.sentences;
    return writer.wordLevel() ? words >= request.count : bytes() >= request.count;
  };
  auto endSequence = [&] {
    writer.endLine(text);
    ++sentences;
    needsOpening = true;
  };
  while (!done()) {
    if (text.size() >= kHandOnBytes) handOn(kKeptTail);
    if (needsOpening) {
      needsOpening = false;
      for (int item : openSequence(m, id, writer.wordLevel(), choices)) {
        if (!writer.write(item, text)) break;
        ++words;
        drawsWithoutItem = 0;  // a sentence of one item ends at once: it is still text
      }
      if (done()) break;
    }
    double probability = 0, stop = 0;
    const int* item = m->readObjexFromMatrix(&probability, &stop);
    if (item == nullptr || !writer.write(item[0], text)) {
      if (++drawsWithoutItem > kMostDrawsWithoutItem) {
        silenceLibrary();
        throw ToolError("submatrix " + std::to_string(id) + " cannot generate text");
      }
      endSequence();
      continue;
    }
    drawsWithoutItem = 0;
    ++words;
    // A word level learned whole texts: its sentences end with their punctuation.
    if (writer.wordLevel() && request.sentences > 0 && endsSentence(text)) ++sentences;
  }
  silenceLibrary();
  if (!writer.wordLevel() && request.sentences == 0 && bytes() > request.count) {
    const size_t keep = static_cast<size_t>(request.count - handedOn);
    // The tail held back from handing on is longer than a line end: the cut is within it.
    if (keep > 0 && text[keep - 1] == '\r' && keep < text.size() && text[keep] == '\n') text[keep - 1] = ' ';
    text.resize(keep);
  }
  handOn(0);
}

std::string composeText(ZetMatrixMedium* m, int id, const TextRequest& request) {
  std::string all;
  composeText(m, id, request, [&](const std::string& piece) { all += piece; });
  return all;
}

}  // namespace zet_tool
