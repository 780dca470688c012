// File name lists: growth, entries, suffix tests, directory content and the collecting walks.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>

#include "text_corpus_test_util.h"
#include "zetmatrix/corpus/corpus_files.h"

using namespace text_corpus_test;

namespace {

// Gives addFileName a strdup'd heap copy, so the name outlives the temporary std::string; nothing
// here frees it.
char* owned(const std::string& text) { return strdup(text.c_str()); }

// Copies the entries into std::strings, reading getCount first and then each index, so the names
// can still be compared after the list is deleted.
std::vector<std::string> entriesOf(ZetFileNameList* list) {
  std::vector<std::string> names;
  for (int i = 0; i < list->getCount(); ++i) names.push_back(list->getFileNameAtIndex(i));
  return names;
}

// Takes the vector by value and sorts that copy; directory listings come in filesystem order, so
// they must be sorted before they are compared.
std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileNameList, GrowsByTheGoldenRatioAndDeletesInsideOnly) {
  ZetFileNameList* list = createZetFileNameList();
  EXPECT_EQ(list->getInternalNumberOfFileNames(), 32);
  std::vector<int> capacities;
  for (int i = 0; i < 60; ++i) {
    list->addFileName(owned("file" + std::to_string(i)));
    // Records a capacity only when it differs from the last one, so each growth step appears once
    // in the vector.
    if (capacities.empty() || capacities.back() != list->getInternalNumberOfFileNames())
      capacities.push_back(list->getInternalNumberOfFileNames());
  }
  // After 60 names the capacity is 82; names 60 to 82 bring the count to 83, one past 82, which
  // forces the step to 132.
  for (int i = 60; i < 83; ++i) list->addFileName(owned("file" + std::to_string(i)));
  capacities.push_back(list->getInternalNumberOfFileNames());
  EXPECT_EQ(capacities, (std::vector<int>{32, 51, 82, 132}));
  // A null name is refused with 0 and is not counted, so the count stays at 83.
  EXPECT_EQ(list->addFileName(nullptr), 0);
  EXPECT_EQ(list->getCount(), 83);
  // Index -1 and index 83, which equals the count, are both out of range and leave the list
  // unchanged.
  list->deleteFileNameAtIndex(-1);
  list->deleteFileNameAtIndex(83);
  EXPECT_EQ(list->getCount(), 83);
  // Deleting index 0 moves the later entries down one place, so "file1" becomes the first entry.
  list->deleteFileNameAtIndex(0);
  EXPECT_EQ(list->getCount(), 82);
  EXPECT_STREQ(list->getFileNameAtIndex(0), "file1");
  // With 82 entries left, index 82 is past the end and yields nullptr instead of a stale pointer.
  EXPECT_EQ(list->getFileNameAtIndex(82), nullptr);
  list->deleteAllFileNames();
  EXPECT_EQ(list->getCount(), 0);
  // Emptying the list keeps the grown capacity of 132; only the count drops to 0.
  EXPECT_EQ(list->getInternalNumberOfFileNames(), 132);
  deleteZetFileNameList(list);
  // Deleting a null list must be accepted without effect.
  deleteZetFileNameList(nullptr);
}

TEST(FileNameList, SuffixTests) {
  struct Case {
    const char* path;
    int midi, kern, text;
  };
  // Only all-lower or all-upper suffixes match: ".mid", ".MID", ".midi" and ".MIDI" pass, while
  // ".Mid" fails; the suffix must end the path (a.txt.bak fails), and a dot inside a directory
  // name does not count (dir.mid/x).
  const Case cases[] = {
      {"a.mid", 1, 0, 0},   {"a.MID", 1, 0, 0},     {"a.midi", 1, 0, 0}, {"dir/a.MIDI", 1, 0, 0},
      {"a.Mid", 0, 0, 0},   {"a.Midi", 0, 0, 0},    {"a.krn", 0, 1, 0},  {"a.KRN", 0, 1, 0},
      {"a.Krn", 0, 0, 0},   {"a.txt", 0, 0, 1},     {"a.TXT", 0, 0, 1},  {"a.Txt", 0, 0, 0},
      {"a.txt.bak", 0, 0, 0}, {"noSuffix", 0, 0, 0}, {"dir.mid/x", 0, 0, 0}, {"", 0, 0, 0},
  };
  ZetFileNameList list;
  for (const Case& c : cases) {
    // The API takes char*, but these are string literals, so the suffix tests must not write
    // through the pointer.
    char* path = const_cast<char*>(c.path);
    EXPECT_EQ(list.fileIsMidiFile(path), c.midi) << c.path;
    EXPECT_EQ(list.fileIsKernFile(path), c.kern) << c.path;
    EXPECT_EQ(list.fileIsTextFile(path), c.text) << c.path;
  }
  EXPECT_EQ(list.fileIsMidiFile(nullptr), 0);
  // The suffix comes back cut to nine characters including the dot: ".longsuffixname" gives
  // ".longsuff".
  EXPECT_STREQ(getFileSuffix(const_cast<char*>("x/y.longsuffixname")), ".longsuff");
  // A name without a dot gives an empty suffix, not null.
  EXPECT_STREQ(getFileSuffix(const_cast<char*>("plain")), "");
}

