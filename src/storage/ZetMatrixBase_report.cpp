// Debug output control and the overview printouts of a matrix.
#include <cstdio>
#include <cstring>
#include <string>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/ZetMatrixBase.h"

// Clamps the level to -1..9 (12 becomes 9) and stores it locally and globally. On device 0 or 1 no
// file is opened, and the call only reports whether one is already open. On other devices a
// negative level, or a file that is already open, only logs a change of level. Otherwise the call
// opens the debug file. The return value tells whether a debug file is open afterwards.
int ZetMatrixBase::setMatrixDebugOn(int level) {
  if (level < -1) level = -1;
  if (level > 9) level = 9;
  const int previous = _debugLevel;
  _debugLevel = level;
  zetSetGlobalDebugLevel(level);
  // With no file header the device counts as 0, so no file is opened and the header is never read
  // below.
  const int device = _matrixFileHeader ? _matrixFileHeader->getMatrixDebugOutputDevice() : 0;
  if (device == 0 || device == 1) return zetGetDebugFile() != nullptr;
  if (level < 0 || zetGetDebugFile() != nullptr) {
    if (level != previous)
      dbPrintf(1, "########################CPP debugLevel changed to %d #######################\n", level);
    return zetGetDebugFile() != nullptr;
  }
  // The file lies in the debug directory; an empty directory means the working directory.
  std::string path = _matrixFileHeader->getMatrixDebugDirectory();
  // A directory "logs" gives "logs/matrixDebug.txt"; an empty one gives just "matrixDebug.txt".
  if (!path.empty() && path.back() != '/') path += '/';
  path += "matrixDebug.txt";
  // The file is opened in append mode, so earlier runs' output stays. If fopen fails the debug
  // file stays null and the call returns false.
  zetSetDebugFile(std::fopen(path.c_str(), "a"));
  dbPrintf(1,
           "########################CPP DebugFile opened for Debug-Output (%d Bit-Windows Version) with level %d "
           "######################\n",
           64, level);
  return zetGetDebugFile() != nullptr;
}

void ZetMatrixBase::setMatrixDebugOff() {
  // The message is printed first, while the file is still open to receive it.
  dbPrintf(1,
           "*************************DebugFile Debug-Output closed  and debugLevel set to 0  "
           "**********************\n");
  _debugLevel = 0;
  zetSetGlobalDebugLevel(0);
  // Only an open file is closed: deleting matrices on several threads with no debug file open
  // only reads the setting.
  if (FILE* file = zetGetDebugFile(); file != nullptr) {
    // The global handle is cleared before fclose, so it never points at a closed stream.
    zetSetDebugFile(nullptr);
    std::fclose(file);
  }
}

void ZetMatrixBase::setMatrixDebugOutputDevice(int device) {
  // Without a file header the setting is dropped silently.
  if (_matrixFileHeader) _matrixFileHeader->setMatrixDebugOutputDevice(device);
}

void ZetMatrixBase::setMatrixDebugDirectory(char* path) {
  if (_matrixFileHeader) _matrixFileHeader->setMatrixDebugDirectory(path);
}

void ZetMatrixBase::showBasicProperties() {
  const int saved = _currentMatrixID;
  printf("MATRIX BASIC PROPERTIES (max. no. of matrices: %d)\n", getMaxNumberOfMatrices());
  printf("type\t0=UNDEF,1=MIDI_2D,2=INT/SYMB,3=ANSI\n");
  printf("lIndic\t0=normal, 1: 32Bit indices, 2: 64 Indices (long long)\n");
  printf("ID:\ttype\tcDim\tcount\tlIndic\n");
  // getMatrixInfo reads the current ID, so each k is made current in turn. Matrices with no
  // written elements are skipped.
  for (int k = 0; k < _infoCount; ++k) {
    setCurrentMatrixID(k);
    ZetMatrixBaseInfo* info = getMatrixInfo();
    if (info == nullptr || info->getNumberOfWriteElements() <= 0) continue;
    printf("%d:\t%d\t%d\t%d\t%d\n", k, info->getMatrixType(), info->getCoordinateDimension(),
           info->getNumberOfWriteElements(), info->getAllowLargeIndices());
  }
  // Restoring the saved ID leaves the caller's current matrix as it was.
  setCurrentMatrixID(saved);
}

void ZetMatrixBase::printMatrixOverallInfo() {
  static const char* const kBanners[3] = {"----------------matrix is BASIC TYPE (0)----------------\n",
                                          "----------------matrix is MEDIUM TYPE (1)---------------\n",
                                          "----------------matrix is SYMBOL TYPE (2)----------------\n"};
  printOverallInfo(kBanners);
}

void ZetMatrixBase::printOverallInfo(const char* const typeBanners[3]) {
  // Everything goes through dbPrintf, so nothing is printed while no debug file is open.
  if (zetGetDebugFile() == nullptr) return;
  dbPrintf(1, "***********************************matrixOverallInfo *************************************************\n");
  dbPrintf(1, "matrixData: %p: \n", static_cast<void*>(_matrixData));
  dbPrintf(1, "currentMatrixID: %d: \n", _currentMatrixID);
  dbPrintf(1, "debugLevel: %d: \n", _debugLevel);
  if (_matrixFileHeader) _matrixFileHeader->printMatrixFileHeader();
  const int highest = getHighestOccupiedMatrixID();
  const int stack = getMatrixStackPointer();
  // IDs run up to and including the highest occupied one, and empty slots are skipped.
  for (int k = 0; k <= highest; ++k) {
    ZetMatrixBaseInfo* info = _matrixInfo[k];
    if (info == nullptr) continue;
    dbPrintf(1, "*************************matrixInfo ID %d:***************************************\n", k);
    const int type = info->getUpdateInfoType();
    // An update type outside 0..2 prints no banner instead of reading past the array.
    if (type >= 0 && type <= 2) dbPrintf(1, "%s", typeBanners[type]);
    info->printMatrixInfo();
    const int counts = info->getNumberOfWriteCounts();
    // Strength is the share of repeated writes: 10 counts on 4 elements gives (10-4)*100/10 = 60
    // percent. Zero counts would divide by zero, so they are reported separately.
    if (counts != 0)
      dbPrintf(1, "averageRuleStrength: %lf percent\n",
               static_cast<double>(counts - info->getNumberOfWriteElements()) * 100.0 / counts);
    else
      dbPrintf(1, "averageRuleStrength (not available, numberOfWriteCounts =0)\n");
    dbPrintf(1, "matrixDataEntry[%d]: %p: \n", k, static_cast<void*>(_matrixDataEntry ? _matrixDataEntry[k] : nullptr));
    // Elements are taken relative to the stack pointer: 50 elements at stack 200 give 25 percent,
    // and a stack of 0 gives 0.
    dbPrintf(1, "Effective Occupation,related to maximalMatrixStack: %lf percent\n",
             stack > 0 ? static_cast<double>(info->getNumberOfMatrixElements()) * 100.0 / stack : 0.0);
    dbPrintf(1, "*****************************************************************************************\n");
  }
  dbPrintf(1, "\n\n");
}
