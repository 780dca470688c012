// `zetmatrix prune` and `zetmatrix verify`: a smaller model, and the structural self-tests of every
// submatrix.
//
// What prune keeps: `--overdetermined` removes only the phrase ends whose removal leaves every
// draw of the generator as it was, so the pruned model generates the same items for every seed.
// `--max-length` cuts the contexts longer than the limit; where the generator draws from longer
// contexts, the output names the submatrix.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include <zetmatrix/zetmatrix.h>

#include "commands.h"
#include "level_dispatch.h"
#include "model_file.h"
#include "music_sidecar.h"
#include "text_sidecar.h"
#include "submatrices.h"
#include "output_paths.h"
#include "tool_error.h"

namespace zet_tool {

namespace {

long long elementsOf(ZetMatrixMedium* matrix) {
  long long total = 0;
  for (const int id : occupiedSubmatrices(matrix)) total += matrix->getMatrixMediumInfo(id)->getNumberOfMatrixElements();
  return total;
}

int valuesPerItem(const ZetMatrixMediumInfo* info) { return std::max(1, info->getCoordinateDimension()); }

// The most values a kernel of this submatrix holds. The kernel search adds one item after another
// while fewer values than the output skill are taken (one item at least), so it stops at the first
// multiple of the item size at or above the skill. A draw reads the kernel and the elements one
// item below it, never anything deeper.
int longestKernel(const ZetMatrixMediumInfo* info) {
  const int c = valuesPerItem(info);
  const int skill = info->getSkillOutputLevel();
  return (skill <= c ? 1 : (skill + c - 1) / c) * c;
}

// The phrase of the element at slot, root side first. False when its parent links leave the block
// or do not reach the current submatrix's root within maxDepth steps.
bool phraseOf(ZetMatrixMedium* m, int slot, int maxDepth, std::vector<int>& phrase) {
  ZetMatrixBaseElement* const* data = m->getMatrixData();
  const long long top = std::min<long long>(m->getMaximalStack(), static_cast<long long>(m->getMatrixBlockSize()) - 1);
  const int roots = m->getMaxNumberOfMatrices();
  phrase.clear();
  long long p = slot;
  while (p >= roots) {
    if (static_cast<int>(phrase.size()) >= maxDepth) return false;
    const ZetMatrixBaseElement* e = data[p];
    phrase.push_back(e->_indexInDimension);
    if (e->_offsetToElementInPrevDimension == 0) return false;
    p += e->_offsetToElementInPrevDimension;
    if (p < 0 || p > top || data[p] == nullptr) return false;
  }
  std::reverse(phrase.begin(), phrase.end());
  return p == m->getCurrentMatrixID();
}

// A 64-bit digest of the values [begin, end). Contexts with the same digest share one count of
// longer contexts with successors; a shared count can only be higher, which keeps more ends.
std::uint64_t digestOf(const int* begin, const int* end) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  for (const int* p = begin; p != end; ++p) {
    h ^= static_cast<std::uint32_t>(*p);
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  return h;
}

// One draw at a kernel whose only successor is a given element, computed as the generator
// computes it: the stop test before the choice compares the kernel's stop probability with a
// random number; the choice fails or reports a probability, weighted by write counts (the
// ordinary choice) or by start counts (the choice after a rest in music); the chosen element's
// stop probability decides whether the sequence ends after it. Two kernels with equal draws give
// the same item, the same stop decisions and the same consumption of random numbers.
struct SingleSuccessorDraw {
  double kernelStop = 0.0;
  bool ordinaryFails = true;
  double ordinaryProbability = 0.0;
  bool afterRestFails = true;
  double afterRestProbability = 0.0;
  double successorStop = 0.0;
  bool operator==(const SingleSuccessorDraw&) const = default;
};

// The probability reported for a single successor of weight p, false where the generator refuses
// the weight. A list whose weights do not add up to 1 (within 1e-7) is scaled by its total, which
// turns a single weight into exactly 1.
bool reportedProbability(double p, double* reported) {
  if (p > 1.0 || p == 0.0) return false;
  *reported = std::abs(p - 1.0) < 1e-7 ? p : 1.0;
  return true;
}

SingleSuccessorDraw drawWithOnlySuccessor(const ZetMatrixMediumElement& kernel, const ZetMatrixMediumElement& chosen) {
  SingleSuccessorDraw d;
  const double written = kernel._writeCount;
  d.kernelStop = kernel._writeCount > 0 ? (kernel._writeCount - kernel._writeCountWithSuccessor) / written : 0.0;
  const bool continued = kernel._writeCountWithSuccessor != 0;
  d.ordinaryFails = !(continued && chosen._writeCount >= 1 &&
                      reportedProbability(static_cast<double>(chosen._writeCount) / kernel._writeCountWithSuccessor,
                                          &d.ordinaryProbability));
  const int startWeight =
      chosen._writeCountWithoutPredecessor < 1 ? chosen._writeCount : chosen._writeCountWithoutPredecessor;
  d.afterRestFails = !(continued && kernel._writeCount >= 1 &&
                       reportedProbability(startWeight / written, &d.afterRestProbability));
  // A successor without writes has no stop probability; NaN never compares equal, so such a
  // draw is never taken for another one.
  d.successorStop = chosen._writeCount != 0
                        ? static_cast<double>(chosen._writeCount - chosen._writeCountWithSuccessor) / chosen._writeCount
                        : std::numeric_limits<double>::quiet_NaN();
  return d;
}

// Removes the overdetermined phrase ends of the current submatrix that no draw of the generator
// notices, in passes from the top of the block down (as the library's removal goes) until a pass
// removes nothing.
//
// An overdetermined end E is the only continuation of its context K. Once E is gone, K has no
// successor, so the kernel search, which extends the context's suffix one item at a time and stops
// at the first suffix without successors, stops below K: every context that drew from K, or from
// a longer context x K, draws from K' (K without its first item) instead. E goes only when that
// changes nothing:
//   - K is never a kernel (longer than the longest kernel, or K or one of its suffixes has no
//     successor or no writes), or
//   - K' draws exactly as K does (its only successor is E without its first item, with the same
//     stop probabilities and reported probability), and no context x K of at most the longest
//     kernel has a successor.
// At the full level an element carrying a symbol or a downlink stays: a symbol one level up is
// written out through it.
class DrawKeepingRemoval {
 public:
  explicit DrawKeepingRemoval(ZetMatrixMedium* m)
      : _m(m),
        _full(fullLevelOf(m)),
        _info(m->getMatrixMediumInfo()),
        _c(valuesPerItem(_info)),
        _longestKernel(longestKernel(_info)),
        _depth(_info->getCurrentDimension()) {}

