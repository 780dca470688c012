// ZetMatrixFileHeader: what belongs to a matrix as a whole.
//
// Each matrix object owns one header. It carries the file identification, the number of
// submatrices, the size and the maximal stack of the element block, the user and system random
// generators, the debug settings, the names of the file the matrix was read from and will be
// written to, the two global parameter records (defaults for new ordinary and symbol
// submatrices), the temporary file with the appended update records of the origin file, and one
// stop flag per submatrix. It is written at the start of every matrix file (2204 bytes, see
// writeFileHeader).
//
// Life cycle: construct (bare state: no stop flags, numberOfAppendedUpdates -1, matrixInfoType -1,
// random values 0), initFileHeader(type) to set every default, deInitFileHeader() before deletion
// to release the temporary file handle and the stop flags.
//
// Invariants:
//   1. Every text field is zero-terminated within its array.
//   2. The stop-flag array has exactly getNumberOfStopFlags() entries (0 before initFileHeader);
//      it is resized explicitly with resizeStopFlags, never by setMaxNumberOfMatrices.
//   3. numberOfMatrices never decreases through setNumberOfMatrices.
// Not thread-safe.
#pragma once

#include <cstdio>

#include "zetmatrix/export.h"
#include "zetmatrix/file/ZetMatrixGlobalParameters.h"

class ZetMatrixBaseInfo;

// Makes a new, uninitialised information record of the level of the matrix that owns the header
// (its newMatrixInfo); owner is that matrix.
typedef ZetMatrixBaseInfo* (*ZetUpdateRecordMaker)(const void* owner);

// File identification written into every matrix file (with its terminating zero: 8 bytes).
inline constexpr char kZetMatrixFileType[8] = "zmatrix";
// The format version this library writes.
inline constexpr int kZetMatrixSoftwareVersion = 120;
// Files of this version or older cannot be read.
inline constexpr int kZetOldestUnreadableVersion = 82;
// Size of the header in a file of the current version, and the offset of offsetToUpdateInfos.
inline constexpr int kZetMatrixFileHeaderSize = 2204;
inline constexpr int kZetOffsetOfOffsetToUpdateInfos = 532;
// Magic number that opens every information record after its size.
inline constexpr int kZetMatrixInfoMagicNumber = 43112609;
// Name of the probe file that setMatrixDebugDirectory creates to test write access.
inline constexpr char kZetDebugDirectoryProbeName[] = "._y13xpq";
// The working directory, used when no usable debug directory is given.
inline constexpr char kZetDefaultDebugDirectory[] = "./";

class ZET_EXPORT ZetMatrixFileHeader {
 public:
  ZetMatrixFileHeader();
  virtual ~ZetMatrixFileHeader();
  ZetMatrixFileHeader(const ZetMatrixFileHeader&) = delete;
  ZetMatrixFileHeader& operator=(const ZetMatrixFileHeader&) = delete;

  // Sets every field to its default, both parameter records to theirs and allocates 4 stop flags
  // (all 0). A temporary file still open is closed first (not removed), old stop flags are freed.
  void initFileHeader(int matrixInfoType);
  void initGlobalParameters();
  void initGlobalSymbolParameters();
  // Closes the update-info temporary file (without removing it), frees the stop flags and the
  // loaded update records.
  void deInitFileHeader();

  // ---- file form ----
  // Writes the 2204-byte header at the current position in the current format (version 120, which
  // is also stored in the object). Returns the file position of the offsetToUpdateInfos field
  // (532 for a header at the start of the file), or -1 after a message when a write fails.
  long writeFileHeader(FILE* file);
  // Reads a header written in any version above 82 and validates it. Returns 1 when valid, -1
  // after a message when not; fields read so far stay in the object. Fields the file does not
  // hold (older versions, short file) keep defined values; texts are zero-terminated.
  // A valid read closes and removes an open update-info temporary file and clears its name.
  int readFileHeader(FILE* file);
  // Write or read one parameter record (424 bytes; reads follow lastSoftwareVersion).
  // Return 1, or -1 on a failed write or a short read.
  int writeGlobalMatrixParameters(FILE* file);
  int writeGlobalSymbolMatrixParameters(FILE* file);
  int readGlobalMatrixParameters(FILE* file);
  int readGlobalSymbolMatrixParameters(FILE* file);
  // Matrix info type of a matrix file: 0, 1 or 2; -1 when the file does not tell; -2 when the file
  // cannot be opened. Headers of version 104 and older lack the type; it is then taken from the
  // first information record (size, magic number, info type).
  static int getMatrixInfoTypeFromFile(char* path);
  // 1 when an update-info temporary file is open.
  int matrixHasBeenRead();
  // Prints the header and the ordinary global parameters at debug level 1.
  void printMatrixFileHeader();

