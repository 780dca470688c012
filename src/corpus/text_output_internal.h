// The text output shared by the medium and the full level: the checks before writing and the
// writing loop, with how one generated item is rendered left to the level.
#pragma once

#include "zetmatrix/model/ZetMatrixMedium.h"

namespace zet {
class WholeFileWriter;
}

namespace zet::corpus {

class TextRenderer {
 public:
  virtual ~TextRenderer() = default;
  // Appends the text of one item (a kernel initial value or a drawn item) to out. False when the
  // item cannot be rendered: the caller then resets the kernel and writes CR LF.
  virtual bool render(int value, FILE* out) = 0;
};

// A text submatrix renders each item as its byte; a value outside 0 ... 255 cannot be rendered.
class ByteRenderer : public TextRenderer {
 public:
  bool render(int value, FILE* out) override;
};

// readAnsiObjexsAndWriteToAnsiFile after the level's own checks: the common checks (the matrix
// type only when checkMatrixType), then count generation steps written whole or not at all.
int writeGeneratedText(ZetMatrixMedium* matrix, int count, const char* path, bool checkMatrixType,
                       TextRenderer& renderer);

}  // namespace zet::corpus