  struct Outcome {
    long long removed = 0;
    long long keptForDraws = 0;    // overdetermined ends whose removal could change a draw
    long long keptForSymbols = 0;  // overdetermined ends that carry a symbol or a downlink
  };

  Outcome run() {
    const bool kernelHadSuccessors = hasSuccessors(_info->getKernelMatrixHandle());
    countContextsWithSuccessors();
    Outcome outcome;
    for (;;) {
      // The pass that removes nothing counts the overdetermined ends that stay.
      outcome.keptForDraws = outcome.keptForSymbols = 0;
      const long long removed = pass(&outcome);
      outcome.removed += removed;
      if (removed == 0) break;
    }
    if (outcome.keptForDraws + outcome.keptForSymbols == 0) _info->_setIsOverDetermined(0);
    if (kernelHadSuccessors && !hasSuccessors(_info->getKernelMatrixHandle())) placeKernelAgain();
    return outcome;
  }

 private:
  int handleOf(std::vector<int>& phrase, size_t from, size_t to) {
    if (to <= from) return _m->getCurrentMatrixID();
    return _m->getMatrixHandleFromElementVector(phrase.data() + from, static_cast<int>(to - from));
  }

  // A kernel must be written and have a successor (as the kernel search requires).
  bool hasSuccessors(int handle) { return handle >= 0 && _m->hasMatrixHandleSuccessors(handle) >= 1; }