  // ---- identification ----
  char* getFileType();                       // internal text, not to be freed
  void setFileType(char* type);              // copies at most 7 characters; null ignored
  char* getMatrixDescription();              // internal text
  void setMatrixDescription(char* text);     // copies at most 503 characters; null ignored
  int getLastSoftwareVersion();
  void setLastSoftwareVersion(int version);
  int getIs64BitMatrix();
  void setIs64BitMatrix(int flag);

  // ---- submatrices and block ----
  int getMaxNumberOfMatrices() { return _maxNumberOfMatrices; }
  void setMaxNumberOfMatrices(int count);    // plain store; the matrix resizes what depends on it
  int getNumberOfMatrices();
  void setNumberOfMatrices(int count);       // accepted when current <= count <= max and count > 0
  int getMatrixAILevel();
  void setMatrixAILevel(int level);          // 0 or 1; other values are ignored
  int getOffsetToUpdateInfos();
  void setOffsetToUpdateInfos(int offset);
  int getMatrixBlockSize() { return _matrixBlockSize; }
  void setMatrixBlockSize(int size);
  int getMatrixBlockSizeOld();
  void setMatrixBlockSizeOld(int size);
  int getMaximalStack() { return _maximalStack; }
  void setMaximalStack(int stack);
  int getNumberOfMatrixUpdates();
  void incrementNumberOfMatrixUpdates();
  void setNumberOfMatrixUpdates(int count);
  int getNumberOfAppendedUpdates();
  void incrementNumberOfAppendedUpdates();
  void setNumberOfAppendedUpdates(int count);
  int getMatrixInfoType();
  void setMatrixInfoType(int type);

  // ---- random generators ----
  // Each get advances the state x <- (x * 214013 + 2531011) mod 2^31 and returns the new state.
  long long getUserRandomValue();
  void setUserRandomValue(long long state);
  int getUserRandomType();
  void setUserRandomType(int type);
  long long getSystemRandomValue();
  void setSystemRandomValue(long long state);
  int getSystemRandomType();
  void setSystemRandomType(int type);

  // ---- debug settings ----
  int getMatrixDebugOutputDevice();
  // Stores 0 for device < 0, 2 for device > 3, else device; also sets the process-wide device.
  void setMatrixDebugOutputDevice(int device);
  char* getMatrixDebugDirectory();           // internal text
  // Null is ignored. An empty path or one longer than 247 characters selects "./". The directory
  // is then probed by creating and removing "._y13xpq" in it; when that fails a warning is printed
  // and "./" is used.
  void setMatrixDebugDirectory(char* path);

  // ---- file names ----
  char* getMatrixOriginFilename();           // internal text
  void setMatrixOriginFilename(char* name);  // copies at most 255 characters; null ignored
  char* getMatrixDestinationFilename();      // internal text
  void setMatrixDestinationFilename(char* name);
  FILE* getFpUpdateInfos();
  void setFpUpdateInfos(FILE* file);         // the header takes over the file (deInit closes it)
  char* getFpUpdateInfosFileName();          // internal text
  void setFpUpdateInfosFileName(char* name); // copies at most 255 characters; null ignored

  // ---- stop flags, one per submatrix ----
  // A bad ID reads as 0 and is refused for writing, with a message.
  int getStopFlag(int matrixID);
  void setStopFlag(int matrixID, int value);
  int* getStopFlags();                       // internal array of getNumberOfStopFlags() entries, or null
  int getNumberOfStopFlags();
  // Resizes the stop flags to newCount entries keeping the old values; new entries are 0.
  // Returns 1, or 0 (flags unchanged) for a negative count or when memory is short.
  int resizeStopFlags(int newCount);

