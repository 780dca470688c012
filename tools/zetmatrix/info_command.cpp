// `zetmatrix info`: a model's level, main settings and its submatrices.
#include <cstdio>
#include <ostream>

#include <nlohmann/json.hpp>
#include <zetmatrix/zetmatrix.h>

#include "commands.h"
#include "model_file.h"
#include "model_report.h"

namespace zet_tool {
namespace {

// The distinct words of a text submatrix: the symbols its phrases carry.
int fullWordCount(const nlohmann::json& rows, int textId) {
  // Scans the report rows for the one whose id is the text submatrix and returns its "symbols"
  // field; when no row matches, or the matching row has no "symbols", the count falls through to
  // 0.
  for (const auto& row : rows)
    if (row["id"].get<int>() == textId && row.contains("symbols")) return row["symbols"].get<int>();
  return 0;
}

}  // namespace

// The report is built once and serves both outputs: with --json it is printed whole, indented by
// two spaces, and nothing else is written; otherwise its rows feed the fixed-width table below.
void runInfo(const InfoOptions& options, std::ostream& out) {
  Model model = Model::load(options.model);
  ZetMatrixMedium* m = model.matrix();
  const nlohmann::json report = modelReport(model, options.model);
  const nlohmann::json& rows = report["submatrices"];
  if (options.json) {
    out << report.dump(2) << "\n";
    return;
  }
  // snprintf writes at most sizeof line bytes, so a longer line (a long model path, say) is cut to
  // 255 characters rather than written past the buffer.
  char line[256];
  // Reserved bytes over 1048576 give mebibytes: 3145728 bytes print as 3.0 MB.
  std::snprintf(line, sizeof line, "%s: %s level, %d submatrices at most, block of %d positions, %.1f MB\n",
                options.model.c_str(), levelName(model.level()), m->getMaxNumberOfMatrices(), m->getMatrixBlockSize(),
                static_cast<double>(m->getReservedMemory()) / 1048576.0);
  out << line;
  // The header widths match the row format below, so each title sits over its column.
  std::snprintf(line, sizeof line, "%3s  %-10s %-6s %7s %6s %8s %6s %10s %10s %12s\n", "ID", "kind", "meter",
                "texture", "sound", "language", "phrase", "phrases", "elements", "total writes");
  out << line;
  for (const auto& row : rows) {
    std::snprintf(line, sizeof line, "%3d  %-10s %-6s %7d %6d %8d %6d %10d %10d %12d\n", row["id"].get<int>(),
                  row["kind"].get<std::string>().c_str(), row["meter"].get<std::string>().c_str(),
                  row["texture"].get<int>(), row["soundFamily"].get<int>(), row["language"].get<int>(),
                  row["maxPhraseLength"].get<int>(), row["phrases"].get<int>(), row["elements"].get<int>(),
                  row["totalWrites"].get<int>());
    out << line;
  }
  // An empty model still gets the header line, then this note in place of rows.
  if (rows.empty()) out << "(no submatrix holds anything)\n";
  // Each word level names its own submatrix ("words") and its text submatrix ("text"); the
  // distinct-word count is read from the text submatrix's row.
  if (report.contains("wordLevels")) {
    for (const auto& level : report["wordLevels"]) {
      const int words = level["words"].get<int>();
      std::snprintf(line, sizeof line, "submatrix %d holds the words of text submatrix %d: %d distinct words\n", words,
                    level["text"].get<int>(), fullWordCount(rows, level["text"].get<int>()));
      out << line;
    }
    // "learnsWords" is read only when word levels exist.
    if (report["learnsWords"].get<bool>()) out << "text learned into this model goes on to the word level\n";
  }
}

}  // namespace zet_tool
