// Extending the preprocessed form of the original kernel by one original item. Each rule below
// states why the preprocessing of the longer kernel gives the known result with the values it
// appends; every other case falls back to the full preprocessing.
#include "model/kernel_preprocess_memo.h"

#include <algorithm>
#include <cstring>

#include "zetmatrix/model/preprocessing.h"

namespace zet {
namespace {

// Text white-space runs longer than this are left to the full preprocessing.
constexpr int kLongestRunLookedAt = 64;
// Difference orders above this are left to the full preprocessing (the step costs order^2).
constexpr int kHighestOrder = 16;

bool sameSettings(const PreprocessSettings& a, const PreprocessSettings& b) {
  return a.type == b.type && a.coordinates == b.coordinates && a.timeSignatureNom == b.timeSignatureNom &&
         a.timeSignatureDenom == b.timeSignatureDenom && a.ocronType == b.ocronType &&
         a.ocronEndSymbol == b.ocronEndSymbol;
}

}  // namespace

void KernelPreprocessMemo::assign(const PreprocessSettings& settings, const int* original, int length) {
  clear();
  if (original == nullptr || length <= 0 || settings.coordinates < 1 || length % settings.coordinates != 0) return;
  settings_ = settings;
  original_.assign(original, original + length);
  valid_ = true;
}

void KernelPreprocessMemo::clear() {
  valid_ = processedKnown_ = false;
  original_.clear();
  processed_.clear();
  marks_.clear();
  originalFront_ = processedFront_ = marksFront_ = 0;
}

bool KernelPreprocessMemo::holds(const PreprocessSettings& settings, int* const* kernel, int items) const {
  if (!valid_ || kernel == nullptr || !sameSettings(settings, settings_)) return false;
  const int c = settings_.coordinates;
  if (static_cast<long long>(items) * c != originalLength()) return false;
  const int* mine = original();
  if (c == 1) return kernel[0] != nullptr && std::memcmp(kernel[0], mine, sizeof(int) * static_cast<size_t>(items)) == 0;
  for (int x = 0; x < c; ++x) {
    if (kernel[x] == nullptr) return false;
    for (int i = 0; i < items; ++i)
      if (kernel[x][i] != mine[static_cast<size_t>(i) * c + x]) return false;
  }
  return true;
}

bool KernelPreprocessMemo::findProcessed() {
  std::vector<int> marks;
  processedKnown_ = preprocessWithMarks(settings_, original(), originalLength(), processed_, marks);
  processedFront_ = 0;
  marks_.swap(marks);
  marksFront_ = 0;
  return processedKnown_;
}

bool KernelPreprocessMemo::append(const int* item) {
  if (!valid_ || originalLength() <= 0 || (!processedKnown_ && !findProcessed())) {
    clear();
    return false;
  }
  const int c = settings_.coordinates;
  const int type = settings_.type;
  bool known = false;
  if (type == 0 || type == kZetPreprocessingIdentity) {
    // Each item is its own preprocessed item.
    marks_.push_back(static_cast<int>(processed_.size()));
    processed_.insert(processed_.end(), item, item + c);
    known = true;
  } else if (isDifferenceType(type)) {
    known = type <= kHighestOrder && appendDifference(item);
  } else if (type == kZetPreprocessingTextNormalisation) {
    known = appendText(item[0]);
  } else if (isMusicalType(type)) {
    // The transformation is a concatenation over pairs of consecutive items, so the longer kernel
    // adds the items of the pair (last item, new item). The settings were valid for the whole
    // kernel (findProcessed), so the bar length prints nothing.
    const int g = barLength(settings_.timeSignatureNom, settings_.timeSignatureDenom, "");
    const int* last = original() + (originalLength() - c);
    // Well below the limit at which the full transformation gives up (it grows its buffer by a
    // factor and stops when the grown size would pass kMaxMusicalValues).
    long long room = kMaxMusicalValues / 2 - processedLength();
    known = musicalPair(settings_, g, last, item, [&](const int* v) {
      if ((room -= c) < 0) return false;  // the full transformation would give up
      processed_.insert(processed_.end(), v, v + c);
      return true;
    });
    marks_.push_back(static_cast<int>(processed_.size()));
  }
  if (!known || processedLength() <= 0) {
    clear();
    return false;
  }
  original_.insert(original_.end(), item, item + c);
  return true;
}

// d-fold differences: the result's last item is the d-th difference of the last d + 1 items, which
// are the last d items of the kernel and the new one; it is computed with the passes of the full
// transformation over that window.
bool KernelPreprocessMemo::appendDifference(const int* item) {
  const int c = settings_.coordinates;
  const int d = settings_.type;
  if (originalLength() < d * c) return false;
  window_.assign(original() + (originalLength() - d * c), original() + originalLength());
  window_.insert(window_.end(), item, item + c);
  int current = (d + 1) * c;
  for (int pass = 0; pass < d; ++pass) {
    current -= c;
    for (int v = 0; v < current; ++v) window_[static_cast<size_t>(v)] = static_cast<int>(window_[v + c] - window_[v]);
  }
  // The form of the items from k on is the result from value k x C of the kernel's form on (empty
  // for the last d items).
  marks_.push_back(static_cast<int>(processedFront_) + originalLength());
  processed_.insert(processed_.end(), window_.begin(), window_.begin() + c);
  return true;
}

// The text normalisation reads the original left to right: a value that is not white is copied, a
// white run becomes one value when it ends (or none: a single line feed after a hyphen joins a
// broken word unless a capital follows). So with the kernel ending in a value that is not white,
//   - a new value that is not white is appended;
//   - a new white value makes a run that ends the text: a space, or, for a line feed after a
//     hyphen, the hyphen (the last result value) is taken away;
// and with the kernel ending in a white run, a new value that is not white ends that run: what the
// run became stays (it depends on the value after it only for a line feed after a hyphen followed
// by a capital, left to the full preprocessing) and the new value is appended. A white value after
// a white run changes the run: full preprocessing.
bool KernelPreprocessMemo::appendText(int value) {
  const int* text = original();
  const int n = originalLength();
  const int last = text[n - 1];
  const int before = static_cast<int>(processed_.size());
  if (!isTextWhite(last)) {
    if (!isTextWhite(value)) {
      marks_.push_back(before);
      processed_.push_back(value);
    } else if (value == 10 && last == 45) {
      marks_.push_back(-1);
      processed_.pop_back();  // the hyphen, copied last
    } else {
      marks_.push_back(-1);
      processed_.push_back(32);
    }
    return true;
  }
  if (isTextWhite(value)) return false;
  int i = n - 1, lineFeeds = 0;
  for (; i >= 0 && isTextWhite(text[i]); --i) {
    if (n - i > kLongestRunLookedAt) return false;
    lineFeeds += text[i] == 10;
  }
  // The run starts at i + 1; text[i] (if any) is the value before it.
  if (lineFeeds == 1 && i >= 0 && text[i] == 45 && isTextUpperCase(value)) return false;
  marks_.push_back(before);
  processed_.push_back(value);
  return true;
}

void KernelPreprocessMemo::keepFrom(int item) {
  if (!valid_ || item <= 0) return;
  const int c = settings_.coordinates;
  if (static_cast<long long>(item) * c >= originalLength()) {
    clear();
    return;
  }
  originalFront_ += static_cast<size_t>(item) * c;
  if (processedKnown_) {
    const int mark = marks_[marksFront_ + static_cast<size_t>(item)];
    marksFront_ += static_cast<size_t>(item);
    if (mark < 0 || static_cast<size_t>(mark) >= processed_.size()) {
      processedKnown_ = false;
    } else {
      processedFront_ = static_cast<size_t>(mark);
    }
  }
  compact();
}

// Drops the front entries once they outnumber the kept ones, so that each entry is moved a
// bounded number of times.
void KernelPreprocessMemo::compact() {
  if (originalFront_ > original_.size() / 2) {
    original_.erase(original_.begin(), original_.begin() + static_cast<std::ptrdiff_t>(originalFront_));
    originalFront_ = 0;
  }
  if (!processedKnown_) {
    processed_.clear();
    marks_.clear();
    processedFront_ = marksFront_ = 0;
    return;
  }
  if (processedFront_ > processed_.size() / 2 || marksFront_ > marks_.size() / 2) {
    const int shift = static_cast<int>(processedFront_);
    processed_.erase(processed_.begin(), processed_.begin() + static_cast<std::ptrdiff_t>(processedFront_));
    marks_.erase(marks_.begin(), marks_.begin() + static_cast<std::ptrdiff_t>(marksFront_));
    for (int& m : marks_)
      if (m >= 0) m -= shift;
    processedFront_ = marksFront_ = 0;
  }
}

}  // namespace zet
