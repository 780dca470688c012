/*
 * Runs one writer thread that takes chunks from a queue of at most kDepth entries. One mutex
 * guards the queue, the spare buffers, the flags and the error, and one condition variable is
 * notified on each change. write() blocks while the queue is full, and run() writes each chunk
 * outside the lock, then keeps the cleared string in _spare for takeBuffer() to hand back. A write
 * error is stored and the queue cleared, and write() or finish() rethrows it.
 */
#include "background_output.h"

#include <utility>

namespace zet_tool {

BackgroundOutput::BackgroundOutput(WholeFileOutput& output) : _output(output), _writer([this] { run(); }) {}

BackgroundOutput::~BackgroundOutput() {
  if (!_writer.joinable()) return;
  {
    std::lock_guard guard(_lock);
    _finishing = _dropping = true;
  }
  _changed.notify_all();
  _writer.join();
}

std::string BackgroundOutput::takeBuffer() {
  std::lock_guard guard(_lock);
  if (_spare.empty()) return {};
  std::string buffer = std::move(_spare.back());
  _spare.pop_back();
  return buffer;
}

void BackgroundOutput::write(std::string chunk) {
  {
    std::unique_lock guard(_lock);
    _changed.wait(guard, [this] { return _queue.size() < kDepth || _error; });
    if (_error) std::rethrow_exception(_error);
    _queue.push_back(std::move(chunk));
  }
  _changed.notify_all();
}

void BackgroundOutput::finish() {
  {
    std::lock_guard guard(_lock);
    _finishing = true;
  }
  _changed.notify_all();
  if (_writer.joinable()) _writer.join();
  if (_error) std::rethrow_exception(_error);
}

void BackgroundOutput::run() {
  for (;;) {
    std::string chunk;
    {
      std::unique_lock guard(_lock);
      _changed.wait(guard, [this] { return _finishing || !_queue.empty(); });
      // Under finish() alone the queue drains before the thread returns; _dropping ends it at
      // once.
      if (_dropping || _queue.empty()) return;
      chunk = std::move(_queue.front());
      _queue.pop_front();
    }
    _changed.notify_all();
    try {
      _output.write(chunk);
    } catch (...) {
      std::lock_guard guard(_lock);
      _error = std::current_exception();
      _queue.clear();
      _changed.notify_all();
      return;
    }
    chunk.clear();
    std::lock_guard guard(_lock);
    _spare.push_back(std::move(chunk));
  }
}

}  // namespace zet_tool
