// `zetmatrix generate`: a MIDI piece or a text from one submatrix of a model. Every file it writes
// appears whole or not at all, through a temporary beside it that a killed run leaves at most for
// the next write of that file to remove.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>
#include <cstdlib>
#include <iostream>
#include <ostream>

#include <zetmatrix/zetmatrix.h>

#include "commands.h"
#include "generation.h"
#include "midi_voicing.h"
#include "model_file.h"
#include "music_sidecar.h"
#include "piano_roll.h"
#include "submatrices.h"
#include "text_sidecar.h"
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
  if (options.sentences < 0) throw UsageError("--sentences: the count must be at least 1");
  if (options.sentences == 0 && options.count <= 0) throw UsageError("-n: the count must be at least 1 (or give --sentences)");
  if ((options.submatrix >= 0) + !options.meter.empty() + (options.language >= 0) > 1)
    throw UsageError("--submatrix, --meter and --language exclude each other");
  std::vector<NamedFile> outputs;
  if (options.output != "-") outputs.push_back({"-o", options.output});
  if (!options.svg.empty()) outputs.push_back({"--svg", options.svg});
  if (!options.png.empty()) outputs.push_back({"--png", options.png});
  requireDistinctOutputs({{"MODEL", options.model}}, outputs);
  Model model = Model::load(options.model);
  ZetMatrixMedium* m = model.matrix();
  const int id = chooseSubmatrix(m, options.model,
                                 {options.submatrix, options.meter, options.language, options.words, options.texture});
  const ZetMatrixMediumInfo* info = m->getMatrixMediumInfo(id);
  const int wordsOver = textSubmatrixBelow(m, id);  // a word level writes text too

  if (generatesText(m, id)) {
    if (!options.svg.empty() || !options.png.empty())
      throw UsageError(std::string(options.svg.empty() ? "--png" : "--svg") +
                       ": a piano roll needs a MIDI submatrix, submatrix " + std::to_string(id) + " holds text");
    // Lines end as the texts of the text submatrix (below a word level) mostly ended them.
    const TextRequest request{options.sentences > 0 ? 0 : options.count, options.sentences, options.seed,
                              primeItems(options.prime, true),
                              generatedLineEnd(readTextSidecar(options.model), wordsOver >= 0 ? wordsOver : id)};
    if (options.output == "-") {
      // Standard output takes the text as it is composed: a pipe reader starts at once.
      composeText(m, id, request, [](const std::string& piece) { std::cout << piece; });
      std::cout.flush();
      return;
    }
    const long long bytes = generateTextFile(m, id, request, options.output);
    out << "wrote " << bytes << " bytes of text from submatrix " << id;
    if (options.sentences > 0) out << " (" << options.sentences << " sentences)";
    if (wordsOver >= 0) out << " (words drawn from the word level of submatrix " << wordsOver << ")";
    out << " to " << options.output << "\n";
    return;
  }
  if (!isMidiSubmatrix(info))
    throw ToolError(options.model + ": submatrix " + std::to_string(id) + " holds " + submatrixKind(info) +
                    ", which the tool does not write");
  if (options.sentences > 0) throw UsageError("--sentences: submatrix " + std::to_string(id) + " holds music, not text");
  if (options.output == "-") throw UsageError("-o -: MIDI cannot go to standard output; name a file");
  // Without a prime the piece starts from the note the training pieces most often opened with.
  const std::map<int, SubmatrixMusic> music = readMusicSidecar(options.model);
  std::vector<int> prime = primeItems(options.prime, false);
  if (prime.empty()) prime = learnedOpening(music, id, info->getCoordinateDimension());
  const GeneratedMidi written = generateMidiFile(m, id, options.count, options.seed, options.output,
                                                prime, styleWithRequest(learnedStyle(music, id), options.tempo, options.key));
  out << "wrote " << written.notes << " notes (" << options.count << " items drawn) from submatrix " << id << " ("
      << info->getMidiTimeSignatureNom() << '/' << info->getMidiTimeSignatureDenom() << ") to " << options.output
      << "\n";
  if (written.reachedLatestTime)
    out << "  the piece reached the latest time a MIDI file holds (2^30 quanta); the items drawn after it were left "
           "out\n";
  if (!options.svg.empty() || !options.png.empty()) {
    const std::string meter =
        std::to_string(info->getMidiTimeSignatureNom()) + "/" + std::to_string(info->getMidiTimeSignatureDenom());
    const int notes = writePianoRoll(options.output, {options.svg, options.png}, {options.model, id, meter, options.seed});
    out << "drew " << notes << " notes into " << options.svg << (options.svg.empty() || options.png.empty() ? "" : " and ")
        << options.png << "\n";
  }
}

}  // namespace zet_tool
