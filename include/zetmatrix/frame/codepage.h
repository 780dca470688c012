// Code-page conversion between the console code page ("asci") and the Windows code page ("ansi").
//
// Two process-wide 256-entry tables map 8-bit text from one code page to the other. Both map every
// value below 128 to itself. They are not inverses: console characters without a Windows image
// become 26, Windows characters without a console image become 32 (a blank), and 228 and 229
// both map to 132. Not thread-safe (the console helpers share standard input and output).
#pragma once

#include <cstdint>

#include "zetmatrix/export.h"

ZET_EXPORT extern const uint32_t asci2ansiTAB[256];  // console code page -> Windows code page
ZET_EXPORT extern const uint32_t ansi2asciTAB[256];  // Windows code page -> console code page

// Prints `format` with the single argument ansi2asciTAB[index] to standard output (printfANSI) or
// through dbPrintf at `level` (dbPrintfANSI). An index of 256 or more, or a null format, prints
// nothing. REQUIRES: format takes exactly one integer argument. Returns the printed count.
ZET_EXPORT int printfANSI(const char* format, unsigned index);
ZET_EXPORT int dbPrintfANSI(int level, const char* format, unsigned index);

// Convert a zero-terminated text in place, each byte taken as unsigned. Return the length of the
// text (0 for null).
ZET_EXPORT int ansi2asci(char* text);
ZET_EXPORT int asci2ansi(char* text);

// Reads at most `count` characters from standard input, one at a time. A carriage return or line
// feed after the first character ends the line and is replaced by the terminating zero; a line end
// as the very first character is kept in the buffer. The end of input also terminates the text.
// The characters read are converted through asci2ansiTAB. Returns the length of the text.
// REQUIRES: buffer holds count + 1 bytes, or the caller has put a terminator at buffer[count]:
// when count characters arrive without a line end no terminator is written.
ZET_EXPORT int zetGets(char* buffer, int count);