TEST(FileNameList, SortOnlyWhenOutOfOrderAndCompareGuardsNull) {
  ZetFileNameList* list = createZetFileNameList();
  for (const char* name : {"b", "a", "c"}) list->addFileName(owned(name));
  // With a null comparator, the list keeps its insertion order "b", "a", "c".
  list->sortByFunction(nullptr);
  EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"b", "a", "c"}));
  list->sortByFunction(ZetCompareFileNames);
  EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"a", "b", "c"}));
  const char* one = "x";
  const char* none = nullptr;
  // The comparator takes pointers to the entries, in the way a qsort comparator does; a null entry
  // or a null argument compares as equal (0) instead of being dereferenced.
  EXPECT_EQ(ZetCompareFileNames(&one, &none), 0);
  EXPECT_EQ(ZetCompareFileNames(nullptr, &one), 0);
  deleteZetFileNameList(list);
}

class FileTree : public ::testing::Test {
 protected:
  // root/{a.mid, b.krn, c.txt, d.MIDI, sub/{e.mid, deeper/f.mid}}
  void SetUp() override {
    // "sub" must exist before "sub/deeper", and both before the files are written into them.
    mkdir(c(dir_.file("sub")), 0755);
    mkdir(c(dir_.file("sub/deeper")), 0755);
    for (const char* name : {"a.mid", "b.krn", "c.txt", "d.MIDI", "sub/e.mid", "sub/deeper/f.mid"})
      writeFile(dir_.file(name), "x");
  }
  ScratchDir dir_;
};

TEST_F(FileTree, DirectoryContentWithAndWithoutTrailingSlash) {
  ZetFileNameList lists;
  // Only direct entries are listed, each as the directory path joined with its name: "sub"
  // appears, but its contents do not, and neither does "." or "..".
  ZetFileNameList* plain = lists.getDirectoryContent(c(dir_.path()));
  ZetFileNameList* slash = lists.getDirectoryContent(c(dir_.path() + "/"));
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(slash, nullptr);
  const std::vector<std::string> expected = {dir_.file("a.mid"), dir_.file("b.krn"), dir_.file("c.txt"),
                                             dir_.file("d.MIDI"), dir_.file("sub")};
  EXPECT_EQ(sorted(entriesOf(plain)), expected);
  // A trailing slash on the argument must give the same joined paths, not "root//a.mid".
  EXPECT_EQ(sorted(entriesOf(slash)), expected) << "no doubled slash";
  deleteZetFileNameList(plain);
  deleteZetFileNameList(slash);
  // A regular file and a missing path both give nullptr, not an empty list.
  EXPECT_EQ(lists.getDirectoryContent(c(dir_.file("a.mid"))), nullptr);
  EXPECT_EQ(lists.getDirectoryContent(c(dir_.file("missing"))), nullptr);
  EXPECT_EQ(lists.isDirectory(c(dir_.file("sub"))), 1);
  EXPECT_EQ(lists.isDirectory(c(dir_.file("a.mid"))), 0);
}

TEST_F(FileTree, CollectorsByKindAndDepth) {
  ZetFileNameList lists;
  // A pointer to member lets each collector with the (path, recursive, list) shape be called the
  // same way; passing nullptr as the list makes the collector create a new one.
  auto collect = [&](auto method, const std::string& path, int recursive) {
    ZetFileNameList* list = (lists.*method)(c(path), recursive, nullptr);
    std::vector<std::string> names = sorted(entriesOf(list));
    deleteZetFileNameList(list);
    return names;
  };
  // Without recursion only the top-level a.mid and d.MIDI count; "sub" is not descended into.
  EXPECT_EQ(collect(&ZetFileNameList::getMidiFilesInFilePath, dir_.path(), 0),
            (std::vector<std::string>{dir_.file("a.mid"), dir_.file("d.MIDI")}));
  // In sorted order "sub/deeper/f.mid" comes before "sub/e.mid", because 'd' sorts before 'e'.
  EXPECT_EQ(collect(&ZetFileNameList::getMidiFilesInFilePath, dir_.path(), 1),
            (std::vector<std::string>{dir_.file("a.mid"), dir_.file("d.MIDI"), dir_.file("sub/deeper/f.mid"),
                                      dir_.file("sub/e.mid")}));
  EXPECT_EQ(collect(&ZetFileNameList::getMidiOrKernFilesInFilePath, dir_.path(), 0),
            (std::vector<std::string>{dir_.file("a.mid"), dir_.file("b.krn"), dir_.file("d.MIDI")}));
  EXPECT_EQ(collect(&ZetFileNameList::getKernFilesInFilePath, dir_.path(), 1),
            (std::vector<std::string>{dir_.file("b.krn")}));
  EXPECT_EQ(collect(&ZetFileNameList::getTextFilesInFilePath, dir_.path(), 1),
            (std::vector<std::string>{dir_.file("c.txt")}));
  // A single file, and a path that does not exist, are taken by their suffix.
  EXPECT_EQ(collect(&ZetFileNameList::getMidiFilesInFilePath, dir_.file("d.MIDI"), 0),
            (std::vector<std::string>{dir_.file("d.MIDI")}));
  // A path that does not exist is not rejected: its ".mid" suffix alone admits it to the list.
  EXPECT_EQ(collect(&ZetFileNameList::getMidiFilesInFilePath, dir_.file("gone.mid"), 0),
            (std::vector<std::string>{dir_.file("gone.mid")}));
  // The mixed-case ".Mid" is refused; the result is an empty list rather than null, since
  // entriesOf dereferences it.
  EXPECT_TRUE(collect(&ZetFileNameList::getMidiFilesInFilePath, dir_.file("x.Mid"), 0).empty());
  // An existing list is appended to.
  ZetFileNameList* list = lists.getTextFilesInFilePath(c(dir_.path()), 0, nullptr);
  // Passing an existing list makes the kern collector append to it and return the same pointer, so
  // c.txt and b.krn together give 2.
  EXPECT_EQ(lists.getKernFilesInFilePath(c(dir_.path()), 0, list), list);
  EXPECT_EQ(list->getCount(), 2);
  deleteZetFileNameList(list);
}

