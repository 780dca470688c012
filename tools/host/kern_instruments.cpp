#include "kern_instruments.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <vector>

namespace zet_tool {

namespace {

struct InstrumentProgram {
  std::string_view code;
  int program;
};

// Instrument codes and the General MIDI programs (counted from 0) that stand in for them.
constexpr int kChoir = 52;  // choir aahs: a singing voice among others
constexpr InstrumentProgram kInstruments[] = {
    // voices
    {"soprn", kChoir}, {"cant", kChoir}, {"mezzo", kChoir}, {"calto", kChoir}, {"alto", kChoir},
    {"ctenor", kChoir}, {"tenor", kChoir}, {"barit", kChoir}, {"bass", kChoir}, {"vox", kChoir},
    // keyboards
    {"piano", 0}, {"pianof", 0}, {"celest", 8}, {"hpschd", 6}, {"clavi", 7}, {"organ", 19}, {"accor", 21},
    // plucked strings
    {"guitr", 24}, {"lute", 24}, {"harp", 46}, {"banjo", 105},
    // bowed strings
    {"violin", 40}, {"violn", 40}, {"viola", 41}, {"cello", 42}, {"contrab", 43}, {"cbass", 43},
    // woodwinds
    {"picco", 72}, {"flt", 73}, {"recor", 74}, {"oboe", 68}, {"cangl", 69}, {"clars", 71}, {"clar", 71},
    {"fagot", 70}, {"sax", 65},
    // brass
    {"tromp", 56}, {"tromb", 57}, {"trom", 57}, {"tuba", 58}, {"cor", 60},
    // pitched percussion
    {"timp", 47}, {"xylo", 13}, {"marimb", 12}, {"vibra", 11}, {"glock", 9},
};

// Instrument classes: the ensemble sound of each.
constexpr InstrumentProgram kClasses[] = {
    {"vox", kChoir}, {"str", 48}, {"ww", 68}, {"bras", 61}, {"klav", 0},
};

template <size_t N>
int find(const InstrumentProgram (&table)[N], std::string_view code) {
  const auto it = std::find_if(std::begin(table), std::end(table), [&](const InstrumentProgram& i) { return i.code == code; });
  return it == std::end(table) ? -1 : it->program;
}

std::vector<std::string> tokensOf(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> tokens;
  size_t at = 0;
  while (at <= line.size()) {
    const size_t tab = std::min(line.find('\t', at), line.size());
    tokens.push_back(line.substr(at, tab - at));
    at = tab + 1;
  }
  return tokens;
}

bool changesSpines(const std::string& token) {
  return token == "*^" || token == "*v" || token == "*x" || token == "*+" || token == "*-";
}

}  // namespace

int programOfKernInstrument(const std::string& token) {
  const std::string_view t(token);
  if (t.size() < 3 || t.substr(0, 2) != "*I") return -1;
  // Codes are lower case; after "*I" an upper-case letter or a mark opens a class, group, name, ...
  if (t.size() > 3 && t[2] == 'C') return find(kClasses, t.substr(3));
  return find(kInstruments, t.substr(2));
}

std::map<int, int> kernProgramsByChannel(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::vector<int> channel, code, instrumentClass;  // per spine column
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '!' ) continue;
    if (line[0] != '*') break;  // the first data record
    const std::vector<std::string> tokens = tokensOf(line);
    if (channel.empty()) {
      // The exclusive interpretations: one spine per token, each on the channel of its column.
      for (size_t i = 0; i < tokens.size(); ++i) channel.push_back(static_cast<int>(i) & 15);
      code.assign(tokens.size(), -1);
      instrumentClass.assign(tokens.size(), -1);
      continue;
    }
    if (tokens.size() != channel.size() || std::any_of(tokens.begin(), tokens.end(), changesSpines)) break;
    for (size_t i = 0; i < tokens.size(); ++i) {
      int number = 0;
      char rest = 0;
      if (std::sscanf(tokens[i].c_str(), "*Ch%d%c", &number, &rest) == 1) channel[i] = number & 15;
      const int program = programOfKernInstrument(tokens[i]);
      if (program < 0) continue;
      (tokens[i].compare(0, 3, "*IC") == 0 ? instrumentClass : code)[i] = program;
    }
  }
  std::map<int, int> programs;
  for (size_t i = 0; i < channel.size(); ++i) {
    const int program = code[i] >= 0 ? code[i] : instrumentClass[i];
    if (program >= 0) programs.emplace(channel[i], program);  // the first spine of a channel names it
  }
  return programs;
}

}  // namespace zet_tool
