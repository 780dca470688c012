// Saving a matrix: header, information records, element section and appended update records,
// written whole or not at all (zet::WholeFileWriter: an unnamed temporary where the file system
// allows it, flush, fsync, rename over the target), so a killed save leaves no damaged file, and
// whatever temporary a save killed at its final rename leaves beside the target is removed by the
// next save of that target. The copy of the appended update records that a save keeps has no
// name in the temporary folder.
//
// The header announces exactly the records the file holds: numberOfMatrices is raised to cover
// the highest submatrix in use, and a record is written for every submatrix it counts (the count
// never decreases, so a submatrix emptied since an earlier save keeps its record). Every saved
// file therefore reads back.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "file/matrix_file_internal.h"
#include "frame/internal/whole_file_writer.h"
#include "zetmatrix/file/matrix_file.h"
#include "zetmatrix/frame/byte_order.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/model/ZetMatrixMedium.h"

namespace {

constexpr long kOffsetOfNumberOfAppendedUpdates = 552;

bool patchInt(FILE* file, long offset, int value) {
  const long back = ftell(file);
  return back >= 0 && fseek(file, offset, SEEK_SET) == 0 && zetFwriteLong(&value, 1, file) == 1 &&
         fseek(file, back, SEEK_SET) == 0;
}

// Number of whole update records in a file of appended records (each opens with its size and the
// magic number); the walk stops at the first thing that is not one.
int countUpdateRecords(FILE* file) {
  if (fseek(file, 0, SEEK_END) != 0) return 0;
  const long end = ftell(file);
  long position = 0;
  int count = 0;
  while (position < end) {
    int32_t head[2];
    if (fseek(file, position, SEEK_SET) != 0 || zetFreadLong(head, 2, file) != 2) break;
    if (head[1] != kZetMagicNumber || head[0] < 12 || head[0] > kZetMaxUpdateInfoSize || position + head[0] > end)
      break;
    position += head[0];
    ++count;
  }
  return count;
}

// Copies the update records taken over from the origin file and appends the records of the
// changed submatrices. Returns false after a message on an error.
bool writeAppendedRecords(ZetMatrixBase* matrix, FILE* file, long offsetField, int written,
                          const ZetUpdateRecordRequest& request) {
  ZetMatrixFileHeader* header = matrix->getMatrixFileHeader();
  FILE* kept = header->getFpUpdateInfos();
  if (kept == nullptr) {
    char name[256] = {};
    kept = zet::file::createUpdateInfoFile(name, sizeof name);
    if (kept == nullptr) return false;
    // Only the open stream is used from here on: the name goes at once, so that a process killed
    // while it holds the records leaves nothing in the temporary folder. With no name kept,
    // nothing is removed by name later (the name might by then be another file's).
    unlink(name);
    header->setFpUpdateInfos(kept);
    header->setFpUpdateInfosFileName(const_cast<char*>(""));
  }
  const long start = ftell(file);
  if (start <= 0 || start > 0x7fffffffL) {
    dbPrintf(0, "saveMatrixToDisk: the matrix file is too large for appended update records\n");
    return false;
  }
  header->setOffsetToUpdateInfos(static_cast<int>(start));
  int appended = countUpdateRecords(kept);
  rewind(kept);
  if (!patchInt(file, offsetField, static_cast<int>(start)) || !zet::file::copyToEnd(kept, file)) {
    dbPrintf(0, "saveMatrixToDisk: write error while copying the appended update records\n");
    return false;
  }
  ZetMatrixBaseInfo** infos = matrix->getMatrixInfoArray();
  for (int k = 0; k < written && request.hasBeenChanged != nullptr && k < request.changedCount; ++k) {
    if (request.hasBeenChanged[k] != 1) continue;
    infos[k]->setTimeStamp(static_cast<unsigned>(time(nullptr)));
    if (infos[k]->writeUpdateInfo(file, request.addSequenceToUpdateInfo) != 1) return false;
    ++appended;
  }
  header->setNumberOfAppendedUpdates(appended);
  return patchInt(file, kOffsetOfNumberOfAppendedUpdates, appended);
}

}  // namespace

