// Suffix tests and directory walks of ZetFileNameList, over std::filesystem.
//
// The recursive walk keeps an explicit stack of open directory listings (depth comes from the
// file system, not from the call stack) and the identities (device, inode) of every directory it
// entered: a directory reached a second time, through a symbolic link loop or a second link to
// the same place, is not entered again.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "corpus/corpus_internal.h"
#include "zetmatrix/corpus/ZetFileNameList.h"
#include "zetmatrix/corpus/corpus_files.h"
#include "zetmatrix/frame/debug.h"

namespace fs = std::filesystem;

namespace {

// The suffix as getFileSuffix extracts it (last "." to the end, at most 9 characters).
std::string suffixOf(const char* path) {
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr) return std::string();
  return std::string(dot, strnlen(dot, 9));
}

bool suffixIsOneOf(const char* path, std::initializer_list<const char*> suffixes) {
  if (path == nullptr) return false;
  const std::string suffix = suffixOf(path);
  for (const char* s : suffixes)
    if (suffix == s) return true;
  return false;
}

bool isMidiName(const char* path) { return suffixIsOneOf(path, {".mid", ".MID", ".midi", ".MIDI"}); }
bool isKernName(const char* path) { return suffixIsOneOf(path, {".krn", ".KRN"}); }
bool isTextName(const char* path) { return suffixIsOneOf(path, {".txt", ".TXT"}); }
bool isMidiOrKernName(const char* path) { return isMidiName(path) || isKernName(path); }
bool isAnyName(const char* path) { return path != nullptr; }

using NameTest = bool (*)(const char*);

NameTest testFor(ZetCorpusFileKind kind) {
  switch (kind) {
    case ZetCorpusFileKind::kMidi: return isMidiName;
    case ZetCorpusFileKind::kKern: return isKernName;
    case ZetCorpusFileKind::kMidiOrKern: return isMidiOrKernName;
    case ZetCorpusFileKind::kText: return isTextName;
    case ZetCorpusFileKind::kAny: return isAnyName;
  }
  return isTextName;
}

bool isExistingDirectory(const char* path) {
  std::error_code error;
  return path != nullptr && fs::is_directory(fs::path(path), error);
}

// "dir/name", without doubling a "/" that ends the directory.
std::string joinPath(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

char* copyOf(const std::string& text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;  // allocation failures drop the path
}

// Identity of the directory a path leads to (links followed); false when it cannot be taken.
bool directoryIdentity(const std::string& path, std::pair<dev_t, ino_t>* identity) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  *identity = {info.st_dev, info.st_ino};
  return true;
}

}  // namespace

namespace zet::corpus {

bool listDirectory(const std::string& directory, std::vector<std::string>* entries) {
  std::error_code error;
  fs::directory_iterator it(fs::path(directory), error);
  if (error) {
    dbPrintf(0, "getDirectoryContent: cannot read directory %s (%s), skipped\n", directory.c_str(),
             error.message().c_str());
    return false;
  }
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    entries->push_back(joinPath(directory, it->path().filename().string()));
  }
  if (error) {
    dbPrintf(0, "getDirectoryContent: reading directory %s stopped (%s); the rest of it is skipped\n",
             directory.c_str(), error.message().c_str());
    return false;
  }
  return true;
}

void collectFiles(const char* path, bool recursive, bool (*matches)(const char*), ZetFileNameList* list) {
  if (path == nullptr || list == nullptr) return;
  if (!isExistingDirectory(path)) {
    if (matches(path)) list->addFileName(copyOf(path));
    return;
  }
  // One frame per directory being listed: its entries and the next one to look at.
  struct Frame {
    std::vector<std::string> entries;
    size_t next = 0;
  };
  std::set<std::pair<dev_t, ino_t>> entered;
  std::vector<Frame> stack;
  auto enter = [&](const std::string& directory) {
    std::pair<dev_t, ino_t> identity;
    if (directoryIdentity(directory, &identity) && !entered.insert(identity).second) {
      dbPrintf(2, "getFilesInFilePath: %s was visited before (link), not entered again\n", directory.c_str());
      return;
    }
    Frame frame;
    listDirectory(directory, &frame.entries);
    stack.push_back(std::move(frame));
  };
  enter(path);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= top.entries.size()) {
      stack.pop_back();
      continue;
    }
    const std::string entry = std::move(top.entries[top.next++]);
    if (isExistingDirectory(entry.c_str())) {
      if (recursive) enter(entry);  // `top` may dangle from here on
      continue;
    }
    if (matches(entry.c_str())) list->addFileName(copyOf(entry));
  }
}

}  // namespace zet::corpus

int ZetFileNameList::fileIsMidiFile(char* path) { return isMidiName(path) ? 1 : 0; }
int ZetFileNameList::fileIsKernFile(char* path) { return isKernName(path) ? 1 : 0; }
int ZetFileNameList::fileIsTextFile(char* path) { return isTextName(path) ? 1 : 0; }
int ZetFileNameList::isDirectory(char* path) { return isExistingDirectory(path) ? 1 : 0; }

ZetFileNameList* ZetFileNameList::getDirectoryContent(char* path) {
  if (!isExistingDirectory(path)) return nullptr;
  ZetFileNameList* content = createZetFileNameList();
  if (content == nullptr) return nullptr;
  try {
    std::vector<std::string> entries;
    zet::corpus::listDirectory(path, &entries);
    for (const std::string& entry : entries) content->addFileName(copyOf(entry));
  } catch (const std::exception&) {
    dbPrintf(0, "getDirectoryContent: out of memory while listing %s\n", path);
  }
  return content;
}

namespace {

ZetFileNameList* collectInto(const char* caller, char* path, int recursive, ZetFileNameList* list, NameTest test) {
  if (list == nullptr) list = createZetFileNameList();
  if (list == nullptr) return nullptr;
  if (caller != nullptr) dbPrintf(8, "%s: searching for: %s\n", caller, path ? path : "(null)");
  try {
    zet::corpus::collectFiles(path, recursive != 0, test, list);
  } catch (const std::exception&) {
    dbPrintf(0, "getFilesInFilePath: out of memory while searching %s; the list is incomplete\n", path);
  }
  return list;
}

}  // namespace

ZetFileNameList* ZetFileNameList::getMidiFilesInFilePath(char* path, int recursive, ZetFileNameList* list) {
  return collectInto("getMidiFilesInFilePath", path, recursive, list, isMidiName);
}
ZetFileNameList* ZetFileNameList::getKernFilesInFilePath(char* path, int recursive, ZetFileNameList* list) {
  return collectInto(nullptr, path, recursive, list, isKernName);
}
ZetFileNameList* ZetFileNameList::getTextFilesInFilePath(char* path, int recursive, ZetFileNameList* list) {
  return collectInto(nullptr, path, recursive, list, isTextName);
}
ZetFileNameList* ZetFileNameList::getMidiOrKernFilesInFilePath(char* path, int recursive, ZetFileNameList* list) {
  return collectInto("getMidiOrKernFilesInFilePath", path, recursive, list, isMidiOrKernName);
}

ZetFileNameList* zetCollectSortedFiles(const char* path, int recursive, ZetCorpusFileKind kind) {
  ZetFileNameList* list = collectInto(nullptr, const_cast<char*>(path), recursive, nullptr, testFor(kind));
  if (list == nullptr) return nullptr;
  // Byte order over the whole path: a total order, so no two machines learn in different orders.
  char** names = list->getFileNameList();
  if (names != nullptr)
    std::sort(names, names + list->getCount(), [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
  return list;
}
