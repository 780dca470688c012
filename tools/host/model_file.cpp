/*
 * Wraps the library's medium and full matrices in a move-only owner that creates, loads, saves and
 * frees them, and keeps the library's diagnostics off between calls. Loading checks the path, asks
 * the library for the file's matrix type, then builds the matching level while a LibraryMessages
 * object collects the first error for the failure message. Every factory, load and free is
 * followed by silenceLibrary, because those calls can switch the diagnostics back on.
 */
#include "model_file.h"

#include <cstdlib>

#include <filesystem>
#include <vector>

#include "library_messages.h"
#include "tool_error.h"

namespace zet_tool {
namespace {

constexpr int kMatrixInfoTypeMedium = 1;
constexpr int kMatrixInfoTypeFull = 2;

// Copies the text with its terminating NUL into a mutable buffer, for library calls that take a
// non-const char pointer.
std::vector<char> writable(const std::string& text) { return std::vector<char>(text.c_str(), text.c_str() + text.size() + 1); }


}  // namespace

const char* levelName(Level level) { return level == Level::kFull ? "full" : "medium"; }

void silenceLibrary() {
  // ZETMATRIX_LIBRARY_MESSAGES=LEVEL lets the library's own messages (up to that level) through to
  // standard error, for finding out why a file was refused in the library's words.
  static const char* const level = std::getenv("ZETMATRIX_LIBRARY_MESSAGES");
  // Any non-empty value sends messages to device 1 at that level; a value that is not a number
  // yields level 0 from atoi.
  if (level != nullptr && *level != '\0') {
    zetSetGlobalDebugOutputDevice(1);
    zetSetGlobalDebugLevel(std::atoi(level));
    return;
  }
  zetSetGlobalDebugOutputDevice(0);
  zetSetGlobalDebugLevel(-1);
}

void requireParentFolder(const std::string& path, const char* what) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare file name has an empty parent, so the current folder stands in for it; the error_code
  // overload makes an unreadable parent count as missing instead of throwing.
  if (parent.empty()) parent = ".";
  std::error_code error;
  if (!std::filesystem::is_directory(parent, error))
    throw FileError(path + ": cannot write the " + what + ": folder " + parent.string() + " does not exist");
}

Model Model::create(Level level, int submatrices) {
  ZetMatrixMedium* matrix = level == Level::kFull ? createAndInitMatrix() : createAndInitMatrixMedium();
  silenceLibrary();
  if (matrix == nullptr) throw ToolError("cannot create a model: out of memory");
  Model model(level, matrix);
  // Grows only when more submatrices are asked for than the new matrix already has; the library
  // reports success as 1.
  if (submatrices > matrix->getMaxNumberOfMatrices() && matrix->setMaxNumberOfMatrices(submatrices) != 1)
    throw ToolError("cannot create a model with " + std::to_string(submatrices) + " submatrices");
  matrix->setCurrentMatrixID(0);
  return model;
}

Model Model::load(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) throw FileError(path + ": no such file");
  if (!std::filesystem::is_regular_file(path, error)) throw FileError(path + ": not a file");
  std::vector<char> name = writable(path);
  // The library's type codes: -2 cannot be opened, 0 basic level, 1 medium, 2 full; anything else
  // is refused.
  const int type = s_getMatrixInfoTypeFromFile(name.data());
  silenceLibrary();
  if (type == -2) throw FileError(path + ": cannot be opened");
  if (type == 0) throw FileError(path + ": a basic-level matrix file; the tool works with medium and full models");
  if (type != kMatrixInfoTypeMedium && type != kMatrixInfoTypeFull)
    throw FileError(path + ": not a model file (no valid matrix header)");
  ZetMatrixMedium* matrix = nullptr;
  Level level = Level::kMedium;
  std::string reason;
  {
    // Errors only, and only to the sink (unless the user asked for the library's messages).
    LibraryMessages messages;
    const bool userLevel = std::getenv("ZETMATRIX_LIBRARY_MESSAGES") != nullptr;
    // Without the variable, level 0 keeps the library to errors; with it, the level silenceLibrary
    // set from it is passed on.
    const int debugLevel = userLevel ? zetGetGlobalDebugLevel() : 0;
    if (type == kMatrixInfoTypeFull) {
      matrix = createAndInitMatrixWithFile(name.data(), debugLevel);
      level = Level::kFull;
    } else {
      matrix = createAndInitMatrixMediumWithFile(name.data(), debugLevel);
    }
    // Taken before the scope ends, while the collector still holds the library's messages.
    reason = messages.firstError();
  }
  silenceLibrary();
  if (matrix == nullptr)
    throw FileError(path + ": corrupt or truncated model file" + (reason.empty() ? "" : " (" + reason + ")"));
  matrix->setCurrentMatrixID(0);
  return Model(level, matrix);
}

// The source's pointer is cleared so its destructor frees nothing.
Model::Model(Model&& other) noexcept : _level(other._level), _matrix(other._matrix) { other._matrix = nullptr; }

Model& Model::operator=(Model&& other) noexcept {
  // Without this check a self-move would free the matrix it then keeps.
  if (this != &other) {
    release();
    _level = other._level;
    _matrix = other._matrix;
    other._matrix = nullptr;
  }
  return *this;
}

Model::~Model() { release(); }

void Model::release() {
  if (_matrix == nullptr) return;
  // A full-level matrix must be freed as a ZetMatrix, matching createAndInitMatrix.
  if (_level == Level::kFull)
    deleteMatrix(static_cast<ZetMatrix*>(_matrix));
  else
    deleteMatrixMedium(_matrix);
  _matrix = nullptr;
  silenceLibrary();
}

void Model::save(const std::string& path) const {
  requireParentFolder(path, "model");
  std::vector<char> name = writable(path);
  const int result = _level == Level::kFull ? s_saveMatrixToDisk(static_cast<ZetMatrix*>(_matrix), name.data())
                                            : s_saveMatrixToDisk_Medium(_matrix, name.data());
  if (result != 1)
    throw FileError(path + ": the model could not be written (no space left or no permission); any earlier file is unchanged");
}

}  // namespace zet_tool