int zetSaveMatrixToDisk(ZetMatrixBase* matrix, char* path, const ZetUpdateRecordRequest* request) {
  if (matrix == nullptr || path == nullptr || path[0] == '\0') {
    dbPrintf(0, "saveMatrixToDisk: Could not open file %s for writing!\n", path ? path : "(null)");
    return -1;
  }
  ZetMatrixFileHeader* header = matrix->getMatrixFileHeader();
  ZetMatrixBaseElement** block = matrix->getMatrixData();
  ZetMatrixBaseInfo** infos = matrix->getMatrixInfoArray();
  const int level = zet::file::levelOfElementSize(matrix->getElementSize());
  if (header == nullptr || block == nullptr || infos == nullptr || level < 0) {
    dbPrintf(0, "saveMatrixToDisk: the matrix is not initialised\n");
    return -1;
  }
  const int roots = header->getMaxNumberOfMatrices();
  const int stack = header->getMaximalStack();
  if (stack < 0 || stack >= header->getMatrixBlockSize()) {
    dbPrintf(0, "saveMatrixToDisk: maximal stack %d outside the block (%d positions)\n", stack,
             header->getMatrixBlockSize());
    return -1;
  }
  const int highest = matrix->getHighestOccupiedMatrixID();
  header->setNumberOfMatrices(highest + 1 > 1 ? highest + 1 : 1);
  const int written = header->getNumberOfMatrices();
  for (int k = 0; k < written; ++k) {
    if (k >= roots || infos[k] == nullptr || !infos[k]->isInitialized()) {
      dbPrintf(0, "saveMatrixToDisk: information record of matrix no. %d missing\n", k);
      return -1;
    }
  }

  zet::WholeFileWriter target(path);
  if (!target.open()) {
    dbPrintf(0, "saveMatrixToDisk: Could not open file %s for writing!\n", path);
    return -1;
  }
  FILE* file = target.file();
  header->setOffsetToUpdateInfos(0);
  header->setNumberOfAppendedUpdates(0);
  const long offsetField = header->writeFileHeader(file);
  bool ok = offsetField > 0;
  long long totalElements = 0;
  const unsigned now = static_cast<unsigned>(time(nullptr));
  for (int k = 0; ok && k < written; ++k) {
    infos[k]->setTimeStamp(now);
    ok = infos[k]->writeUpdateInfo(file, 0) == 1;
    totalElements += infos[k]->getNumberOfMatrixElements();
  }
  long long records = 0;
  ok = ok && zet::file::writeElementSection(file, block, stack, zet::file::recordSizeOfLevel(level), &records);
  if (!ok) {
    dbPrintf(0, "saveMatrixToDisk: write error on %s: %s\n", path, std::strerror(errno));
    return -1;
  }
  // The roots are positions of the section but not elements of their submatrices.
  const long long elementCount = records - roots;
  if (elementCount == totalElements) {
    // Rules belong to the sequence model; the file counts none of its own.
    dbPrintf(1, "writeMatrixToDisk(): elementCount (%d) items written (ruleCount: %d)\n",
             static_cast<int>(elementCount), 0);
  } else {
    dbPrintf(0, "writeMatrixToDisk(): elementCount (%d) differs from totalNumberOfElements (%d)!\n",
             static_cast<int>(elementCount), static_cast<int>(totalElements));
  }
  if (request != nullptr && request->addUpdateInfo == 1 &&
      !writeAppendedRecords(matrix, file, offsetField, written, *request)) {
    header->setOffsetToUpdateInfos(0);
    dbPrintf(0, "saveMatrixToDisk: write error on %s\n", path);
    return -1;
  }
  if (!target.commit()) {
    dbPrintf(0, "saveMatrixToDisk: write error on %s: %s\n", path, std::strerror(errno));
    return -1;
  }
  return 1;
}

int ZetMatrixBase::saveMatrixToDisk(char* path) {
  // The medium and full levels append update records as the current submatrix's settings ask.
  if (auto* medium = dynamic_cast<ZetMatrixMedium*>(this); medium != nullptr && medium->getMatrixMediumInfo() != nullptr) {
    std::vector<int> changed(static_cast<size_t>(getMaxNumberOfMatrices()), 0);
    for (size_t k = 0; k < changed.size(); ++k) {
      const ZetMatrixMediumInfo* info = medium->getMatrixMediumInfo(static_cast<int>(k));
      changed[k] = info != nullptr ? info->getHasBeenChanged() : 0;
    }
    const ZetUpdateRecordRequest request{medium->getAddUpdateInfo(), medium->getAddSequenceToUpdateInfo(),
                                         changed.data(), static_cast<int>(changed.size())};
    return zetSaveMatrixToDisk(this, path, &request);
  }
  return zetSaveMatrixToDisk(this, path, nullptr);
}
