// Where merging puts the submatrices of another model, worked out before the merge: what the
// library's merge does with the counters, the host needs for what it keeps beside the model (the
// sidecars), since the merge does not say.
//
// The library pairs every non-empty submatrix of the other model with the first non-empty
// submatrix of this model of the same identity (matrix type, meter, texture, music style, sound
// family, language, preprocessing) that no earlier one took; those left over are carried into the
// free submatrices in order. A plan made here is that pairing; it is valid for the merge that
// follows it at once (both models unchanged in between). Costs one pass over both models'
// submatrix records.
#pragma once

#include <map>

#include <zetmatrix/zetmatrix.h>

namespace zet_tool {

struct MergedSubmatrix {
  int id = -1;           // the submatrix of this model the counters go into
  bool carried = false;  // it was free before the merge: everything about it comes from the other
};

// Per non-empty submatrix of `other`, where the merge into `into` puts it; a submatrix that would
// find no free place is missing (the merge then refuses).
std::map<int, MergedSubmatrix> planMerge(ZetMatrixMedium* into, ZetMatrixMedium* other);

// Adds the per-submatrix entries of the other model to those of this one, each under the
// submatrix the plan puts it in: a carried-over submatrix takes the other's entry (whatever this
// model had for its free ID described nothing), a submatrix both held gets both(kept, theirs), and
// an entry of a submatrix the plan does not place (an empty one) is dropped.
template <typename Entry, typename Both>
void mergeEntries(std::map<int, Entry>& into, const std::map<int, Entry>& other,
                  const std::map<int, MergedSubmatrix>& plan, Both both) {
  for (const auto& [id, theirs] : other) {
    const auto target = plan.find(id);
    if (target == plan.end()) continue;
    const auto [at, added] = into.emplace(target->second.id, theirs);
    if (added) continue;
    if (target->second.carried) at->second = theirs;
    else both(at->second, theirs);
  }
}

}  // namespace zet_tool
