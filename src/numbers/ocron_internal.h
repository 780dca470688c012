// Internal pieces shared by the ocron and gocron files.
#pragma once

#include <string>

namespace zet::numbers {

// Appends the code of `number` of type 3 .. 7 to `out` (type 6 with its leading '*'). Returns false,
// leaving `out` unchanged, when the number has no code.
bool generateOcron(int type, int number, std::string& out);

// Copies `text` (`length` characters) onto a caller's buffer with the growth rule of addOcronString.
// Returns false (buffer and length unchanged) when memory runs out.
bool appendToOcronBuffer(char*& buffer, int& length, int& capacity, const char* text, int textLength);

// The process-wide end symbol as the character the evaluators compare with.
char ocronEndCharacter();

}  // namespace zet::numbers
