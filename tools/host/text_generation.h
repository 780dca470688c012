// Composing text from a text submatrix or from the word level above one, as the tool and the
// Python package write it.
//
// The generator draws one item (a byte, or a word) after another from the submatrix, as the
// library's text output does, with three differences a reader sees:
//  - a line end (where a learned sequence ended) is LF, or CR LF when the request says so (the
//    training texts mostly had it: text_sidecar.h);
//  - every sequence starts as a training sequence (a sentence) started: its opening word is drawn
//    from the openings the model learned, so that no text starts in the middle of a word;
//  - a request counts bytes (or words, from a word level) written, or whole sentences.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <zetmatrix/zetmatrix.h>

namespace zet_tool {

struct TextRequest {
  // Bytes to write (text), or words to draw (a word level); 0 when `sentences` says how much.
  long long count = 0;
  // Sentences to write: the text ends after the sentence end that completes them.
  int sentences = 0;
  long long seed = 0;
  // Items to go on from (bytes of text); not written.
  std::vector<int> prime;
  // "\n" or "\r\n". A count of bytes holds also where it ends between the two bytes of a CR LF:
  // that line end is then cut to a blank, so that no text ends in a lone CR.
  std::string lineEnd = "\n";
};

// Receives the composed text piece by piece, in order.
using TextSink = std::function<void(const std::string&)>;

// Composes the text and hands it to sink as it grows. ToolError when the submatrix holds no text
// or cannot generate (what was handed on is then a beginning); UsageError when neither or both of
// count and sentences are given.
void composeText(ZetMatrixMedium* matrix, int id, const TextRequest& request, const TextSink& sink);
// The whole text in memory.
std::string composeText(ZetMatrixMedium* matrix, int id, const TextRequest& request);

}  // namespace zet_tool
