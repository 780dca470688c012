/*
 * Turns "--set NAME=VALUE" text into global parameter settings of a model. A table, built once
 * from the library's field list through three macros, gives each parameter its name, kind
 * (integer, text or bytes), size and a store function. parseParameterSetting matches the name
 * without regard to case and checks the value against its kind, size and, for the integers in
 * kRanges, a range; applyParameterSetting then finds the row by exact name and stores the value.
 * An unknown name gets up to five close names as suggestions.
 */
#include "global_parameters.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "tool_error.h"

namespace zet_tool {
namespace {

enum class ValueKind { kInteger, kText, kBytes };

// The store function expects a value that parseParameterSetting has already checked for this row.
struct ParameterRow {
  std::string name;
  ValueKind kind;
  int size;  // bytes of a text or byte array
  std::function<void(ZetMatrixMedium*, const std::string&)> store;
};

// Decimal only; empty text, trailing characters, overflow and anything outside the int range fail,
// so "12a" and "2147483648" are refused.
bool parseInteger(const std::string& text, long long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end == nullptr || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  *value = v;
  return true;
}

// The values a setting can take where the model has a rule for them; a value outside is refused
// at the command line with what the setting means, rather than stored and found out later.
struct ValueRange {
  const char* name;
  long long lowest, highest;
  const char* meaning;
};
// Integer parameters not listed here accept any int value.
constexpr ValueRange kRanges[] = {
    {"CoordinateDimension", 1, 64, "the number of values of one item"},
    {"MaxPhraseLengthForUpdateWithSequence", 1, kZetMaxDim, "the longest phrase learned, in items"},
    {"SuccessorMethod", 1, 3, "the way a successor is drawn"},
    {"Language", 0, INT_MAX, "a language ID (0 undecided, 1 and 2 as the language guess finds)"},
    {"MidiTimeSignatureNom", 1, 255, "the beats of a bar"},
    {"MidiTimeSignatureDenom", 1, 256, "the note value of a beat"},
    {"MidiNoteOnQuantization", 1, INT_MAX, "the steps of a whole note for onsets"},
    {"MidiDurationQuantization", 1, INT_MAX, "the steps of a whole note for durations"},
    {"IsPhraseMatrix", 0, 1, "a switch"},
    {"AllowLargeIndices", 0, 1, "a switch"},
    {"UseStartOfSequence", 0, 1, "a switch"},
    {"UseEndOfSequence", 0, 1, "a switch"},
    {"UsePhrasesForUpdateMatrixWithLongANSIText", 0, 1, "a switch"},
    {"RestartWithTrueStartItem", 0, 1, "a switch"},
    {"EnableStopItem", 0, 1, "a switch"},
    {"IncludeOverdeterminedRules", 0, 1, "a switch"},
    {"AddUpdateInfo", 0, 1, "a switch"},
    {"AddSequenceToUpdateInfo", 0, 1, "a switch"},
    {"AddSequenceToUpdateInfoMode", 0, 1, "a switch"},
    {"KeepSymbolsWhenRemoveOverdeterminedElements", 0, 1, "a switch"},
};

const ValueRange* rangeOf(const std::string& name) {
  for (const ValueRange& range : kRanges)
    if (name == range.name) return &range;
  return nullptr;
}

std::string rangeText(const ValueRange& range) {
  // Example: 1 to INT_MAX reads "1 or more", 0 to 1 reads "0 or 1", and 1 to 3 reads "1 to 3".
  if (range.highest == INT_MAX) return std::to_string(range.lowest) + " or more";
  if (range.highest == range.lowest + 1) return std::to_string(range.lowest) + " or " + std::to_string(range.highest);
  return std::to_string(range.lowest) + " to " + std::to_string(range.highest);
}

const std::vector<ParameterRow>& table() {
  // Built once, on the first call, and shared by every later call.
  static const std::vector<ParameterRow> rows = [] {
    std::vector<ParameterRow> r;
// The .def file expands each global parameter into one push_back; the integer store parses again
// and ignores failure, since the value was checked when parsed.
#define ZET_GLOBAL_PARAMETER_INT(Name, member, Type, ordinaryDefault, symbolDefault, presence)           \
  r.push_back({#Name, ValueKind::kInteger, 0, [](ZetMatrixMedium* m, const std::string& v) {              \
                 long long parsed = 0;                                                                   \
                 parseInteger(v, &parsed);                                                               \
                 m->setGlobal##Name(static_cast<Type>(parsed));                                          \
               }});
// The value is copied because the setter takes a writable char pointer.
#define ZET_GLOBAL_PARAMETER_TEXT(Name, member, Size)                                                    \
  r.push_back({#Name, ValueKind::kText, Size, [](ZetMatrixMedium* m, const std::string& v) {             \
                 std::string copy = v;                                                                   \
                 m->setGlobal##Name(copy.data());                                                        \
               }});
// Each '1' becomes byte 1 and any other character 0; positions past the value stay 0 up to Size.
#define ZET_GLOBAL_PARAMETER_BYTES(Name, member, Size)                                                   \
  r.push_back({#Name, ValueKind::kBytes, Size, [](ZetMatrixMedium* m, const std::string& v) {            \
                 std::string bytes(Size, '\0');                                                          \
                 for (size_t i = 0; i < bytes.size() && i < v.size(); ++i) bytes[i] = v[i] == '1' ? 1 : 0; \
                 m->setGlobal##Name(bytes.data());                                                       \
               }});
#include <zetmatrix/file/global_parameter_fields.def>
    return r;
  }();
  return rows;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Levenshtein distance kept in one row; diagonal holds the previous row's entry at j - 1. Example:
// "sed" to "seed" is 1.
size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The names close to an unknown one: containing it or contained in it, or a few edits away.
std::string closeNames(const std::string& wanted) {
  const std::string w = lower(wanted);
  std::vector<std::pair<size_t, std::string>> candidates;
  for (const ParameterRow& row : table()) {
    const std::string n = lower(row.name);
    // A few edits away from the whole name or from its beginning (a name typed in part).
    const size_t distance = std::min(editDistance(w, n), editDistance(w, n.substr(0, w.size())) + 1);
    // An empty wanted name is kept out of the first test, since every name contains the empty
    // string.
    const bool related = (!w.empty() && n.find(w) != std::string::npos) || (w.find(n) != std::string::npos);
    // The threshold grows with the name: 2 up to 11 characters, 3 from 12. A related name is
    // ranked 0, ahead of any merely close one.
    if (related || distance <= std::max<size_t>(2, w.size() / 4)) candidates.emplace_back(related ? 0 : distance, row.name);
  }
  // Pairs sort by distance, then by name, so ties come out alphabetically.
  std::sort(candidates.begin(), candidates.end());
  std::string list;
  for (size_t i = 0; i < candidates.size() && i < 5; ++i) list += (i ? ", " : "") + candidates[i].second;
  return list;
}

}  // namespace

const std::vector<std::string>& globalParameterNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const ParameterRow& row : table()) n.push_back(row.name);
    return n;
  }();
  return names;
}

ParameterSetting parseParameterSetting(const std::string& text) {
  const size_t equals = text.find('=');
  // A leading '=' means an empty name; an empty value gets past here and is judged by the
  // parameter's kind.
  if (equals == std::string::npos || equals == 0)
    throw UsageError("--set " + text + ": expected NAME=VALUE");
  const std::string name = text.substr(0, equals);
  const std::string value = text.substr(equals + 1);
  for (const ParameterRow& row : table()) {
    // The match ignores case, and the row's own spelling is returned so that
    // applyParameterSetting's exact comparison finds it.
    if (lower(row.name) != lower(name)) continue;
    long long number = 0;
    if (row.kind == ValueKind::kInteger && !parseInteger(value, &number))
      throw UsageError("--set " + row.name + ": '" + value + "' is not an integer");
    const ValueRange* range = row.kind == ValueKind::kInteger ? rangeOf(row.name) : nullptr;
    // number is set only for integers; range is null for text and bytes, so they skip this test.
    if (range != nullptr && (number < range->lowest || number > range->highest))
      throw UsageError("--set " + row.name + "=" + value + ": " + row.name + " is " + range->meaning + ", " +
                       rangeText(*range));
    // The text must be shorter than Size, leaving room for the terminator: with Size 16, at most
    // 15 characters.
    if (row.kind == ValueKind::kText && static_cast<int>(value.size()) >= row.size)
      throw UsageError("--set " + row.name + ": the text is longer than " + std::to_string(row.size - 1) + " characters");
    // A byte parameter needs exactly Size characters, each 0 or 1.
    if (row.kind == ValueKind::kBytes &&
        (static_cast<int>(value.size()) != row.size || value.find_first_not_of("01") != std::string::npos))
      throw UsageError("--set " + row.name + ": expected " + std::to_string(row.size) + " digits 0 or 1");
    return {row.name, value};
  }
  const std::string close = closeNames(name);
  throw UsageError("--set: unknown parameter '" + name + "'" +
                   (close.empty() ? std::string(" (see zetmatrix learn --help)") : "; did you mean: " + close));
}

void applyParameterSetting(ZetMatrixMedium* matrix, const ParameterSetting& setting) {
  // Exact name match; a name that no row has stores nothing.
  for (const ParameterRow& row : table())
    if (row.name == setting.name) row.store(matrix, setting.value);
}

}  // namespace zet_tool
