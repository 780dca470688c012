// The matrix file: factories that build a matrix from a file, and the save with appended update
// records that the medium and full levels use.
//
// A matrix file holds the 2204-byte header, one information record per submatrix counted in the
// header, the element section (every block position up to the maximal stack: an element record,
// or one negative int32 for a run of empty positions) and, when the header's offsetToUpdateInfos
// is not 0, the appended update records of earlier saves. The layout is described in
// src/file/README.md.
//
// Saves are atomic: the file is written beside the target under a temporary name, flushed, synced
// and renamed over the target, so a failed or interrupted save leaves the previous file intact.
// Loads refuse truncated, inconsistent or hostile files with a message and leave the matrix as it
// was. Not thread-safe.
#pragma once

#include "zetmatrix/export.h"
#include "zetmatrix/storage/ZetMatrixBase.h"

// What a level asks the save to append after the element section (the medium and full levels
// record their training runs there).
struct ZetUpdateRecordRequest {
  int addUpdateInfo;            // 1: append update records; 0: the file ends after the elements
  int addSequenceToUpdateInfo;  // second argument of writeUpdateInfo for the appended records
  // One flag per submatrix (hasBeenChanged): a record is appended for each submatrix whose flag
  // is 1. Null appends none. The array holds at least changedCount entries.
  const int* hasBeenChanged;
  int changedCount;
};

// Saves matrix to path like ZetMatrixBase::saveMatrixToDisk and then, when request asks for it,
// copies the update records taken over from the origin file (kept in the header's temporary
// update-info file, created here when there is none) and appends the records of the changed
// submatrices; the header's offsetToUpdateInfos then points at the first of them. A null request
// appends nothing. Returns 1 written, -1 after a message (the previous file at path is intact).
ZET_EXPORT int zetSaveMatrixToDisk(ZetMatrixBase* matrix, char* path, const ZetUpdateRecordRequest* request);

// Builds a basic matrix from a matrix file of info type 0. Returns a new matrix owned by the
// caller (release with deleteMatrixBase), or null after a message: "error createAndInitMatrixBaseFile:
// this is not a base type matrix File! (type is %d)\n" for another type, or
// "createAndInitMatrixBaseWithFile: readAndInitMatrixFromDisk failed\n" when the file cannot be loaded.
ZET_EXPORT ZetMatrixBase* createAndInitMatrixBaseWithFile(char* path, int debugLevel);

#include "zetmatrix/model/ZetMatrixMedium.h"
// The same for the medium level: files of info type 1 ("error createAndInitMatrixMediumFile: this
// is not a medium type matrix File! (type is %d)\n"); release with deleteMatrixMedium.
ZET_EXPORT ZetMatrixMedium* createAndInitMatrixMediumWithFile(char* path, int debugLevel);

#include "zetmatrix/symbols/ZetMatrix.h"
// The same for the full level: files of info type 2 ("error createAndInitMatrixFile: this is not a
// symbol type matrix File! (type is %d)\n"); release with deleteMatrix.
ZET_EXPORT ZetMatrix* createAndInitMatrixWithFile(char* path, int debugLevel);
