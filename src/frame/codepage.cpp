// The code-page tables and the text helpers built on them.
#include "zetmatrix/frame/codepage.h"

#include <cstdio>

#include "zetmatrix/frame/debug.h"

// Values below 128 map to themselves in both tables.
const uint32_t asci2ansiTAB[256] = {
      0,   1,   2,   3,   4,   5,   6,   7,   8,   9,  10,  11,  12,  13,  14,  15,
     16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,
     32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,
     48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,
     64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,
     80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,
     96,  97,  98,  99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127,
    199, 252, 233, 226, 228, 224, 229, 231, 234, 235, 232, 239, 238, 236, 196, 197,  // 128-143
    201, 230, 198, 244, 246,  26, 251, 249, 255, 214, 220, 162, 163, 204, 195, 221,  // 144-159
    225, 237, 243, 250, 241, 209, 208, 240, 194, 174, 172, 138, 154, 253, 219, 190,  // 160-175
    185, 222, 254,  26,  26, 180, 145, 136, 149,  26,  26,  26,  26, 168, 166,  26,  // 176-191
     26,  26,  26,  26,  26,  26, 227, 179,  26,  26,  26,  26,  26,  26,  26, 186,  // 192-207
    175, 215, 171, 184, 191, 146, 169, 216, 164,  26,  26, 161, 129, 128, 173, 247,  // 208-223
    151, 223, 152, 153, 188, 155, 181, 177, 150, 157, 144, 147, 148, 248, 170, 200,  // 224-239
    206, 205, 217, 218, 213, 245, 211, 192, 176, 193, 183, 212, 210, 203, 207,  26,  // 240-255
};

// Indexed by a byte's unsigned value and read by ansi2asci, printfANSI and dbPrintfANSI;
// asci2ansiTAB serves the other direction for asci2ansi and zetGets.
const uint32_t ansi2asciTAB[256] = {
      0,   1,   2,   3,   4,   5,   6,   7,   8,   9,  10,  11,  12,  13,  14,  15,
     16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,
     32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,
     48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,
     64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,
     80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,
     96,  97,  98,  99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127,
     32, 220,  32,  32,  32,  32,  19,  22, 183,  18, 171,  32,  32,  32,  32,  32,  // 128-143
    234, 182, 213, 235, 236, 184, 240, 224, 226, 227, 172, 229,  32, 233,  32,  32,  // 144-159
     32, 219, 155, 156, 216,  32, 190,  32, 189, 214, 238, 210, 170, 222, 169, 208,  // 160-175
    248, 231,  32, 199, 181, 230,  32, 250, 211, 176, 207,  32, 228,  32, 175, 212,  // 176-191
    247, 249, 168, 158, 142, 143, 146, 128, 239, 144, 127, 253, 157, 241, 240, 254,  // 192-207
    166, 165, 252, 246, 251, 244, 153, 209, 215, 242, 243, 174, 154, 159, 177, 225,  // 208-223
    133, 160, 131, 198, 132, 132, 154, 135, 138, 130, 136, 137, 141, 161, 140, 139,  // 224-239
    167, 164,  32, 162, 147, 245, 148, 223, 237, 151, 163, 150, 129, 173, 178, 152,  // 240-255
};

namespace {

// Maps each byte of a NUL-terminated string through table in place and returns how many bytes were
// mapped, 0 for a null text; the terminator itself is not mapped.
int convertInPlace(char* text, const uint32_t* table) {
  if (text == nullptr) return 0;
  int length = 0;
  for (; text[length] != '\0'; ++length) {
    // The cast to unsigned char keeps bytes above 127 from indexing the table with a negative
    // value.
    text[length] = static_cast<char>(table[static_cast<unsigned char>(text[length])]);
  }
  return length;
}

}  // namespace

int printfANSI(const char* format, unsigned index) {
  // An index outside the table prints nothing and returns 0; otherwise the mapped value is the
  // format's only argument.
  if (format == nullptr || index >= 256) return 0;
  return printf(format, ansi2asciTAB[index]);
}

// As printfANSI, but through dbPrintf, so the level decides whether anything is printed and
// dbPrintf's result is returned.
int dbPrintfANSI(int level, const char* format, unsigned index) {
  if (format == nullptr || index >= 256) return 0;
  return dbPrintf(level, format, ansi2asciTAB[index]);
}

int ansi2asci(char* text) { return convertInPlace(text, ansi2asciTAB); }
int asci2ansi(char* text) { return convertInPlace(text, asci2ansiTAB); }

// Reads up to count characters one at a time from standard input into buffer, maps those that
// arrived through asci2ansiTAB, and returns the text's length.
int zetGets(char* buffer, int count) {
  if (buffer == nullptr || count <= 0) return 0;
  int received = 0;
  bool terminated = false;
  // Each pass writes at most one byte at received, which is below count here, so no write goes
  // past buffer[count - 1], the terminator included.
  while (received < count) {
    char c = 0;
    if (scanf("%c", &c) != 1) {
      // End of input: what arrived is the line.
      buffer[received] = '\0';
      terminated = true;
      break;
    }
    // A line end as the very first character is kept (it is what remains of the previous input).
    if ((c == '\n' || c == '\r') && received > 0) {
      buffer[received] = '\0';
      terminated = true;
      break;
    }
    buffer[received++] = c;
  }
  // Without a line end the caller's own terminator beyond the count characters ends the text;
  // only the characters that arrived are converted, so nothing beyond them is read.
  for (int i = 0; i < received; ++i) {
    buffer[i] = static_cast<char>(asci2ansiTAB[static_cast<unsigned char>(buffer[i])]);
  }
  // Without a terminator the loop ended with received equal to count, so that is the result.
  if (!terminated) return received;
  int length = 0;
  while (length < received && buffer[length] != '\0') ++length;
  return length;
}
