/*
 * Collects the library's level-0 messages through a sink that is set on construction and cleared
 * on destruction, keeping only the first kKeptMessages. firstError and mentions then search what
 * was kept.
 */
#include "library_messages.h"

#include <zetmatrix/zetmatrix.h>

namespace zet_tool {
namespace {

// At most this many messages are kept: the first ones name the cause.
constexpr size_t kKeptMessages = 64;

std::string withoutReporter(std::string text) {
  const size_t colon = text.find(": ");
  // A prefix is dropped only when its colon comes before the first space, so "submatrix 0: ..."
  // keeps its prefix because a space comes first.
  if (colon != std::string::npos && text.find(' ') > colon) text = text.substr(colon + 2);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

LibraryMessages::LibraryMessages() { zetSetDebugMessageSink(&LibraryMessages::keep, this); }

LibraryMessages::~LibraryMessages() { zetSetDebugMessageSink(nullptr, nullptr); }

void LibraryMessages::keep(int level, const char* text, void* context) {
  auto* self = static_cast<LibraryMessages*>(context);
  if (level == 0 && self->_messages.size() < kKeptMessages) self->_messages.emplace_back(text);
}

std::string LibraryMessages::firstError() const {
  for (const std::string& message : _messages) {
    // "arning" matches both "Warning" and "warning".
    if (message.find("arning") != std::string::npos || message.find(" failed") != std::string::npos) continue;
    return withoutReporter(message);
  }
  return "";
}

bool LibraryMessages::mentions(const std::string& text) const {
  for (const std::string& message : _messages)
    if (message.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace zet_tool
