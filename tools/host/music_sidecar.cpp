#include "music_sidecar.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "temporary_file.h"
#include "tool_error.h"

namespace zet_tool {

namespace {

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

SubmatrixMusic entryOf(const nlohmann::json& j, const std::string& where) {
  SubmatrixMusic music;
  if (!j.is_object()) throw ToolError(where + ": not an object");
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
    music.minor = key.contains("minor") && key["minor"].get<bool>();
  }
  if (j.contains("program")) {
    if (!j["program"].is_number_integer() || j["program"].get<int>() < 0 || j["program"].get<int>() > 127)
      throw ToolError(where + ": program must be 0 .. 127");
    music.program = j["program"].get<int>();
  }
  return music;
}

}  // namespace

std::string musicSidecarPath(const std::string& model) { return model + ".music.json"; }

std::map<int, SubmatrixMusic> readMusicSidecar(const std::string& model) {
  const std::string path = musicSidecarPath(model);
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("submatrices") || !j["submatrices"].is_object())
    throw ToolError(path + ": not a music sidecar (expected {\"submatrices\": {...}})");
  std::map<int, SubmatrixMusic> entries;
  for (const auto& [id, entry] : j["submatrices"].items()) {
    size_t used = 0;
    int number = -1;
    try {
      number = std::stoi(id, &used);
    } catch (...) {
      used = 0;
    }
    if (used != id.size() || number < 0) throw ToolError(path + ": '" + id + "' is not a submatrix ID");
    entries[number] = entryOf(entry, path + ": submatrix " + id);
  }
  return entries;
}

SubmatrixMusic mostFrequent(const MusicTally& tally) {
  SubmatrixMusic music;
  if (const long long* tempo = mostCounted(tally.tempi)) music.tempo = static_cast<double>(*tempo) / 100.0;
  if (const std::pair<int, bool>* key = mostCounted(tally.keys)) {
    music.hasKey = true;
    music.sharps = key->first;
    music.minor = key->second;
  }
  if (const int* program = mostCounted(tally.programs)) music.program = *program;
  return music;
}

void writeMusicSidecar(const std::string& model, std::map<int, SubmatrixMusic> earlier,
                       const std::map<int, MusicTally>& learned) {
  for (const auto& [id, tally] : learned) earlier[id] = mostFrequent(tally);
  nlohmann::json submatrices = nlohmann::json::object();
  for (const auto& [id, music] : earlier) {
    nlohmann::json entry = nlohmann::json::object();
    if (music.tempo > 0) entry["tempo"] = music.tempo;
    if (music.hasKey) entry["key"] = {{"sharps", music.sharps}, {"minor", music.minor}};
    if (music.program >= 0) entry["program"] = music.program;
    submatrices[std::to_string(id)] = entry;
  }
  nlohmann::json sidecar = {{"submatrices", submatrices}};
  writeWholeFile(musicSidecarPath(model), sidecar.dump(2) + "\n", "music sidecar");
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

void copyMusicSidecar(const std::string& from, const std::string& to) {
  std::ifstream in(musicSidecarPath(from), std::ios::binary);
  if (!in) {
    std::error_code ignored;
    std::filesystem::remove(musicSidecarPath(to), ignored);
    return;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  writeWholeFile(musicSidecarPath(to), bytes, "music sidecar");
}

}  // namespace zet_tool
