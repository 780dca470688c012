// ZetMatrixFileHeader: the update records appended to the origin file, loaded on request.
//
// The records follow the element section from offsetToUpdateInfos to the end of the file, each
// opening with its own size. They are read with the record type of the matrix's level (made by
// the maker the matrix file installs), first counted, then loaded into an owned array.
#include <cstdlib>
#include <new>

#include "file/matrix_file_internal.h"
#include "zetmatrix/file/ZetMatrixFileHeader.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/ZetMatrixBaseInfo.h"

namespace {

const char* levelWord(int infoType) {
  if (infoType == 1) return "medium";
  if (infoType == 2) return "symbol";
  return "base";
}

// Reads one appended record at the current position; the file must then stand at the end the
// record's size names. False when the record is invalid or cut short.
bool readOneRecord(ZetMatrixBaseInfo* record, FILE* file) {
  const long start = ftell(file);
  if (start < 0 || record->readUpdateInfo(file, 1) != 1) return false;
  const long size = record->getUpdateInfoSize();
  const long end = ftell(file);
  if (size <= 0 || end < start || end - start > size) return false;
  // A reader may leave parts of a newer record unread; the size field tells where the next begins.
  return end - start == size || fseek(file, start + size, SEEK_SET) == 0;
}

}  // namespace

void ZetMatrixFileHeader::setUpdateRecordMaker(ZetUpdateRecordMaker maker, const void* owner) {
  _updateRecordMaker = maker;
  _updateRecordOwner = owner;
}

int ZetMatrixFileHeader::readMatrixUpdateInfos(int* count) {
  if (count != nullptr) *count = 0;
  if (_offsetToUpdateInfos <= 0) {
    dbPrintf(1, "Info from readMatrixUpdateInfos: no updateInfos found\n");
    if (_numberOfAppendedUpdates != 0) dbPrintf(0, "_numberOfAppendedUpdates: %d unexpected\n", _numberOfAppendedUpdates);
    return 0;
  }
  if (_matrixInfos != nullptr) {
    dbPrintf(1, "Info from readMatrixUpdateInfos: _matrixInfos already initialized...\n");
    if (count != nullptr) *count = _numberOfMatrixInfos;
    return _numberOfMatrixInfos;
  }
  FILE* file = fopen(_originFilename, "rb");
  if (file == nullptr) {
    dbPrintf(0, "Error from readMatrixUpdateInfos: matrixFile %s not found\n", _originFilename);
    return 0;
  }
  auto makeRecord = [this]() -> ZetMatrixBaseInfo* {
    return _updateRecordMaker != nullptr ? _updateRecordMaker(_updateRecordOwner)
                                         : new (std::nothrow) ZetMatrixBaseInfo();
  };
  const int limit = zet::file::matrixFileLimits().maxAppendedRecords;
  const char* word = levelWord(_matrixInfoType);

  // First pass: count the readable records.
  int found = 0;
  if (fseek(file, _offsetToUpdateInfos, SEEK_SET) == 0) {
    dbPrintf(1, "readMatrixUpdateInfos: _matrixInfos not found, scan of appended updates...\n");
    ZetMatrixBaseInfo* scratch = makeRecord();
    while (scratch != nullptr && found < limit) {
      const int next = fgetc(file);
      if (next == EOF) break;
      ungetc(next, file);
      if (!readOneRecord(scratch, file)) {
        dbPrintf(0, "appended %s matrixInfo no. %d: is invalid, read updateinfo aborted...\n", word, found);
        break;
      }
      if (_matrixInfoType > 0) dbPrintf(1, "appended symbol matrixInfo no. %d: is OK\n", found);
      ++found;
    }
    if (found == limit) dbPrintf(0, "readMatrixUpdateInfos: only the first %d update records are loaded\n", limit);
    if (scratch != nullptr) {
      scratch->deInitMatrixInfo();
      delete scratch;
    }
  }
  if (found == 0) {
    _numberOfAppendedUpdates = 0;
    fclose(file);
    return 0;
  }
  if (found != _numberOfAppendedUpdates) {
    dbPrintf(0, "number of matrix updates found different from value _numberOf MatrixUpdates: %d <-> %d, value corrected!\n",
             found, _numberOfAppendedUpdates);
  }

  // Second pass: load them.
  auto** records = static_cast<ZetMatrixBaseInfo**>(calloc(static_cast<size_t>(found), sizeof(ZetMatrixBaseInfo*)));
  int loaded = 0;
  if (records != nullptr && fseek(file, _offsetToUpdateInfos, SEEK_SET) == 0) {
    dbPrintf(1, "allocating memory for updateInfo np: %d\n", found);
    for (; loaded < found; ++loaded) {
      if (_matrixInfoType > 0) dbPrintf(1, "reading updateInfo no: %d\n", loaded);
      ZetMatrixBaseInfo* record = makeRecord();
      if (record == nullptr) break;
      if (!readOneRecord(record, file)) {
        record->deInitMatrixInfo();
        delete record;
        break;
      }
      records[loaded] = record;
      if (_matrixInfoType > 0) dbPrintf(1, "reading updateInfo no: %d finished\n", loaded);
    }
  }
  fclose(file);
  if (loaded == 0) {
    free(records);
    _numberOfAppendedUpdates = 0;
    return 0;
  }
  _matrixInfos = records;
  _numberOfMatrixInfos = loaded;
  _numberOfAppendedUpdates = loaded;
  if (count != nullptr) *count = loaded;
  return loaded;
}

ZetMatrixBaseInfo* ZetMatrixFileHeader::getMatrixUpdateInfo(int index) {
  if (_numberOfAppendedUpdates == -1) {
    dbPrintf(0, "_numberOfAppendedUpdates not available: readMatrixUpdateInfoUpdateInfos() must be called! %d\n",
             _numberOfAppendedUpdates);
    return nullptr;
  }
  if (index < 0 || index >= _numberOfAppendedUpdates || index >= _numberOfMatrixInfos) {
    dbPrintf(0, "getMatrixUpdateInfo(index): illegal index: %d\n", index);
    return nullptr;
  }
  if (_matrixInfos == nullptr) {
    dbPrintf(0, "_matrixInfos = NULL: readMatrixUpdateInfoUpdateInfos() must be called! \n");
    return nullptr;
  }
  return static_cast<ZetMatrixBaseInfo**>(_matrixInfos)[index];
}
