// The diagnostic listing of a medium information record (debug level 1).
#include <cstring>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/model/ZetMatrixMediumInfo.h"

namespace {
// Kernel values of this matrix type are printed as single characters rather than numbers.
constexpr int kMatrixTypeText = 3;

// Reads one value of a packed coordinate; a negative size means signed. Two-byte values are
// little-endian, e.g. bytes 0x34 0x12 give 4660; as size -2, bytes 0xFF 0xFF give -1. Sizes 8 and
// -8 copy eight bytes in host order. Any size not listed reads four bytes.
long long unpack(const unsigned char* in, int size) {
  switch (size) {
    case 1:
      return in[0];
    case -1:
      return static_cast<signed char>(in[0]);
    case 2:
      return in[0] | (in[1] << 8);
    case -2:
      return static_cast<int16_t>(in[0] | (in[1] << 8));
    case 8:
    case -8: {
      long long wide;
      std::memcpy(&wide, in, 8);
      return wide;
    }
    default: {
      int32_t v;
      std::memcpy(&v, in, 4);
      // Only size 4 is widened unsigned: a word holding -1 prints as 4294967295 with size 4 and as
      // -1 with size -4.
      return size == 4 ? static_cast<long long>(static_cast<uint32_t>(v)) : v;
    }
  }
}

// Prints items first..first+items-1. Rows are wrapped in parentheses only when there is more than
// one coordinate. Text-type values print as characters with no separator; all others print as
// "%d,". A null kernel or a non-positive count prints just the caption and a newline.
void printKernel(const char* caption, int32_t** kernel, int coordinates, int first, int items, int matrixType) {
  dbPrintf(1, "%s", caption);
  for (int i = first; kernel != nullptr && i < first + items; ++i) {
    if (coordinates > 1) dbPrintf(1, "(");
    for (int c = 0; c < coordinates; ++c) {
      if (matrixType == kMatrixTypeText)
        dbPrintf(1, "%c", static_cast<char>(kernel[c][i]));
      else
        dbPrintf(1, "%d,", kernel[c][i]);
    }
    if (coordinates > 1) dbPrintf(1, "), ");
  }
  dbPrintf(1, "\n");
}
}  // namespace