  // For every context K: how many contexts x K (one item more in front, at most the longest
  // kernel) are written and have a successor, counted by K's digest. Kept up to date as ends are
  // removed (only a removal's own context can lose its last successor).
  void countContextsWithSuccessors() {
    ZetMatrixBaseElement* const* data = _m->getMatrixData();
    const int top = std::min(_m->getMaximalStack(), _m->getMatrixBlockSize() - 1);
    std::vector<int> phrase;
    for (int p = top; p >= _m->getMaxNumberOfMatrices(); --p) {
      if (data[p] == nullptr || data[p]->_writeCount <= 0 || data[p]->_offsetToElementInNextDimension == 0) continue;
      if (!phraseOf(_m, p, _depth, phrase)) continue;
      const size_t length = phrase.size();
      if (length % _c != 0 || length < 2u * _c || static_cast<int>(length) > _longestKernel) continue;
      if (_m->hasMatrixHandleSuccessors(p) >= 1) ++_longerWithSuccessors[digestOf(&phrase[_c], &phrase[0] + length)];
    }
  }

  // True when no context ever uses the context phrase[0 ... length) as its kernel.
  bool neverAKernel(std::vector<int>& phrase, size_t length) {
    if (static_cast<int>(length) > _longestKernel) return true;
    for (size_t from = 0; from < length; from += _c)
      if (!hasSuccessors(handleOf(phrase, from, length))) return true;
    return false;
  }

  // The draw of the kernel `kernel` when `chosen` is its only successor; false when it has others.
  bool onlySuccessorDraw(int kernel, int chosen, SingleSuccessorDraw* draw) {
    int count = 0;
    int* successors = _m->getSuccessorHandlesFromMatrixHandle(kernel, &count);
    const bool only = count == 1 && successors[0] == chosen;
    std::free(successors);
    if (only) *draw = drawWithOnlySuccessor(*_m->getMediumElement(kernel), *_m->getMediumElement(chosen));
    return only;
  }

  // Whether deleting the end element at slot (phrase: its phrase) leaves every draw as it was.
  bool removalKeepsDraws(std::vector<int>& phrase, int slot) {
    const size_t length = phrase.size(), context = length - _c;
    if (neverAKernel(phrase, context)) return true;
    if (context < 2u * _c) return false;  // K' would be the root, which generation starts from afresh
    SingleSuccessorDraw before, after;
    if (!onlySuccessorDraw(handleOf(phrase, 0, context), slot, &before)) return false;
    const int shorterEnd = handleOf(phrase, _c, length);
    if (shorterEnd < 0 || !onlySuccessorDraw(handleOf(phrase, _c, context), shorterEnd, &after)) return false;
    if (!(before == after)) return false;
    if (static_cast<int>(context) + _c > _longestKernel) return true;
    const auto longer = _longerWithSuccessors.find(digestOf(&phrase[0], &phrase[0] + context));
    return longer == _longerWithSuccessors.end() || longer->second == 0;
  }

  // The saved kernel was a context that lost its only continuation: it is placed again where the
  // kernel search puts it now, the shorter context that draws the same, so that a host going on
  // from the saved kernel draws as before.
  void placeKernelAgain() {
    int length = 0, c = 0;
    int* kernel = _info->getKernelPreProcessedSequenceIndexVector(&length, &c);
    if (kernel == nullptr || length <= 0 || _m->initializeKernelSequenceWithPreProcessedSequence(kernel, length) < 0)
      _info->resetKernelSequence(_m->getCurrentMatrixID(), 0);
    std::free(kernel);
  }

  bool carriesSymbol(int slot) {
    if (_full == nullptr) return false;
    const ZetMatrixElement* e = _full->getFullElement(slot);
    return e != nullptr && (e->_symbolID > 0 || e->_symbolDownLinkHandle > 0);
  }

