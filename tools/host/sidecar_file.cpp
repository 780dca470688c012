/*
 * Reads and writes the {"submatrices": {ID: entry}} frame shared by a model's sidecar files.
 * readSidecarEntries checks only the frame and the IDs, and leaves each entry's fields to its
 * caller. writeSidecarEntries dumps the entries indented by two and hands them to writeWholeFile.
 * copySidecarFile copies the bytes as they stand.
 */
#include "sidecar_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "temporary_file.h"
#include "tool_error.h"

namespace zet_tool {

namespace {

bool readWhole(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

std::map<int, nlohmann::json> readSidecarEntries(const std::string& path, const std::string& what) {
  std::string text;
  // A file that cannot be opened, a missing one included, yields no entries.
  if (!readWhole(path, &text)) return {};
  // Parsing without exceptions returns a discarded value for bad JSON, which the next check turns
  // into a ToolError.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("submatrices") || !j["submatrices"].is_object())
    throw ToolError(path + ": not a " + what + " (expected {\"submatrices\": {...}})");
  std::map<int, nlohmann::json> entries;
  for (const auto& [id, entry] : j["submatrices"].items()) {
    size_t used = 0;
    int number = -1;
    try {
      number = std::stoi(id, &used);
    } catch (...) {
      used = 0;
    }
    // stoi must use every character and give a number of at least 0: "3" passes, while "3a" and
    // "-1" fail, as does an ID too large for stoi.
    if (used != id.size() || number < 0) throw ToolError(path + ": '" + id + "' is not a submatrix ID");
    if (!entry.is_object()) throw ToolError(path + ": submatrix " + id + ": not an object");
    entries[number] = entry;
  }
  return entries;
}

void writeSidecarEntries(const std::string& path, const std::map<int, nlohmann::json>& entries,
                         const std::string& what) {
  nlohmann::json submatrices = nlohmann::json::object();
  // IDs become string keys, which nlohmann's default object orders as text, so "10" is written
  // before "3".
  for (const auto& [id, entry] : entries) submatrices[std::to_string(id)] = entry;
  const nlohmann::json sidecar = {{"submatrices", submatrices}};
  writeWholeFile(path, sidecar.dump(2) + "\n", what);
}

void copySidecarFile(const std::string& from, const std::string& to, const std::string& what) {
  std::string bytes;
  if (!readWhole(from, &bytes)) {
    std::error_code ignored;
    std::filesystem::remove(to, ignored);
    return;
  }
  writeWholeFile(to, bytes, what);
}

}  // namespace zet_tool
