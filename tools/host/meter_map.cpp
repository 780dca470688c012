/*
 * Folds time signatures, sorted stably by time, into consecutive stretches of one meter, and finds
 * the stretch holding a time by binary search over their begins.
 */
#include "meter_map.h"

#include <algorithm>

namespace zet_tool {

long long MeterStretch::barQuanta() const {
  // For 3/4: 12288 * 3 / 4 = 9216 quanta per bar.
  if (denominator < 1 || denominator > 64 || (denominator & (denominator - 1)) != 0) return 0;
  return static_cast<long long>(kQuantaPerWholeNote) * numerator / denominator;
}

MeterMap meterMapOf(std::vector<TimeSignatureEvent> events) {
  MeterMap map;
  if (events.empty()) {
    map.assumedFourFour = true;
    map.stretches.push_back({0, INT_MAX, 4, 4});
    return map;
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const TimeSignatureEvent& a, const TimeSignatureEvent& b) { return a.time < b.time; });
  for (const TimeSignatureEvent& e : events) {
    // Negative times count as 0.
    const int time = std::max(e.time, 0);
    std::vector<MeterStretch>& s = map.stretches;
    // A first signature after time 0 gets a 4/4 stretch before it: 3/4 at 6144 gives 4/4 over 0
    // ... 6144, then 3/4.
    if (s.empty() && time > 0) s.push_back({0, time, 4, 4});
    if (!s.empty() && s.back().begin == time) {
      s.back().numerator = e.numerator;  // a later signature at the same time replaces it
      s.back().denominator = e.denominator;
    } else if (s.empty() || s.back().numerator != e.numerator || s.back().denominator != e.denominator) {
      if (!s.empty()) s.back().end = time;
      s.push_back({time, INT_MAX, e.numerator, e.denominator});
    }
    // Replacing a signature may make two neighbours equal: they are one stretch.
    if (s.size() >= 2 && s[s.size() - 2].numerator == s.back().numerator &&
        s[s.size() - 2].denominator == s.back().denominator) {
      // Take 4/4 at 0, 3/4 at 100, then 4/4 at 100: the replaced stretch now equals its
      // predecessor and is folded back into it.
      s[s.size() - 2].end = INT_MAX;
      s.pop_back();
    }
  }
  map.stretches.back().end = INT_MAX;
  return map;
}

int stretchAt(const MeterMap& map, int t) {
  const auto it = std::upper_bound(map.stretches.begin(), map.stretches.end(), t,
                                   [](int time, const MeterStretch& s) { return time < s.begin; });
  // upper_bound finds the first stretch that begins after t; the one before it holds t, and a t
  // before every begin falls to the first stretch.
  return it == map.stretches.begin() ? 0 : static_cast<int>(it - map.stretches.begin()) - 1;
}

}  // namespace zet_tool