  // ---- appended update records of the origin file ----
  // Loads the update records appended to the origin file (from offsetToUpdateInfos on) into an
  // array owned by the header, with records of the matrix's level. Stores their number in *count
  // (may be null) and returns it; 0 when there are none or the file cannot be read. A second call
  // keeps the loaded records. At most a bounded number of records is loaded (65536).
  int readMatrixUpdateInfos(int* count);
  // Record index of the loaded update records (owned by the header, valid until
  // deleteMatrixUpdateInfos), or null after a message.
  ZetMatrixBaseInfo* getMatrixUpdateInfo(int index);
  // Releases the loaded update records.
  void deleteMatrixUpdateInfos();
  // Tells the header how to make records of its matrix's level (the matrix file sets it on every
  // save and load). Without it, records of the basic level are made.
  void setUpdateRecordMaker(ZetUpdateRecordMaker maker, const void* owner);

  // ---- appended update records (internal; see _matrixInfos) ----
  void* _getMatrixInfos();
  int _getNumberOfMatrixInfos();
  void _setMatrixInfos(void* records, int count);  // takes over the array; does not free the old one

  // ---- global parameter records ----
  ZetMatrixGlobalParameters* getGlobalMatrixProperties();
  ZetMatrixGlobalParameters* getGlobalSymbolMatrixProperties();

  // getGlobal<Field>/setGlobal<Field> and getGlobalSymbol<Field>/setGlobalSymbol<Field> for every
  // field of global_parameter_fields.def. Setters store without checks; a text setter copies at
  // most 255 characters and terminates, the byte-array setter copies 16 bytes; null is ignored.
  // Text and array getters return the record's internal array.
#define ZET_GLOBAL_PARAMETER_INT(Name, member, Type, ordinaryDefault, symbolDefault, presence) \
  Type getGlobal##Name();                                                                      \
  void setGlobal##Name(Type value);                                                            \
  Type getGlobalSymbol##Name();                                                                \
  void setGlobalSymbol##Name(Type value);
#define ZET_GLOBAL_PARAMETER_TEXT(Name, member, size) \
  char* getGlobal##Name();                            \
  void setGlobal##Name(char* value);                  \
  char* getGlobalSymbol##Name();                      \
  void setGlobalSymbol##Name(char* value);
#define ZET_GLOBAL_PARAMETER_BYTES(Name, member, size) ZET_GLOBAL_PARAMETER_TEXT(Name, member, size)
#include "zetmatrix/file/global_parameter_fields.def"

 private:
  char _fileType[8];
  char _description[504];
  int _lastSoftwareVersion;
  int _is64BitMatrix;
  int _maxNumberOfMatrices;
  int _numberOfMatrices;
  int _matrixAILevel;
  int _offsetToUpdateInfos;
  int _matrixBlockSize;
  int _matrixBlockSizeOld;
  int _maximalStack;
  int _numberOfMatrixUpdates;
  int _numberOfAppendedUpdates;
  int _debugOutputDevice;
  long long _userRandomValue;
  int _userRandomType;
  long long _systemRandomValue;
  int _systemRandomType;
  int _matrixInfoType;
  char _debugDirectory[256];
  char _originFilename[256];
  char _destinationFilename[256];
  ZetMatrixGlobalParameters _globalParameters;
  ZetMatrixGlobalParameters _globalSymbolParameters;
  FILE* _fpUpdateInfos;
  char _fpUpdateInfosFileName[256];
  int* _stopFlags;
  int _numberOfStopFlags;
  // Appended update records loaded from the origin file: an owned array of owned records of the
  // matrix's info type, loaded and released by the update-record code. Null and 0 until loaded.
  void* _matrixInfos;
  int _numberOfMatrixInfos;
  ZetUpdateRecordMaker _updateRecordMaker;
  const void* _updateRecordOwner;
};
