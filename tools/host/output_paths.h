// Output files that must not be the command's own inputs or each other: a generated piece written
// over the model it came from, or a piano roll over the MIDI file it draws, loses data.
#pragma once

#include <string>
#include <vector>

namespace zet_tool {

// A file a command names, with the option or argument that names it ("-o", "--svg", "MODEL").
struct NamedFile {
  std::string option;
  std::string path;
};

// Whether two paths name one file: the same device and inode when both exist, else the same
// absolute path once "." and ".." and symbolic links are resolved.
bool sameFile(const std::string& a, const std::string& b);

// UsageError when an output is one of the inputs or another output ("--svg x.mid: is the same file
// as -o x.mid; choose another file").
void requireDistinctOutputs(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs);

}  // namespace zet_tool
