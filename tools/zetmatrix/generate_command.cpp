// `zetmatrix generate`: a MIDI piece or a text from one submatrix of a model. Every file it writes
// appears whole or not at all, through a temporary beside it that a killed run leaves at most for
// the next write of that file to remove.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <ostream>

#include <zetmatrix/zetmatrix.h>

#include "commands.h"
#include "generation.h"
#include "model_file.h"
#include "piano_roll.h"
#include "submatrices.h"
#include "output_paths.h"
#include "tool_error.h"
#include "word_level.h"

namespace zet_tool {
namespace {

// --prime as items: the bytes of a text, or comma-separated integers.
std::vector<int> primeItems(const std::string& prime, bool text) {
  std::vector<int> items;
  if (text) {
    for (unsigned char byte : prime) items.push_back(byte);
    return items;
  }
  size_t at = 0;
  while (at <= prime.size() && !prime.empty()) {
    const size_t comma = std::min(prime.find(',', at), prime.size());
    const std::string field = prime.substr(at, comma - at);
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(field.c_str(), &end, 10);
    if (field.empty() || end == nullptr || *end != '\0' || errno != 0 || value < INT_MIN || value > INT_MAX)
      throw UsageError("--prime: '" + field + "' is not an integer (MIDI items are comma-separated integers)");
    items.push_back(static_cast<int>(value));
    at = comma + 1;
  }
  return items;
}

}  // namespace

void runGenerate(const GenerateOptions& options, std::ostream& out) {
  if (options.count <= 0) throw UsageError("-n: the count must be at least 1");
  if ((options.submatrix >= 0) + !options.meter.empty() + (options.language >= 0) > 1)
    throw UsageError("--submatrix, --meter and --language exclude each other");
  std::vector<NamedFile> outputs;
  if (options.output != "-") outputs.push_back({"-o", options.output});
  if (!options.svg.empty()) outputs.push_back({"--svg", options.svg});
  requireDistinctOutputs({{"MODEL", options.model}}, outputs);
  Model model = Model::load(options.model);
  ZetMatrixMedium* m = model.matrix();
  const int id = chooseSubmatrix(m, options.model, {options.submatrix, options.meter, options.language, options.words});
  const ZetMatrixMediumInfo* info = m->getMatrixMediumInfo(id);
  const int wordsOver = textSubmatrixBelow(m, id);  // a word level writes text too

  if (generatesText(m, id)) {
    if (!options.svg.empty()) throw UsageError("--svg: a piano roll needs a MIDI submatrix, submatrix " + std::to_string(id) + " holds text");
    const std::vector<int> prime = primeItems(options.prime, true);
    if (options.output == "-") {
      const std::string text = generateTextBytes(m, id, options.count, options.seed, prime);
      std::cout << text;
      std::cout.flush();
      return;
    }
    const long long bytes = generateTextFile(m, id, options.count, options.seed, options.output, prime);
    out << "wrote " << bytes << " bytes of text from submatrix " << id;
    if (wordsOver >= 0) out << " (" << options.count << " words drawn from the word level of submatrix " << wordsOver << ")";
    out << " to " << options.output << "\n";
    return;
  }
  if (!isMidiSubmatrix(info))
    throw ToolError(options.model + ": submatrix " + std::to_string(id) + " holds " + submatrixKind(info) +
                    ", which the tool does not write");
  if (options.output == "-") throw UsageError("-o -: MIDI cannot go to standard output; name a file");
  const GeneratedMidi written =
      generateMidiFile(m, id, options.count, options.seed, options.output, primeItems(options.prime, false));
  out << "wrote " << written.notes << " notes (" << options.count << " items drawn) from submatrix " << id << " ("
      << info->getMidiTimeSignatureNom() << '/' << info->getMidiTimeSignatureDenom() << ") to " << options.output
      << "\n";
  if (written.reachedLatestTime)
    out << "  the piece reached the latest time a MIDI file holds (2^30 quanta); the items drawn after it were left "
           "out\n";
  if (!options.svg.empty()) {
    const int notes = writePianoRoll(options.output, options.svg);
    out << "drew " << notes << " notes into " << options.svg << "\n";
  }
}

}  // namespace zet_tool
