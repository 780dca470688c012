/*
 * Joins the information records of a submatrix's shares into one. Each record's bytes are parsed,
 * and the share with the greatest current dimension becomes the base. The other shares' counts are
 * added into the base, refusing 32-bit overflow, and its per-length counts and index bounds are
 * widened. The base is then written back to bytes through a temporary stream. Any field not
 * touched here keeps the base's value.
 */
#include "share_records.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>

#include <zetmatrix/zetmatrix.h>

#include "tool_error.h"

namespace zet_tool {

namespace {

// Closes each memory or temporary stream however the function leaves, including through the throws
// below.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

std::unique_ptr<ZetMatrixMediumInfo> readRecord(const std::vector<unsigned char>& bytes, const std::string& source) {
  auto record = std::make_unique<ZetMatrixMediumInfo>();
  // fmemopen wants a writable buffer even to read; the copy keeps the caller's bytes untouched.
  std::vector<unsigned char> copy = bytes;
  File file(fmemopen(copy.data(), copy.size(), "rb"));
  // readUpdateInfo reports success with 1; a stream that could not be opened, or any other result,
  // becomes a FileError naming the source.
  if (!file || record->readUpdateInfo(file.get(), 0) != 1)
    throw FileError(source + ": an information record of a share cannot be read");
  return record;
}

// a + b, refused where a 32-bit counter would wrap.
int32_t added(long long a, long long b, const char* counter, const std::string& source) {
  // The sum is taken in long long, where two 32-bit counters cannot wrap, then checked against the
  // int32_t range: 2000000000 + 200000000 = 2200000000 is above 2147483647 and throws.
  const long long sum = a + b;
  if (sum > std::numeric_limits<int32_t>::max() || sum < std::numeric_limits<int32_t>::min())
    throw ToolError(source + ": the shares' " + counter + " add up to " + std::to_string(sum) +
                    ", more than its 32-bit counter holds");
  return static_cast<int32_t>(sum);
}

}  // namespace

std::vector<unsigned char> combineShareRecords(const std::vector<std::vector<unsigned char>>& records,
                                               const std::string& source) {
  std::vector<std::unique_ptr<ZetMatrixMediumInfo>> shares;
  size_t base = 0;
  for (const std::vector<unsigned char>& bytes : records) {
    shares.push_back(readRecord(bytes, source));
    // Strictly greater keeps the first of equal dimensions as the base; a single record is its own
    // base, and nothing is added to it.
    if (shares.back()->getCurrentDimension() > shares[base]->getCurrentDimension()) base = shares.size() - 1;
  }
  ZetMatrixMediumInfo& whole = *shares[base];
  int dims = 0;
  // perLength points into the base's own array, so writing through it changes the record that is
  // written out; dims is that array's length.
  int* perLength = whole.getWriteElementsInDimension(&dims);
  for (size_t i = 0; i < shares.size(); ++i) {
    if (i == base) continue;
    ZetMatrixMediumInfo& share = *shares[i];
    whole.setNumberOfWriteEvents(
        added(whole.getNumberOfWriteEvents(), share.getNumberOfWriteEvents(), "write events", source));
    whole.setNumberOfMatrixElements(
        added(whole.getNumberOfMatrixElements(), share.getNumberOfMatrixElements(), "elements", source));
    whole.setNumberOfWriteElements(
        added(whole.getNumberOfWriteElements(), share.getNumberOfWriteElements(), "written elements", source));
    whole.setNumberOfWriteCounts(
        added(whole.getNumberOfWriteCounts(), share.getNumberOfWriteCounts(), "write counts", source));
    whole.setNumberOfEndElements(
        added(whole.getNumberOfEndElements(), share.getNumberOfEndElements(), "end elements", source));
    whole.setNumberOfStartElements(
        added(whole.getNumberOfStartElements(), share.getNumberOfStartElements(), "start elements", source));
    // The base reached the longest phrases: its arrays cover every length a share has.
    int shareDims = 0;
    const int* sharePerLength = share.getWriteElementsInDimension(&shareDims);
    // Lengths past the end of either array keep the base's counts.
    for (int d = 0; d < shareDims && d < dims && perLength != nullptr && sharePerLength != nullptr; ++d)
      perLength[d] = added(perLength[d], sharePerLength[d], "written elements of one length", source);
    int* low = whole.getMinimalIndices();
    int* high = whole.getMaximalIndices();
    const int* shareLow = share.getMinimalIndices();
    const int* shareHigh = share.getMaximalIndices();
    // Bounds only widen: each position's smallest index becomes the least over all shares, and its
    // largest the greatest.
    for (int d = 0; d < share.getCurrentDimension() && d < whole.getCurrentDimension(); ++d) {
      if (low != nullptr && shareLow != nullptr && shareLow[d] < low[d]) low[d] = shareLow[d];
      if (high != nullptr && shareHigh != nullptr && shareHigh[d] > high[d]) high[d] = shareHigh[d];
    }
  }
  File out(std::tmpfile());
  if (!out || whole.writeUpdateInfo(out.get(), 0) != 1)
    throw FileError(source + ": the joined information record cannot be written");
  // After the write, ftell gives the record's size; the stream is rewound to read the same bytes
  // back, and tmpfile's file goes away when out is closed.
  const long size = std::ftell(out.get());
  std::vector<unsigned char> bytes(size > 0 ? static_cast<size_t>(size) : 0);
  std::rewind(out.get());
  if (size <= 0 || std::fread(bytes.data(), 1, bytes.size(), out.get()) != bytes.size())
    throw FileError(source + ": the joined information record cannot be read back");
  return bytes;
}

}  // namespace zet_tool
