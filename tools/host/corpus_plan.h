// The planning pass of a learning run split over several processes: what each training file holds
// and where one process would learn it, found by reading every file once and learning nothing.
//
// A file's keys name the submatrices it is learned into, in the order it first needs them; keys
// are equal exactly when one process learns into the same submatrix (music: matrix type, meter,
// texture, style and sound family; text: the language). So the order in which keys first appear
// over the sorted file list is the order in which one process makes its submatrices, whichever
// process reads which file.
#pragma once

#include <string>
#include <vector>

#include "corpus_files.h"
#include "model_file.h"

namespace zet_tool {

struct FilePlan {
  std::string path;
  FileKind kind = FileKind::kUnknown;
  std::string refusal;            // why the file will be refused as a whole; empty when it can be learned
  long long items = 0;            // notes (music) or bytes (text) that learning will take
  std::vector<std::string> keys;  // the submatrices it is learned into, in order of first need
  int language = 0;               // text: the language it is learned as
  // Text: the byte offsets where it may be cut into pieces that, learned apart, add up to the
  // counters of the whole (ascending, each strictly inside the text).
  std::vector<long long> cuts;
  // Text: how often each byte value occurs (256 counts). A phrase begins at every byte, so these
  // weigh the shares of a text split among processes by the first value of its phrases.
  std::vector<long long> byteCounts;
};

// Plans one file as `matrix` (set up for learning, see configureLearning) would learn it.
FilePlan planFile(ZetMatrixMedium* matrix, const CorpusFile& file);

// The offsets at which a text may be cut into pieces that, learned apart, hold exactly the
// sentences of the whole: just after a sentence's closing ".", "!" or ";" that follows two letters
// and is followed by a blank and, after the blanks, a character that opens a sentence. Sentence-wise
// learning ends a sentence there, in the whole and at the end of the first piece alike (where it
// ends with the text), and starts the next at the first character that is not blank. Where the
// sentence rules look further (numbers, initials and abbreviations before a full stop) no cut is
// offered, so the cuts are a safe part of the sentence ends.
std::vector<long long> textCuts(const std::string& bytes);

}  // namespace zet_tool
