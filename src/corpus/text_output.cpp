// Generated text: a text submatrix composes from its kernel and the result is written as an 8-bit
// text file, whole or not at all (a failed generation leaves the previous file as it was).
#include <cstdlib>

#include "corpus/text_output_internal.h"
#include "frame/internal/whole_file_writer.h"
#include "zetmatrix/frame/debug.h"

namespace zet::corpus {

namespace {

constexpr const char* kName = "readAnsiObjexsAndWriteToAnsiFile";

// Writes the two bytes CR (0x0D) and LF (0x0A); this pair marks every break in the output, both
// where a generated sequence ends and where an item cannot be rendered.
void writeLineEnd(FILE* out) {
  std::fputc(0x0D, out);
  std::fputc(0x0A, out);
}

// The checks before writing, in the order of their result codes; 1 when generation may start.
int checkTextSubmatrix(ZetMatrixMedium* matrix, bool checkMatrixType) {
  const int id = matrix->getCurrentMatrixID();
  ZetMatrixMediumInfo* info = matrix->getMatrixMediumInfo();
  // An out-of-range current ID or a missing info object returns 0 with no message;
  // writeGeneratedText passes any value other than 1 straight back to its caller.
  if (id < 0 || id >= matrix->getMaxNumberOfMatrices() || info == nullptr) return 0;
  // The matrix type must be 3 only when checkMatrixType is true; the symbol level passes false and
  // skips this check.
  if (checkMatrixType && info->getMatrixType() != 3) {
    dbPrintf(0, "error: readAnsiObjexsAndWriteToAnsiFile: matrix is not ANSI type: %d\n", info->getMatrixType());
    return -1;
  }
  if (info->getNumberOfWriteElements() <= 0) {
    dbPrintf(0, "readAnsiObjexsAndWriteToAnsiFile: matrix is empty!\n");
    return -2;
  }
  const int preprocessing = info->getPreProcessingType();
  if (preprocessing != 0 && preprocessing != 1000) {
    dbPrintf(0, "readAnsiObjexsAndWriteToAnsiFile: matrix has wrong preProcessingType: %d\n", preprocessing);
    return -3;
  }
  const int method = info->getSuccessorMethod();
  // Any one of these fails the matrix with -4: large indices allowed, not a phrase matrix, no
  // submatrices, a successor method outside 1 ... 3, or a coordinate dimension other than 1.
  if (info->getAllowLargeIndices() != 0 || info->getIsPhraseMatrix() != 1 || matrix->getNumberOfMatrices() == 0 ||
      method < 1 || method > 3 || info->getCoordinateDimension() != 1) {
    dbPrintf(0, "readAnsiObjexsAndWriteToAnsiFile: matrix is corrupted!\n");
    return -4;
  }
  return 1;
}

}  // namespace

int writeGeneratedText(ZetMatrixMedium* matrix, int count, const char* path, bool checkMatrixType,
                       TextRenderer& renderer) {
  const int checked = checkTextSubmatrix(matrix, checkMatrixType);
  if (checked != 1) return checked;
  // A null path is given to the writer as an empty string. The `||` order then refuses a null or
  // empty path before open() is ever called, so both cases return -5 like a failed open.
  zet::WholeFileWriter output(path != nullptr ? path : "");
  if (path == nullptr || path[0] == '\0' || !output.open()) {
    dbPrintf(0, "readAnsiObjexsAndWriteToAnsiFile: could not open ansifile %s for writing\n", path ? path : "(null)");
    return -5;
  }
  ZetMatrixMediumInfo* info = matrix->getMatrixMediumInfo();
  // These two checks only print warnings; generation goes on either way.
  if (info->getSkillOutputLevel() < 2) dbPrintf(1, "readAnsiObjexsAndWriteToAnsiFile: Warning: very low skill outputlevel\n");
  if (info->getLengthOfKernelPreProcessedSequence() == 0)
    dbPrintf(1, "readAnsiObjexsAndWriteToAnsiFile: Warning: empty kernel sequence, initializing from root\n");
  FILE* out = output.file();
  const int id = matrix->getCurrentMatrixID();
  // When an item cannot be rendered, the current submatrix's kernel sequence is reset and CR LF is
  // written, so the text goes on after a line break. For example, a byte value of 300 prints a
  // message, resets the kernel, ends the line, and the loop continues.
  auto renderOrRecover = [&](int value) {
    if (!renderer.render(value, out)) {
      info->resetKernelSequence(id, 0);
      writeLineEnd(out);
    }
  };

  // The kernel's initial values open the text.
  int initialCount = 0, dimension = 0;
  // Only the first coordinate of each initial-value row is rendered. The coordinate dimension was
  // checked to be 1 above. The vector is freed with std::free even when it is null.
  int** initial = info->createKernelOriginalSequenceInitialValuesObjexVector(&initialCount, &dimension);
  for (int i = 0; initial != nullptr && i < initialCount; ++i) renderOrRecover(initial[i][0]);
  std::free(initial);

  // count is the number of read steps, not of written items: each null read writes only CR LF.
  // When count is 0 or less, only the kernel's initial values are written.
  for (int i = 0; i < count; ++i) {
    double probability = 0, stopProbability = 0;
    const int* item = matrix->readObjexFromMatrix(&probability, &stopProbability);
    if (item == nullptr) {
      writeLineEnd(out);  // the generated sequence ended here
      continue;
    }
    renderOrRecover(item[0]);
  }
  // ferror catches any failed fputc during writing. The output is committed only when no write
  // failed, and both ferror and a failed commit return -5.
  if (ferror(out) || !output.commit()) {
    dbPrintf(0, "%s: could not write ansifile %s; the previous file is left as it was\n", kName, path);
    return -5;
  }
  return 1;
}

}  // namespace zet::corpus

bool zet::corpus::ByteRenderer::render(int value, FILE* out) {
  if (value < 0 || value > 255) {
    dbPrintf(0, "readAnsiObjexsAndWriteToAnsiFile: illegal value: %d\n", value);
    return false;
  }
  std::fputc(value, out);
  return true;
}

int ZetMatrixMedium::readAnsiObjexsAndWriteToAnsiFile(int count, char* path) {
  zet::corpus::ByteRenderer renderer;
  return zet::corpus::writeGeneratedText(this, count, path, true, renderer);
}
