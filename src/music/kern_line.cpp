/*
 * Reads one record into a fixed buffer, dropping the newline and a trailing carriage return, and
 * flags records that overflow it.
 */
#include "music/kern_reader.h"

KernLine zetReadKernLine(FILE* file, char* buffer, int size) {
  int length = 0;
  bool tooLong = false;
  int c = getc(file);
  if (c == EOF) return KernLine::kEnd;
  while (c != EOF && c != '\n') {
    // Characters beyond size - 1 are still read and dropped, so the next call starts at the
    // following record.
    if (length < size - 1) buffer[length++] = static_cast<char>(c);
    else tooLong = true;
    c = getc(file);
  }
  if (length > 0 && buffer[length - 1] == '\r') length--;  // records written with CR LF line ends
  buffer[length] = 0;
  return tooLong ? KernLine::kTooLong : KernLine::kOk;
}
