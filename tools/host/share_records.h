// The information record of a submatrix learned in shares: several processes learned the same
// sequences, each writing the phrases that begin with its own first values (see
// ZetMatrixMedium::setLearnedFirstValues). What a record says of the sequences (their number and
// length, the kernel, the settings) is the same in every share; what it counts of the elements is
// split among them, because no element lies in two shares.
#pragma once

#include <string>
#include <vector>

namespace zet_tool {

// The file form of the whole submatrix's record from the file forms of its shares' records (medium
// level, as a model file stores them): the element counts add up, the per-length counts add up
// length by length, and each length's smallest and largest index are those of all shares; the rest
// is the share's that reached the longest phrases. FileError when a record cannot be read.
std::vector<unsigned char> combineShareRecords(const std::vector<std::vector<unsigned char>>& records,
                                               const std::string& source);

}  // namespace zet_tool
