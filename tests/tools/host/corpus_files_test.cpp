// The training files the tool and the Python package take from a folder: the library's walk (every
// folder entered once, so a link loop ends), sorted by their bytes, the kinds told by suffix in any
// case, only regular files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "corpus_files.h"
#include "tools/tool_test_util.h"

namespace {

using namespace zet_tool;
using tool_test::TempDir;
namespace fs = std::filesystem;

void touch(const std::string& path) { std::ofstream(path) << "x"; }

TEST(CorpusFiles, FolderWithLinkLoopsGivesEachFileOnceInByteOrder) {
  TempDir dir;
  const std::string root = dir.file("corpus");
  fs::create_directories(root + "/sub");
  fs::create_directories(dir.file("elsewhere"));
  for (const char* name : {"b.mid", "A.MiD", "notes.txt", "skip.dat", "sub/c.krn"}) touch(root + "/" + name);
  touch(dir.file("elsewhere/d.mid"));
  fs::create_directory_symlink("..", root + "/sub/loop");           // back to the folder itself
  fs::create_directory_symlink(".", root + "/sub/self");            // to the folder it is in
  fs::create_directory_symlink("../elsewhere", root + "/outside");  // out of the tree: followed
  fs::create_symlink("nowhere.mid", root + "/dangling.mid");        // no regular file behind it

  struct Case {
    FileKind forced;
    std::vector<std::pair<std::string, FileKind>> expected;
  };
  const Case cases[] = {
      {FileKind::kUnknown,
       {{"A.MiD", FileKind::kMidi},
        {"b.mid", FileKind::kMidi},
        {"notes.txt", FileKind::kText},
        {"outside/d.mid", FileKind::kMidi},
        {"sub/c.krn", FileKind::kKern}}},
      {FileKind::kMidi, {{"A.MiD", FileKind::kMidi}, {"b.mid", FileKind::kMidi}, {"outside/d.mid", FileKind::kMidi}}},
      {FileKind::kKern, {{"sub/c.krn", FileKind::kKern}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kindName(c.forced));
    std::vector<std::pair<std::string, FileKind>> found;
    for (const CorpusFile& f : collectCorpusFiles({root}, c.forced)) {
      EXPECT_FALSE(f.named);
      found.emplace_back(f.path.substr(root.size() + 1), f.kind);
    }
    EXPECT_EQ(found, c.expected);
  }
}

}  // namespace
