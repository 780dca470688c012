// The reference walks: the plain forms of the walks that have a fast form, kept so that the fast
// forms can be held against them. With the switch on, learning walks every phrase from the root
// (not from its prefix's element, nothing fetched ahead), the kernel search walks every suffix
// from the root, a generation step preprocesses the whole kernel again, and scoring looks every
// context up from the root. Both forms give the same results and messages.
//
// The switch is the process's, off unless a test or a benchmark turns it on (best through
// ReferenceWalks, which turns it back). It is no part of the library's interface: hidden in the
// shared library, reachable only from code built against the library's sources.
#pragma once

#include "zetmatrix/export.h"

namespace zet {

extern ZET_INTERNAL bool gReferenceWalks;

inline bool referenceWalks() { return gReferenceWalks; }

// Sets the switch for its lifetime and restores the setting it found.
class ReferenceWalks {
 public:
  explicit ReferenceWalks(bool on = true) : before_(gReferenceWalks) { gReferenceWalks = on; }
  ~ReferenceWalks() { gReferenceWalks = before_; }
  ReferenceWalks(const ReferenceWalks&) = delete;
  ReferenceWalks& operator=(const ReferenceWalks&) = delete;

 private:
  bool before_;
};

}  // namespace zet
