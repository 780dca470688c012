// How a model's texts ended their lines, kept beside the model: learning normalises line ends
// away (a line end is where a learned sequence ends), so `learn` counts them per text submatrix
// into "MODEL.text.json" and `generate` ends its lines as the training texts mostly did.
//
//   {"submatrices": {"2": {"lineEnds": {"crlf": 120, "lf": 3}}}}
//
// A line end is CR LF or a lone LF; a text submatrix whose texts had more CR LF than lone LF
// writes CR LF, every other one LF (this system's line end), as does a model without a sidecar.
// The counts add up over everything learned into the submatrix, also over later learning runs
// and merges, so the verdict is always that of all its training text.
#pragma once

#include <map>
#include <string>

#include "merge_plan.h"

namespace zet_tool {

struct TextLineEnds {
  long long crlf = 0;
  long long lf = 0;  // line feeds without a carriage return before them
  bool mostlyCrlf() const { return crlf > lf; }
};

// The line ends of a text.
TextLineEnds countLineEnds(const std::string& bytes);
// The line ends of a file, read in pieces; none when it cannot be read.
TextLineEnds countLineEndsOfFile(const std::string& path);

std::string textSidecarPath(const std::string& model);

// The entries of the text sidecar of `model`; none when there is none. ToolError when it exists
// but is not a text sidecar (counts must be integers of 0 or more).
std::map<int, TextLineEnds> readTextSidecar(const std::string& model);

// Writes the text sidecar of `model` whole. FileError when it cannot be written.
void writeTextSidecar(const std::string& model, const std::map<int, TextLineEnds>& entries);

// The line end generated text of submatrix `id` takes: "\r\n" or "\n".
std::string generatedLineEnd(const std::map<int, TextLineEnds>& entries, int id);

// Gives model `to` the text sidecar of `from` (submatrices keeping their IDs), or none.
void copyTextSidecar(const std::string& from, const std::string& to);

// Adds the counts of a model merged into another, each under the submatrix the merge put its
// counters in: the merged submatrix learned the texts of both.
void mergeTextEntries(std::map<int, TextLineEnds>& into, const std::map<int, TextLineEnds>& other,
                      const std::map<int, MergedSubmatrix>& plan);

}  // namespace zet_tool
