// The report of a learning run: a row per file and the counts a user reads first, as the tool
// prints them (`learn --json`) and the Python package returns them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "corpus_files.h"
#include "music_learning.h"

namespace zet_tool {

struct LearnRow {
  CorpusFile file;
  LearnOutcome outcome;
};

class LearnReport {
 public:
  void add(const CorpusFile& file, const LearnOutcome& outcome) { _rows.push_back({file, outcome}); }
  const std::vector<LearnRow>& rows() const { return _rows; }

  int count(LearnStatus status) const;
  long long items() const;  // notes or bytes learned
  int assumedFourFour() const;   // music files learned as 4/4 for want of a meter
  int meterChanges() const;      // music files learned in stretches of one meter
  int shortStretches() const;    // stretches left out for being shorter than two bars
  // Refused files by reason ("midi: not a Standard MIDI file" -> 3), for the text summary.
  std::map<std::string, int> refusalsByReason() const;

  // {"files": [{"file", "kind", "status", "reason", "tracks", "notes" or "bytes"}...], "learned": ...}
  nlohmann::json json() const;

 private:
  std::vector<LearnRow> _rows;
};

}  // namespace zet_tool