  long long pass(Outcome* outcome) {
    ZetMatrixBaseElement* const* data = _m->getMatrixData();
    const int top = std::min(_m->getMaximalStack(), _m->getMatrixBlockSize() - 1);
    std::vector<int> phrase;
    long long removed = 0;
    for (int p = top; p >= _m->getMaxNumberOfMatrices(); --p) {
      const ZetMatrixBaseElement* e = data[p];
      if (e == nullptr || e->_writeCount <= 0 || e->_offsetToElementInNextDimension != 0) continue;
      if (!phraseOf(_m, p, _depth, phrase) || phrase.size() % _c != 0) continue;
      const int length = static_cast<int>(phrase.size());
      if (_m->isDeterminedMatrixData(phrase.data(), length) <= 1) continue;
      if (carriesSymbol(p)) {
        ++outcome->keptForSymbols;
        continue;
      }
      if (!removalKeepsDraws(phrase, p)) {
        ++outcome->keptForDraws;
        continue;
      }
      const size_t context = phrase.size() - _c;
      const bool contextHadSuccessors = hasSuccessors(handleOf(phrase, 0, context));
      const int rc = atItsLevel(_m, [&](auto* m) { return m->deleteMatrixElement(phrase.data(), length, 1); });
      if (rc != 1) continue;
      ++removed;
      const bool counted = context >= 2u * _c && static_cast<int>(context) <= _longestKernel;
      if (counted && contextHadSuccessors && !hasSuccessors(handleOf(phrase, 0, context)))
        --_longerWithSuccessors[digestOf(&phrase[_c], &phrase[0] + context)];
    }
    return removed;
  }

