// A model (a matrix of the medium or the full level) as the tool holds it: created fresh, loaded
// from a matrix file, saved. The library's own messages are silenced; the tool reports failures in
// its own words.
#pragma once

#include <memory>
#include <string>

#include <zetmatrix/zetmatrix.h>

namespace zet_tool {

enum class Level { kMedium, kFull };

const char* levelName(Level level);

class Model {
 public:
  // A new, empty model with `submatrices` submatrices.
  static Model create(Level level, int submatrices);
  // Loads a matrix file; ToolError (naming the file) when it is missing, not a model file, of the
  // basic level, or corrupt or truncated.
  static Model load(const std::string& path);

  Model(Model&&) noexcept;
  Model& operator=(Model&&) noexcept;
  ~Model();

  Level level() const { return _level; }
  // The matrix; the full level is a ZetMatrixMedium too.
  ZetMatrixMedium* matrix() const { return _matrix; }
  // Writes the model to path, whole or not at all (an existing file stays intact on failure).
  // ToolError when the folder does not exist or the file cannot be written.
  void save(const std::string& path) const;

 private:
  Model(Level level, ZetMatrixMedium* matrix) : _level(level), _matrix(matrix) {}
  void release();

  Level _level = Level::kMedium;
  ZetMatrixMedium* _matrix = nullptr;
};

// Switches the library's diagnostics off (the factories set them on).
void silenceLibrary();

// The parent folder of path must exist; ToolError otherwise ("what" names the file's role).
void requireParentFolder(const std::string& path, const char* what);

}  // namespace zet_tool
