// The library's own words for what it refused, kept while a call runs so that the host's message
// can carry them ("submatrix 0: numberOfWriteCounts is ...", "preprocessed sequence is empty").
#pragma once

#include <string>
#include <vector>

namespace zet_tool {

// Collects the library's level-0 messages on this thread while it lives. The library hands a
// thread's sink its errors whatever the debug level, so the process-wide settings stay untouched
// and nothing is printed that was not printed before (other threads included).
class LibraryMessages {
 public:
  LibraryMessages();
  ~LibraryMessages();
  LibraryMessages(const LibraryMessages&) = delete;
  LibraryMessages& operator=(const LibraryMessages&) = delete;

  // The first error: warnings and the callers' "... failed" lines aside (they say nothing about
  // the cause), without the reporting function's name and the line end. Empty when none.
  std::string firstError() const;
  // True when any message (warnings included) contains text.
  bool mentions(const std::string& text) const;

 private:
  static void keep(int level, const char* text, void* context);
  std::vector<std::string> _messages;
};

}  // namespace zet_tool