TEST_F(FileTree, LinkLoopsEndAndALinkOutOfTheTreeIsFollowedOnce) {
  ScratchDir outside;
  writeFile(outside.file("g.mid"), "x");
  // This link makes the tree cyclic, so a walk that follows links blindly would never end.
  ASSERT_EQ(symlink(c(dir_.path()), c(dir_.file("sub/deeper/loop"))), 0);   // back to the root
  ASSERT_EQ(symlink(c(outside.path()), c(dir_.file("out1"))), 0);
  ASSERT_EQ(symlink(c(outside.path()), c(dir_.file("sub/out2"))), 0);
  ZetFileNameList* list = zetCollectSortedFiles(dir_.path().c_str(), 1, ZetCorpusFileKind::kMidi);
  ASSERT_NE(list, nullptr);
  const std::vector<std::string> names = entriesOf(list);
  deleteZetFileNameList(list);
  // Five names: a.mid, d.MIDI, sub/e.mid, sub/deeper/f.mid, plus g.mid once, even though it can be
  // reached through both out1 and sub/out2.
  EXPECT_EQ(names.size(), 5u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& n) { return n.find("g.mid") != std::string::npos; }),
            1)
      << "the outside folder is reached through two links but collected once";
}

TEST_F(FileTree, UnreadableDirectoryIsSkippedWithAMessage) {
  // Root reads every directory; the walk runs in a child that has given up root's rights.
  chmod(c(dir_.path()), 0755);
  // Mode 0 makes "sub" unreadable for any user who is not root.
  chmod(c(dir_.file("sub")), 0);
  // The switch of user happens in a child process, since setuid cannot be undone and would
  // otherwise hold for the rest of the test run.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only a root child drops to "nobody"; exit code 3 marks a failed switch, which the parent
    // then reports as a nonzero status.
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(3);
    }
    CapturedOutput out(0);
    ZetFileNameList* list = zetCollectSortedFiles(dir_.path().c_str(), 1, ZetCorpusFileKind::kMidi);
    // Only a.mid and d.MIDI can be found, since "sub" and everything below it is skipped.
    const bool collected = list != nullptr && list->getCount() == 2;  // a.mid and d.MIDI
    deleteZetFileNameList(list);
    const bool told = out.text().find("cannot read directory " + dir_.file("sub")) != std::string::npos;
    // _exit skips atexit handlers and stdio flushing, so the child does not run test-framework
    // teardown or write buffers it copied from the parent.
    _exit(collected && told ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // WIFEXITED is false if the child died from a signal, and that case must fail instead of reading
  // a meaningless exit code.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FileTree, FlatFunctionsForwardToTheList) {
  ZetFileNameList* list = createZetFileNameList();
  EXPECT_EQ(s_addFileName(list, owned("one.txt")), 1);
  EXPECT_EQ(s_getCount(list), 1);
  EXPECT_STREQ(s_getFileNameAtIndex(list, 0), "one.txt");
  EXPECT_EQ(s_fileIsTextFile(list, c("x.TXT")), 1);
  EXPECT_EQ(s_isDirectory(list, c(dir_.path())), 1);
  ZetFileNameList* found = s_getMidiFilesInFilePath(list, c(dir_.path()), 1, nullptr);
  // Recursion over the fixture tree finds the four MIDI files: a.mid, d.MIDI, sub/e.mid and
  // sub/deeper/f.mid.
  EXPECT_EQ(s_getCount(found), 4);
  deleteZetFileNameList(found);
  s_deleteAllFileNames(list);
  EXPECT_EQ(s_getCount(list), 0);
  deleteZetFileNameList(list);
  // Output is captured before null is passed, so whatever the wrapper prints stays out of the test
  // log.
  CapturedOutput out(0);
  EXPECT_EQ(s_getCount(nullptr), 0);
}

}  // namespace
