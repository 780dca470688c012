// General MIDI program tables. Tonality values other than 0, 0.5 and 1 are single-precision
// constants widened to double, as the callers have always received them.
#include "zetmatrix/music/gm_sounds.h"

namespace {

// first and last are inclusive program numbers.
struct ProgramRange {
  int first, last;
  int sound;
  float tonality;
};

// Sound family and tonality per program range (General MIDI Level 1 groups).
constexpr ProgramRange kSoundRanges[] = {
    {0, 7, 1, 1.0f},     {8, 15, 2, 1.0f},    {16, 23, 3, 1.0f},   {24, 27, 4, 1.0f},  {28, 28, 2, 1.0f},
    {29, 30, 12, 1.0f},  {31, 31, 4, 1.0f},   {32, 39, 5, 1.0f},   {40, 44, 6, 1.0f},  {45, 46, 4, 1.0f},
    {47, 47, 14, 0.0f},  {48, 54, 7, 1.0f},   {55, 55, 14, 0.5f},  {56, 63, 8, 1.0f},  {64, 71, 10, 1.0f},
    {72, 75, 11, 1.0f},  {76, 76, 11, 0.6f},  {77, 79, 11, 1.0f},  {80, 85, 12, 1.0f}, {86, 86, 12, 0.5f},
    {87, 87, 12, 1.0f},  {88, 95, 13, 1.0f},  {96, 96, 15, 0.7f},  {97, 97, 13, 0.4f}, {98, 98, 2, 0.5f},
    {99, 103, 15, 0.8f}, {104, 104, 4, 1.0f}, {105, 107, 0, 1.0f}, {108, 108, 2, 1.0f}, {109, 109, 10, 1.0f},
    {110, 111, 6, 1.0f}, {112, 113, 14, 0.2f}, {114, 114, 2, 0.0f}, {115, 127, 15, 0.0f},
};

// The ranges are not in numeric order and do not overlap, so the first match is the only match.
struct DecayRange {
  int first, last;
  double decay;
  float tonality;
};

// Decay factor and tonality; programs not listed (and values outside 0-127) decay by 0.997.
constexpr DecayRange kDecayRanges[] = {
    {0, 7, 0.997, 1.0f},     {8, 15, 0.995, 1.0f},    {24, 27, 0.998, 1.0f},   {31, 31, 0.998, 1.0f},
    {29, 30, 0.9995, 1.0f},  {28, 28, 0.99, 1.0f},    {108, 108, 0.99, 1.0f},  {32, 39, 0.997, 1.0f},
    {104, 104, 0.997, 1.0f}, {45, 46, 0.996, 1.0f},   {47, 47, 0.99, 0.0f},    {115, 118, 0.99, 0.0f},
    {120, 121, 0.99, 0.0f},  {127, 127, 0.99, 0.0f},  {55, 55, 0.995, 0.5f},   {76, 76, 1.0, 0.6f},
    {86, 86, 1.0, 0.5f},     {96, 96, 0.997, 0.7f},   {97, 97, 1.0, 0.4f},     {98, 98, 0.997, 0.5f},
    {99, 103, 1.0, 0.8f},    {112, 113, 0.994, 0.2f}, {114, 114, 0.997, 0.0f}, {119, 119, 1.0, 0.0f},
    {122, 126, 1.0, 0.0f},
};

// Indexed by sound ID; -1 marks sound IDs with no program.
constexpr int kProgramOfSound[16] = {-1, 0, 12, 16, 27, 33, 41, 48, 61, 0, 66, 73, 80, 91, -1, -1};

}  // namespace

// Tonality is preset to 1.0, so a program in no range returns sound 0 with tonality 1.0. Program
// 55 gives sound 14 with tonality 0.5.
int getSoundIDFromGMProgramChange(int program, double* tonality) {
  if (tonality != nullptr) *tonality = 1.0;
  for (const ProgramRange& r : kSoundRanges) {
    if (program >= r.first && program <= r.last) {
      if (tonality != nullptr) *tonality = static_cast<double>(r.tonality);
      return r.sound;
    }
  }
  return 0;
}

// A listed program returns its decay, so 47 gives 0.99 with tonality 0.0. An unlisted program
// inside 0 to 127, such as 16, returns 1.0; a value outside that range returns 0.997. Tonality
// stays 1.0 in both of those cases.
double getDecayFactorAndTonalityFromGMProgramChange(int program, double* tonality) {
  if (tonality != nullptr) *tonality = 1.0;
  for (const DecayRange& r : kDecayRanges) {
    if (program >= r.first && program <= r.last) {
      if (tonality != nullptr) *tonality = static_cast<double>(r.tonality);
      return r.decay;
    }
  }
  return program >= 0 && program <= 127 ? 1.0 : 0.997;
}

// Any sound ID outside 0 to 15 returns -1.
int getGMProgramChangeIDFromSoundID(int soundID) {
  return soundID >= 0 && soundID < 16 ? kProgramOfSound[soundID] : -1;
}
