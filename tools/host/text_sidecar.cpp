/*
 * Counts a text's line ends, CR LF against lone LF, and keeps the counts per submatrix in a JSON
 * sidecar beside the model, which is read, written, copied and merged through the shared sidecar
 * helpers. Both counters share addLineEnds, which carries the byte before each piece.
 * generatedLineEnd turns the stored counts into the line end that composed text uses.
 */
#include "text_sidecar.h"

#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "sidecar_file.h"
#include "tool_error.h"

namespace zet_tool {

namespace {

constexpr const char* kWhat = "text sidecar";

// A missing count reads as 0, while a negative or fractional one, such as 2.5, throws ToolError
// naming the submatrix.
long long countOf(const nlohmann::json& lineEnds, const char* name, const std::string& where) {
  if (!lineEnds.contains(name)) return 0;
  const nlohmann::json& n = lineEnds[name];
  if (!n.is_number_integer() || n.get<long long>() < 0)
    throw ToolError(where + ": lineEnds." + name + " must be an integer of 0 or more");
  return n.get<long long>();
}

}  // namespace

namespace {

// Counts the line ends of `bytes` into `ends`; `before` is the byte before them (0 at the start).
char addLineEnds(const char* bytes, size_t size, char before, TextLineEnds& ends) {
  // Returns the last byte seen so that the next piece can go on from it: for pieces "a\r" and
  // "\nb", the second piece's LF counts as CR LF.
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] == '\n') {
      if (before == '\r') ++ends.crlf;
      else ++ends.lf;
    }
    before = bytes[i];
  }
  return before;
}

}  // namespace

TextLineEnds countLineEnds(const std::string& bytes) {
  TextLineEnds ends;
  addLineEnds(bytes.data(), bytes.size(), 0, ends);
  return ends;
}

TextLineEnds countLineEndsOfFile(const std::string& path) {
  TextLineEnds ends;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 16);
  char before = 0;
  // A short last read ends the loop, but gcount still holds its bytes, so they are counted; a file
  // that does not open gives zero counts.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    before = addLineEnds(buffer.data(), static_cast<size_t>(in.gcount()), before, ends);
  }
  return ends;
}

std::string textSidecarPath(const std::string& model) { return model + ".text.json"; }

std::map<int, TextLineEnds> readTextSidecar(const std::string& model) {
  const std::string path = textSidecarPath(model);
  std::map<int, TextLineEnds> entries;
  for (const auto& [id, entry] : readSidecarEntries(path, kWhat)) {
    const std::string where = path + ": submatrix " + std::to_string(id);
    TextLineEnds ends;
    // An entry without lineEnds counts zero of each, and so generates LF.
    if (entry.contains("lineEnds")) {
      const nlohmann::json& lineEnds = entry["lineEnds"];
      if (!lineEnds.is_object()) throw ToolError(where + ": lineEnds must be {\"crlf\": N, \"lf\": N}");
      ends.crlf = countOf(lineEnds, "crlf", where);
      ends.lf = countOf(lineEnds, "lf", where);
    }
    entries[id] = ends;
  }
  return entries;
}

void writeTextSidecar(const std::string& model, const std::map<int, TextLineEnds>& entries) {
  std::map<int, nlohmann::json> json;
  for (const auto& [id, ends] : entries) json[id] = {{"lineEnds", {{"crlf", ends.crlf}, {"lf", ends.lf}}}};
  writeSidecarEntries(textSidecarPath(model), json, kWhat);
}

std::string generatedLineEnd(const std::map<int, TextLineEnds>& entries, int id) {
  const auto found = entries.find(id);
  // A submatrix with no entry, or with tied counts such as 3 and 3, gets "\n".
  return found != entries.end() && found->second.mostlyCrlf() ? "\r\n" : "\n";
}

void copyTextSidecar(const std::string& from, const std::string& to) {
  copySidecarFile(textSidecarPath(from), textSidecarPath(to), kWhat);
}

void mergeTextEntries(std::map<int, TextLineEnds>& into, const std::map<int, TextLineEnds>& other,
                      const std::map<int, MergedSubmatrix>& plan) {
  // When two entries are joined, their counts add: 120 and 5 CR LF give 125.
  mergeEntries(into, other, plan, [](TextLineEnds& kept, const TextLineEnds& theirs) {
    kept.crlf += theirs.crlf;
    kept.lf += theirs.lf;
  });
}

}  // namespace zet_tool
