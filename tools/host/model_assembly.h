// Joining model files whose submatrices are all distinct into one model file, at the cost of
// copying them: the assembly of a learning run split over several processes.
//
// Every link of an element is an offset relative to its own position, so a model's block moved as
// a whole to another place stays a valid tree; only the links between a submatrix's root (whose
// position is its ID) and the root's children change. The assembly therefore writes the roots of
// all submatrices first, then each model's non-root positions one model after the other, each
// shifted by a constant, patching the root links as it goes. Nothing is loaded into a matrix: the
// cost is reading and writing the files once.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zet_tool {

// Where each submatrix of the assembled model came from: (model index, submatrix ID there).
using AssemblyOrigins = std::vector<std::pair<int, int>>;

// Writes the models' non-empty submatrices into one model file `out` (whole or not at all),
// numbered in order: model 0's in ID order, then model 1's, and so on (a share group's where its
// first model comes). The header and global
// parameters are model 0's; appended update records are not carried. The models' sidecars (how
// their music was played, how their texts ended lines) are joined beside `out` under the new IDs. The models must be of the
// medium level, written by this version, with the same element size; two submatrices of one kind
// are not merged (use the library's merge for those). ToolError when the models do not qualify or
// the result would not fit in one block; FileError when a file cannot be read or written.
//
// shareGroups: groups of model indexes whose models learned the same sequences in shares of the
// first values (see ZetMatrixMedium::setLearnedFirstValues). Their submatrices of one ID are joined
// into one: the children of their roots, which must have distinct indices, become one field below
// one root, and their records' element counts add up (see share_records.h). The cost is still
// that of copying, plus one more read of each share model.
AssemblyOrigins assembleModelFiles(const std::vector<std::string>& models, const std::string& out,
                                   const std::vector<std::vector<int>>& shareGroups = {});

}  // namespace zet_tool