// The base record's fields are listed first, then the medium record's.
void ZetMatrixMediumInfo::printMatrixInfo() {
  ZetMatrixBaseInfo::printMatrixInfo();
  if (_updateIndex == 0)
    dbPrintf(1, "updateIndex: not available, because no update has been performed for this matrixID\n");
  else
    dbPrintf(1, "updateIndex: %d: \n", _updateIndex);
  dbPrintf(1, "isPhraseMatrix: %d: \n", _isPhraseMatrix);
  dbPrintf(1, "totalLengthOfAllUpdateSequences;: %d: \n", _totalLengthOfAllUpdateSequences);
  dbPrintf(1, "preProcessType: %d \n", _preProcessingType);
  dbPrintf(1, "lengthOfUpdateSequence: %d: \n", _lengthOfUpdateSequence);
  dbPrintf(1, "updateSequence: ");
  if (_updateSequence == nullptr) {
    dbPrintf(1, "NULL)\n");
  } else {
    const unsigned char* p = _updateSequence;
    // At most 200 update items are listed. p walks the packed bytes, moving by the absolute size
    // of each coordinate, so the size table must match the packing or later values are misread.
    for (int i = 0; i < _lengthOfUpdateSequence && i < 200; ++i) {
      if (_coordinateDimension >= 2) dbPrintf(1, "(");
      for (int c = 0; c < _coordinateDimension; ++c) {
        const int size = _sizeOfCoordinateDimensions[c];
        const long long value = unpack(p, size);
        // Sizes ±1 print as characters, 2 as unsigned and ±4 as long. Every other size, -2 and ±8
        // included, is narrowed to int for printing.
        if (size == 1 || size == -1)
          dbPrintf(1, "%c", static_cast<char>(value));
        else if (size == 2)
          dbPrintf(1, "%u,", static_cast<unsigned>(value));
        else if (size == 4 || size == -4)
          dbPrintf(1, "%ld,", static_cast<long>(value));
        else
          dbPrintf(1, "%d,", static_cast<int>(value));
        p += size < 0 ? -size : size;
      }
      if (_coordinateDimension >= 2) dbPrintf(1, "), ");
    }
    dbPrintf(1, "\n");
  }
  dbPrintf(1, "name of last updateFile: %s\n", _nameOfUpdateFile);
  dbPrintf(1, "maximalSequenceLength for updateMatrixWithSequence: %d \n", _maxPhraseLengthForUpdateWithSequence);
  // The rule counts are shown only when the per-dimension rule array exists; the same holds for
  // the unique counts below.
  if (_rulesInDimension == nullptr)
    dbPrintf(1, "numberOfRuleElementsInMatrix: (not available)\n");
  else
    dbPrintf(1, "numberOfRuleElementsInMatrix: %ld\n", static_cast<long>(_numberOfRuleElements));
  if (_uniqueRulesInDimension == nullptr)
    dbPrintf(1, "numberOfUniqueRulesInMatrix: (not available)\n");
  else
    dbPrintf(1, "numberOfUniqueRuleElementsInMatrix: %ld\n", static_cast<long>(_numberOfUniqueRuleElements));
  // The per-dimension breakdown needs all three count arrays. A dimension whose three counts are
  // all zero is skipped, and dimensions are numbered from 1.
  for (int d = 0; d < _currentDimension && _writeElementsInDimension && _rulesInDimension && _uniqueRulesInDimension;
       ++d) {
    if (_writeElementsInDimension[d] == 0 && _rulesInDimension[d] == 0 && _uniqueRulesInDimension[d] == 0) continue;
    dbPrintf(1, "dimension %d: no of writeElements: %d\n", d + 1, _writeElementsInDimension[d]);
    dbPrintf(1, "              no of ruleElements: %d\n", _rulesInDimension[d]);
    dbPrintf(1, "        no of uniqueRuleElements: %d\n", _uniqueRulesInDimension[d]);
  }
  dbPrintf(1, "numberOfStartElementsInMatrix: %ld\n", static_cast<long>(_numberOfStartElements));
  dbPrintf(1, "numberOfOverdeterminedPointsInMatrix: %ld\n", static_cast<long>(_numberOfOverDeterminedRules));
  // The three kernel arrays are shown by address only; their contents follow after the lengths.
  dbPrintf(1, "kernelpreProcessedSequence: %p\n", static_cast<void*>(_kernelPreProcessedSequence));
  dbPrintf(1, "kernelOriginalSequence: %p\n", static_cast<void*>(_kernelOriginalSequence));
  dbPrintf(1, "kernelOriginalSequenceInitialValues: %p\n", static_cast<void*>(_kernelOriginalSequenceInitialValues));
  dbPrintf(1, "kernelMatrixHandle: %d\n", _kernelMatrixHandle);
  dbPrintf(1, "useStartOfSequence: %d\n", _useStartOfSequence);
  dbPrintf(1, "useEndOfSequence: %d\n", _useEndOfSequence);
  dbPrintf(1, "usePhrasesForUpdateMatrixWithLongANSISequence: %d\n", _usePhrasesForUpdateMatrixWithLongANSIText);
  dbPrintf(1, "skillOutputLevel: %d\n", _skillOutputLevel);
  dbPrintf(1, "successorMethod: %d\n", _successorMethod);
  dbPrintf(1, "enableStopItem: %d\n", _enableStopItem);
  dbPrintf(1, "addUpdateInfo: %d\n", _addUpdateInfo);
  dbPrintf(1, "addSequenceToUpdateInfo: %d\n", _addSequenceToUpdateInfo);
  dbPrintf(1, "addSequenceToUpdateInfoMode: %d\n", _addSequenceToUpdateInfoMode);
  dbPrintf(1, "successorRandomValue: %d\n", static_cast<int>(_successorRandomValue));
  dbPrintf(1, "successorRandomType: %d\n", _successorRandomType);
  dbPrintf(1, "midiTimeSignatureNom: %d\n", _midiTimeSignatureNom);
  dbPrintf(1, "midiTimeSignatureDeNom: %d\n", _midiTimeSignatureDenom);
  dbPrintf(1, "midiSubType: %d\n", _midiSubType);
  dbPrintf(1, "midiSoundID: %d\n", _midiSoundID);
  dbPrintf(1, "midiNoteOnQuantization: %d\n", _midiNoteOnQuantization);
  dbPrintf(1, "midiDurationQuantization: %d\n", _midiDurationQuantization);
  dbPrintf(1, "midiTrackAnalyze: %d\n", _midiTrackAnalyze);
  dbPrintf(1, "musicStyle: %d\n", _musicStyle);
  dbPrintf(1, "midiChannelFilter: (");
  // Every entry of the channel filter array is printed, each followed by a comma.
  for (unsigned char flag : _midiChannelFilterArray) dbPrintf(1, "%d,", flag);
  dbPrintf(1, ")\n");
  dbPrintf(1, "language: %d\n", _language);
  dbPrintf(1, "includeOverdeterminedRules: %d\n", _includeOverdeterminedRules);
  dbPrintf(1, "isOverDetermined: %d\n", _isOverDetermined);
  dbPrintf(1, "restartWithTrueStartItem: %d\n", _restartWithTrueStartItem);
  dbPrintf(1, "lengthOfKernelPreProcessedSequence: %d\n", _lengthOfKernelPreProcessedSequence);
  dbPrintf(1, "lengthOfKernelOriginalSequence: %d\n", _lengthOfKernelOriginalSequence);
  dbPrintf(1, "internalLengthOfKernelPreProcessedSequence: %d\n", _internalLengthOfKernelPreProcessedSequence);
  dbPrintf(1, "internalLengthOfKernelOriginalSequence: %d\n", _internalLengthOfKernelOriginalSequence);
  printKernel("KernelOriginalSequence: \n", _kernelOriginalSequence, _kernelCoordinates, 0,
              _lengthOfKernelOriginalSequence, _matrixType);
  // The initial values count the original items minus the preprocessed ones, as in the kernel
  // exports; a negative count prints an empty listing.
  printKernel("KernelOriginalSequenceInitialValues: \n", _kernelOriginalSequenceInitialValues, _kernelCoordinates, 0,
              _lengthOfKernelOriginalSequence - _lengthOfKernelPreProcessedSequence, _matrixType);
  printKernel("KernelPreProcessedSequence: \n", _kernelPreProcessedSequence, _kernelCoordinates, 0,
              _lengthOfKernelPreProcessedSequence, _matrixType);
  dbPrintf(1, "\n");
}
