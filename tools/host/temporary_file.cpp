#include "temporary_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "tool_error.h"

namespace zet_tool {

TemporaryFile::TemporaryFile(const std::string& suffix) {
  const std::string pattern = (std::filesystem::temp_directory_path() / "zetmatrix-XXXXXX").string() + suffix;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) throw FileError(pattern + ": cannot create a temporary file");
  close(fd);
  _path = name.data();
}

TemporaryFile::~TemporaryFile() { std::remove(_path.c_str()); }

}  // namespace zet_tool
