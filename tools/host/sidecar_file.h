// The files kept beside a model for what the model file has no place for: "MODEL.music.json"
// (how its music was played) and "MODEL.text.json" (how its texts ended their lines). Both have
// one form, an entry per submatrix ID:
//
//   {"submatrices": {"3": {...}, "7": {...}}}
//
// This file reads and writes that frame; music_sidecar.h and text_sidecar.h say what an entry holds.
// A model without a sidecar has no entries. Sidecars are small (an entry per occupied submatrix)
// and read whole.
#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace zet_tool {

// The entries of the sidecar at path by submatrix ID; none when there is no file. ToolError when
// the file exists but is not a sidecar ("what" names it: "music sidecar").
std::map<int, nlohmann::json> readSidecarEntries(const std::string& path, const std::string& what);

// Writes the entries whole (through a temporary beside the file). FileError when it cannot be written.
void writeSidecarEntries(const std::string& path, const std::map<int, nlohmann::json>& entries,
                         const std::string& what);

// Gives `to` a copy of the file at `from`, or removes `to` when there is no `from` (a sidecar left
// by an earlier model of that name does not describe the new one). FileError when it cannot be written.
void copySidecarFile(const std::string& from, const std::string& to, const std::string& what);

}  // namespace zet_tool
