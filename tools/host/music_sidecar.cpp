/*
 * Keeps, per submatrix id, the tempo, key signature, program and opening that a model's generated
 * pieces take over, in a JSON file named after the model. Reading checks every entry and throws
 * ToolError naming the file and submatrix. Writing replaces the entries of submatrices learned in
 * this run with their most frequent values and keeps the others as read. learnedStyle and
 * learnedOpening hand the stored values to generation, and merging fills one model's missing
 * fields from another's, following the plan.
 */
#include "music_sidecar.h"

#include <nlohmann/json.hpp>

#include "sidecar_file.h"
#include "tool_error.h"

namespace zet_tool {

namespace {

constexpr const char* kWhat = "music sidecar";

// Returns a pointer into `counts`, valid only while that map lives, or null when it is empty or no
// count is above 0. For example, {3: 2, 5: 2} gives 3, because 5's count does not exceed 2.
template <typename Key>
const Key* mostCounted(const std::map<Key, int>& counts) {
  const Key* best = nullptr;
  int most = 0;
  for (const auto& [key, count] : counts) {  // in key order: a tie keeps the smaller key
    if (count > most) {
      best = &key;
      most = count;
    }
  }
  return best;
}

// Each field is optional, and an absent one keeps its default. A present field that is malformed
// or out of range throws rather than being skipped.
SubmatrixMusic entryOf(const nlohmann::json& j, const std::string& where) {
  SubmatrixMusic music;
  if (j.contains("tempo")) {
    if (!j["tempo"].is_number() || !(j["tempo"].get<double>() > 0)) throw ToolError(where + ": tempo must be above 0");
    music.tempo = j["tempo"].get<double>();
  }
  if (j.contains("key")) {
    const nlohmann::json& key = j["key"];
    const bool valid = key.is_object() && key.contains("sharps") && key["sharps"].is_number_integer() &&
                       key["sharps"].get<int>() >= -7 && key["sharps"].get<int>() <= 7 &&
                       (!key.contains("minor") || key["minor"].is_boolean());
    if (!valid)
      throw ToolError(where + ": key must be {\"sharps\": -7 .. 7, \"minor\": true or false}");
    music.hasKey = true;
    music.sharps = key["sharps"].get<int>();
    // A key without "minor" is read as major.
    music.minor = key.contains("minor") && key["minor"].get<bool>();
  }
  if (j.contains("program")) {
    if (!j["program"].is_number_integer() || j["program"].get<int>() < 0 || j["program"].get<int>() > 127)
      throw ToolError(where + ": program must be 0 .. 127");
    music.program = j["program"].get<int>();
  }
  if (j.contains("opening")) {
    const nlohmann::json& opening = j["opening"];
    bool valid = opening.is_array() && opening.size() >= 2 && opening.size() <= 4;
    // The first value is a note 0 .. 127; later values are capped at the int maximum, so the
    // conversion to std::vector<int> cannot overflow.
    for (size_t i = 0; valid && i < opening.size(); ++i)
      valid = opening[i].is_number_integer() && opening[i].get<long long>() >= 0 &&
              opening[i].get<long long>() <= (i == 0 ? 127 : 0x7fffffff);
    if (!valid) throw ToolError(where + ": opening must be 2 to 4 values (a note 0 .. 127, then values of 0 or more)");
    music.opening = opening.get<std::vector<int>>();
  }
  return music;
}

// Writes only the fields that hold a value (tempo above 0, a key, program 0 or more, a non-empty
// opening), so entryOf reads the same fields back.
nlohmann::json jsonOf(const SubmatrixMusic& music) {
  nlohmann::json entry = nlohmann::json::object();
  if (music.tempo > 0) entry["tempo"] = music.tempo;
  if (music.hasKey) entry["key"] = {{"sharps", music.sharps}, {"minor", music.minor}};
  if (music.program >= 0) entry["program"] = music.program;
  if (!music.opening.empty()) entry["opening"] = music.opening;
  return entry;
}

}  // namespace

std::string musicSidecarPath(const std::string& model) { return model + ".music.json"; }

std::map<int, SubmatrixMusic> readMusicSidecar(const std::string& model) {
  const std::string path = musicSidecarPath(model);
  std::map<int, SubmatrixMusic> entries;
  for (const auto& [id, entry] : readSidecarEntries(path, kWhat))
    entries[id] = entryOf(entry, path + ": submatrix " + std::to_string(id));
  return entries;
}

SubmatrixMusic mostFrequent(const MusicTally& tally) {
  SubmatrixMusic music;
  // The tally keeps tempi in hundredths, so 12050 becomes 120.5 beats per minute.
  if (const long long* tempo = mostCounted(tally.tempi)) music.tempo = static_cast<double>(*tempo) / 100.0;
  if (const std::pair<int, bool>* key = mostCounted(tally.keys)) {
    music.hasKey = true;
    music.sharps = key->first;
    music.minor = key->second;
  }
  if (const int* program = mostCounted(tally.programs)) music.program = *program;
  if (const std::vector<int>* opening = mostCounted(tally.openings)) music.opening = *opening;
  return music;
}

void writeMusicSidecar(const std::string& model, std::map<int, SubmatrixMusic> earlier,
                       const std::map<int, MusicTally>& learned) {
  // A submatrix learned in this run gets its whole entry from the tally, so a field its pieces
  // never stated is dropped instead of kept from the earlier entry.
  for (const auto& [id, tally] : learned) earlier[id] = mostFrequent(tally);
  std::map<int, nlohmann::json> entries;
  for (const auto& [id, music] : earlier) entries[id] = jsonOf(music);
  writeSidecarEntries(musicSidecarPath(model), entries, kWhat);
}

MidiStyle learnedStyle(const std::map<int, SubmatrixMusic>& entries, int id) {
  MidiStyle style;
  const auto learned = entries.find(id);
  if (learned == entries.end()) return style;
  style.tempo = learned->second.tempo;
  style.program = learned->second.program;
  style.setKey = learned->second.hasKey;
  style.sharps = learned->second.sharps;
  style.minor = learned->second.minor;
  return style;
}

// The opening counts only when its length equals the item's values; a 3-value opening asked for
// with 4 values gives an empty result.
std::vector<int> learnedOpening(const std::map<int, SubmatrixMusic>& entries, int id, int values) {
  const auto learned = entries.find(id);
  if (learned == entries.end() || static_cast<int>(learned->second.opening.size()) != values) return {};
  return learned->second.opening;
}

void copyMusicSidecar(const std::string& from, const std::string& to) {
  copySidecarFile(musicSidecarPath(from), musicSidecarPath(to), kWhat);
}

void mergeMusicEntries(std::map<int, SubmatrixMusic>& into, const std::map<int, SubmatrixMusic>& other,
                       const std::map<int, MergedSubmatrix>& plan) {
  // Kept values win: each field of theirs fills only a field that kept lacks. The sharps and minor
  // values move together with hasKey.
  mergeEntries(into, other, plan, [](SubmatrixMusic& kept, const SubmatrixMusic& theirs) {
    if (kept.tempo <= 0) kept.tempo = theirs.tempo;
    if (!kept.hasKey) {
      kept.hasKey = theirs.hasKey;
      kept.sharps = theirs.sharps;
      kept.minor = theirs.minor;
    }
    if (kept.program < 0) kept.program = theirs.program;
    if (kept.opening.empty()) kept.opening = theirs.opening;
  });
}

}  // namespace zet_tool
