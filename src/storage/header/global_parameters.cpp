// The global parameter record: defaults, file form and printout, all generated from the field list.
#include "zetmatrix/file/ZetMatrixGlobalParameters.h"

#include <cstring>

#include "storage/internal/field_io.h"
#include "zetmatrix/frame/debug.h"

namespace {

// Whether an int field with this presence is stored in a file of version: 105 and later for
// kZetPresentFrom105, 112 and later for kZetPresentFrom112, and every version for
// kZetPresentAlways or any other value.
bool presentInVersion(ZetParameterPresence presence, int version) {
  switch (presence) {
    case kZetPresentFrom105:
      return version > 104;
    case kZetPresentFrom112:
      return version >= 112;
    case kZetPresentAlways:
      break;
  }
  return true;
}

// Absent fields of the oldest files read as 0; the ocron and gocron values keep what they hold.
bool resetWhenAbsent(ZetParameterPresence presence) { return presence == kZetPresentFrom105; }

}  // namespace

// Sets every field of the list to its default: symbolDefault when symbol is nonzero,
// ordinaryDefault otherwise; text and byte fields are zero-filled. A null record is ignored.
void zetInitGlobalParameterRecord(ZetMatrixGlobalParameters* record, int symbol) {
  if (record == nullptr) return;
#define ZET_GLOBAL_PARAMETER_INT(Name, member, Type, ordinaryDefault, symbolDefault, presence) \
  record->_##member = static_cast<Type>(symbol ? (symbolDefault) : (ordinaryDefault));
#define ZET_GLOBAL_PARAMETER_TEXT(Name, member, size) memset(record->_##member, 0, size);
#define ZET_GLOBAL_PARAMETER_BYTES(Name, member, size) memset(record->_##member, 0, size);
#include "zetmatrix/file/global_parameter_fields.def"
}

// Sums the stored size of every field for a file of version: 4 bytes per int field present in it,
// and the full size of each text and byte field in every version. For example, a list of one
// always-present int, one kZetPresentFrom112 int and a 16-byte text gives 20 for version 110 and
// 24 for version 112.
int zetGlobalParameterRecordFileSize(int version) {
  int size = 0;
#define ZET_GLOBAL_PARAMETER_INT(Name, member, Type, ordinaryDefault, symbolDefault, presence) \
  if (presentInVersion(presence, version)) size += 4;
#define ZET_GLOBAL_PARAMETER_TEXT(Name, member, size_) size += size_;
#define ZET_GLOBAL_PARAMETER_BYTES(Name, member, size_) size += size_;
#include "zetmatrix/file/global_parameter_fields.def"
  return size;
}

// Every field is written, whatever its presence, so the record always has the layout of the
// current version. Returns 1, or -1 for a null argument or any failed write.
int zetWriteGlobalParameterRecord(const ZetMatrixGlobalParameters* record, FILE* file) {
  if (record == nullptr || file == nullptr) return -1;
  zet::file::FieldWriter out(file);
#define ZET_GLOBAL_PARAMETER_INT(Name, member, Type, ordinaryDefault, symbolDefault, presence) \
  out.int32(static_cast<int>(record->_##member));
#define ZET_GLOBAL_PARAMETER_TEXT(Name, member, size) out.bytes(record->_##member, size);
#define ZET_GLOBAL_PARAMETER_BYTES(Name, member, size) out.bytes(record->_##member, size);
#include "zetmatrix/file/global_parameter_fields.def"
  return out.ok() ? 1 : -1;
}

// Reads in list order, skipping int fields the version lacks: absent kZetPresentFrom105 fields
// become 0, and absent kZetPresentFrom112 fields keep their current values. After a short read the
// remaining fields are left as they were and -1 is returned.
int zetReadGlobalParameterRecord(ZetMatrixGlobalParameters* record, FILE* file, int version) {
  if (record == nullptr || file == nullptr) return -1;
  zet::file::FieldReader in(file);
#define ZET_GLOBAL_PARAMETER_INT(Name, member, Type, ordinaryDefault, symbolDefault, presence) \
  if (presentInVersion(presence, version)) {                                                   \
    in.int32(&record->_##member);                                                              \
  } else if (resetWhenAbsent(presence)) {                                                      \
    record->_##member = static_cast<Type>(0);                                                  \
  }
#define ZET_GLOBAL_PARAMETER_TEXT(Name, member, size) in.text(record->_##member, size);
#define ZET_GLOBAL_PARAMETER_BYTES(Name, member, size) in.bytes(record->_##member, size);
#include "zetmatrix/file/global_parameter_fields.def"
  return in.ok() ? 1 : -1;
}

void zetPrintGlobalParameterRecord(const ZetMatrixGlobalParameters* record) {
  if (record == nullptr) return;
  // The channel filter's list stays open across the ocron and gocron lines and is closed before
  // the first field after them.
  bool filterListOpen = false;
// The close is keyed on presence: any int field not of kZetPresentFrom112 closes an open list
// before it prints, while text fields do not check it.
#define ZET_GLOBAL_PARAMETER_INT(Name, member, Type, ordinaryDefault, symbolDefault, presence) \
  if (filterListOpen && (presence) != kZetPresentFrom112) {                                    \
    dbPrintf(1, ")\n");                                                                        \
    filterListOpen = false;                                                                    \
  }                                                                                            \
  dbPrintf(1, "GLOBAL " #member ": %d\n", static_cast<int>(record->_##member));
#define ZET_GLOBAL_PARAMETER_TEXT(Name, member, size) \
  dbPrintf(1, "GLOBAL " #member ": %s\n", record->_##member);
#define ZET_GLOBAL_PARAMETER_BYTES(Name, member, size)                      \
  dbPrintf(1, "GLOBAL " #member ": (");                                     \
  for (int i = 0; i < (size); ++i) dbPrintf(1, "%d,", record->_##member[i]); \
  filterListOpen = true;
#include "zetmatrix/file/global_parameter_fields.def"
  // Closes a list that is still open when the record ends with a byte field or with
  // kZetPresentFrom112 fields.
  if (filterListOpen) dbPrintf(1, ")\n");
}
