// Writing a long output on a thread of its own: the caller composes the next chunk while the last
// one is written, so that reading, composing and writing a file of hundreds of megabytes overlap.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "temporary_file.h"

namespace zet_tool {

class BackgroundOutput {
 public:
  explicit BackgroundOutput(WholeFileOutput& output);
  // Without finish(), the chunks not yet written are dropped: the owner abandons the output.
  ~BackgroundOutput();
  BackgroundOutput(const BackgroundOutput&) = delete;
  BackgroundOutput& operator=(const BackgroundOutput&) = delete;

  // An empty buffer to fill, one the writer is done with when there is one (chunks of one size are
  // written again and again, so their memory is reused instead of taken anew).
  std::string takeBuffer();
  // Queues a chunk for writing, waiting while kDepth chunks are queued. Rethrows the error that
  // ended the writing, if any.
  void write(std::string chunk);
  // Waits until every chunk is written, then rethrows the error that ended the writing, if any.
  void finish();

 private:
  static constexpr size_t kDepth = 3;
  void run();

  WholeFileOutput& _output;
  std::mutex _lock;
  std::condition_variable _changed;
  std::deque<std::string> _queue;
  std::vector<std::string> _spare;
  bool _finishing = false, _dropping = false;
  std::exception_ptr _error;
  std::thread _writer;
};

}  // namespace zet_tool
