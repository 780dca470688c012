// Shared helpers of the full-level tests: a full matrix released at scope end, captured messages
// and temporary matrix files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/captured_output.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/symbols/symbols.h"

struct FullDeleter {
  void operator()(ZetMatrix* m) const { deleteMatrix(m); }
};
using FullPtr = std::unique_ptr<ZetMatrix, FullDeleter>;

inline FullPtr newFull() { return FullPtr(createAndInitMatrix()); }


// A path in the temporary directory that is removed at scope end.
class TempPath {
 public:
  explicit TempPath(const std::string& name)
      : path_((std::filesystem::temp_directory_path() /
               ("zet_symbols_" + std::to_string(getpid()) + "_" + name))
                  .string()) {}
  ~TempPath() { std::filesystem::remove(path_); }
  char* c() { return path_.data(); }

 private:
  std::string path_;
};

// Handle of the element of a vector in the current submatrix (-1 when it is not written).
inline int handleOf(ZetMatrix* m, std::vector<int> v) {
  return m->getMatrixHandleFromElementVector(v.data(), static_cast<int>(v.size()));
}
