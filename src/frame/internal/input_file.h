// The readers' guard against inputs without end: a file is read only when it is a regular file of
// at most the reader's limit. A device such as /dev/zero or a pipe would be read without end (or
// into all memory; a pipe without writer would not even open), and a file of gigabytes is no MIDI
// or kern file.
#pragma once

#include <cstdio>

namespace zet {

// Opens path for binary reading as fopen(path, "rb") does, except that it never waits: a pipe
// without writer opens at once (and reads as empty) instead of blocking the open. Null (errno set)
// when it cannot be opened.
FILE* openWithoutWaiting(const char* path);

// Opens path for binary reading as fopen(path, "rb") does, except that it never waits: a pipe
// without writer opens at once (and reads as empty) instead of blocking the open. Null (errno set)
// when it cannot be opened.
FILE* openWithoutWaiting(const char* path);

// Opens path for binary reading when it is a regular file of at most limit bytes. Null when it
// cannot be opened (*refused false: the caller says so in its words) or when it is refused
// (*refused true, after "<reader>: <path> is not a regular file; nothing read" or "<reader>:
// <path> holds <n> bytes, more than the <limit> this reader takes; nothing read" at level 0).
// The open itself never waits: a pipe is looked at without waiting for a writer.
FILE* openInputWithin(const char* path, long long limit, const char* reader, bool* refused);

}  // namespace zet