  ZetMatrixMedium* _m;
  ZetMatrix* _full;
  ZetMatrixMediumInfo* _info;
  const int _c;              // values per item
  const int _longestKernel;  // in values
  const int _depth;          // the submatrix's deepest phrase, in values
  std::unordered_map<std::uint64_t, int> _longerWithSuccessors;  // by digestOf(K)
};

// What the prune of one submatrix did to generation.
struct SubmatrixPrune {
  int id = 0;
  int contextItems = 0;  // the longest context with successors the generator can draw from, in items
  bool cutContexts = false;  // --max-length removed contexts (or their successors) it draws from
  DrawKeepingRemoval::Outcome overdetermined;
};

std::string describeGeneration(const PruneOptions& options, const std::vector<SubmatrixPrune>& pruned) {
  std::string text;
  if (options.overdetermined) {
    DrawKeepingRemoval::Outcome total;
    for (const SubmatrixPrune& s : pruned) {
      total.removed += s.overdetermined.removed;
      total.keptForDraws += s.overdetermined.keptForDraws;
      total.keptForSymbols += s.overdetermined.keptForSymbols;
    }
    text += "removed " + std::to_string(total.removed) + " overdetermined phrase ends; kept " +
            std::to_string(total.keptForDraws) + " whose removal could change a draw";
    if (total.keptForSymbols > 0) text += " and " + std::to_string(total.keptForSymbols) + " that carry a symbol";
    text += "\n";
  }
  std::string cut;
  for (const SubmatrixPrune& s : pruned)
    if (s.cutContexts)
      cut += (cut.empty() ? "" : ", ") + std::to_string(s.id) + " (up to " + std::to_string(s.contextItems) + " items)";
  if (cut.empty()) return text + "generation: the same items for every seed\n";
  return text + "generation can differ: --max-length " + std::to_string(options.maxLength) +
         " cuts contexts the generator draws from in submatrices " + cut + "; contexts of up to " +
         std::to_string(options.maxLength - 1) + " items keep their successors\n";
}

}  // namespace

void runPrune(const PruneOptions& options, std::ostream& out) {
  if (options.maxLength < 0) throw UsageError("prune: --max-length must be 1 or more");
  if (options.maxLength == 0 && !options.overdetermined)
    throw UsageError("prune: say what to prune (--max-length L and/or --overdetermined)");
  requireParentFolder(options.output, "pruned model");
  requireDistinctOutputs({{"MODEL", options.model}}, {{"-o", options.output}});
  Model model = Model::load(options.model);
  ZetMatrixMedium* matrix = model.matrix();
  const long long before = elementsOf(matrix);
  std::vector<SubmatrixPrune> pruned;
  for (const int id : occupiedSubmatrices(matrix)) {
    matrix->setCurrentMatrixID(id);
    ZetMatrixMediumInfo* info = matrix->getMatrixMediumInfo();
    SubmatrixPrune s;
    s.id = id;
    // Phrase lengths count items; the matrix counts integers (items x values per item).
    const int values = valuesPerItem(info);
    // A draw reads its kernel and the elements one item below it; the deepest elements have no
    // successors, so the longest kernel with successors is one item short of the deepest phrase.
    s.contextItems = std::min(longestKernel(info), info->getCurrentDimension() - values) / values;
    if (options.maxLength > 0) {
      const long long limit = static_cast<long long>(options.maxLength) * values;
      s.cutContexts = options.maxLength <= s.contextItems;
      const int maxLength = static_cast<int>(std::min<long long>(limit, 1 << 30));
      if (atItsLevel(matrix, [&](auto* m) { return m->removeLongElements(maxLength); }) < 0)
        throw ToolError(options.model + ": submatrix " + std::to_string(id) + ": removing phrases longer than " +
                        std::to_string(options.maxLength) + " items failed");
      // The submatrix now holds phrases of at most L items, and says so.
      if (matrix->getMaxPhraseLengthForUpdateWithSequence() > options.maxLength)
        matrix->setMaxPhraseLengthForUpdateWithSequence(options.maxLength);
    }
    if (options.overdetermined) s.overdetermined = DrawKeepingRemoval(matrix).run();
    pruned.push_back(s);
  }
  silenceLibrary();
  matrix->setCurrentMatrixID(0);
  model.save(options.output);
  // Pruning keeps every submatrix where it is: how its music was played and how its texts ended
  // their lines go with it.
  copyMusicSidecar(options.model, options.output);
  copyTextSidecar(options.model, options.output);
  out << "pruned " << options.model << " into " << options.output << ": " << before << " elements before, "
      << elementsOf(matrix) << " after\n"
      << describeGeneration(options, pruned);
}

void runVerify(const VerifyOptions& options, std::ostream& out) {
  Model model = Model::load(options.model);
  ZetMatrixMedium* matrix = model.matrix();
  // The self-tests say what they find through the library's messages: let errors through to
  // standard output while they run.
  zetSetGlobalDebugOutputDevice(1);
  zetSetGlobalDebugLevel(0);
  std::string failed;
  for (const int id : occupiedSubmatrices(matrix)) {
    matrix->setCurrentMatrixID(id);
    const int linear = atItsLevel(matrix, [](auto* m) { return m->performMatrixLinearTest(nullptr, nullptr, 0); });
    const int consistency =
        atItsLevel(matrix, [](auto* m) { return m->performMatrixConsistencyTest(nullptr, nullptr, 0); });
    std::fflush(stdout);
    out << "submatrix " << id << ": linear test " << (linear == 0 ? "FAILED" : "passed") << ", consistency test "
        << (consistency == 0 ? "FAILED" : "passed") << "\n";
    if (failed.empty() && linear == 0) failed = "submatrix " + std::to_string(id) + " fails the linear test";
    if (failed.empty() && consistency == 0) failed = "submatrix " + std::to_string(id) + " fails the consistency test";
  }
  out.flush();
  silenceLibrary();
  if (!failed.empty()) throw ToolError(options.model + ": " + failed);
  out << options.model << ": every submatrix passes the self-tests\n";
}

}  // namespace zet_tool
