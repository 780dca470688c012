// `zetmatrix generate`: a MIDI piece or a text from one submatrix of a model.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <ostream>

#include <zetmatrix/zetmatrix.h>

#include "commands.h"
#include "model_file.h"
#include "piano_roll.h"
#include "submatrices.h"
#include "text_corpus.h"
#include "tool_error.h"

namespace zet_tool {
namespace {

int chooseSubmatrix(ZetMatrixMedium* m, const GenerateOptions& options) {
  const std::vector<int> ids = occupiedSubmatrices(m);
  if (ids.empty()) throw ToolError(options.model + ": the model is empty");
  if (options.submatrix >= 0) {
    for (int id : ids)
      if (id == options.submatrix) return id;
    throw ToolError(options.model + ": submatrix " + std::to_string(options.submatrix) + " is empty or does not exist");
  }
  if (!options.meter.empty()) {
    int numerator = 0, denominator = 0;
    char rest = 0;
    if (std::sscanf(options.meter.c_str(), "%d/%d%c", &numerator, &denominator, &rest) != 2 || numerator <= 0 ||
        denominator <= 0)
      throw UsageError("--meter: expected a time signature like 3/4, not '" + options.meter + "'");
    for (int id : ids) {
      const ZetMatrixMediumInfo* info = m->getMatrixMediumInfo(id);
      if (isMidiSubmatrix(info) && info->getMidiTimeSignatureNom() == numerator &&
          info->getMidiTimeSignatureDenom() == denominator)
        return id;
    }
    throw ToolError(options.model + ": no MIDI submatrix in " + options.meter);
  }
  if (options.language >= 0) {
    const int id = textSubmatrixForLanguage(m, options.language);
    if (id < 0) throw ToolError(options.model + ": no text submatrix of language " + std::to_string(options.language));
    return id;
  }
  return ids.front();
}

}  // namespace

void runGenerate(const GenerateOptions& options, std::ostream& out) {
  if (options.count <= 0) throw UsageError("-n: the count must be at least 1");
  const int selectors = (options.submatrix >= 0) + !options.meter.empty() + (options.language >= 0);
  if (selectors > 1) throw UsageError("--submatrix, --meter and --language exclude each other");
  Model model = Model::load(options.model);
  ZetMatrixMedium* m = model.matrix();
  const int id = chooseSubmatrix(m, options);
  const ZetMatrixMediumInfo* info = m->getMatrixMediumInfo(id);

  if (isTextSubmatrix(info)) {
    if (!options.svg.empty()) throw UsageError("--svg: a piano roll needs a MIDI submatrix, submatrix " + std::to_string(id) + " holds text");
    const std::string text = generateText(m, id, options.count, options.seed);
    if (options.output == "-") {
      std::cout << text;
      std::cout.flush();
      return;
    }
    requireParentFolder(options.output, "text");
    const std::string temporary = options.output + ".part";
    {
      std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
      file << text;
      file.flush();
      if (!file) {
        std::remove(temporary.c_str());
        throw ToolError(options.output + ": the text could not be written");
      }
    }
    if (std::rename(temporary.c_str(), options.output.c_str()) != 0) {
      std::remove(temporary.c_str());
      throw ToolError(options.output + ": the text could not be written");
    }
    out << "wrote " << text.size() << " bytes of text from submatrix " << id << " to " << options.output << "\n";
    return;
  }
  if (!isMidiSubmatrix(info))
    throw ToolError(options.model + ": submatrix " + std::to_string(id) + " holds " + submatrixKind(info) +
                    ", which the tool does not write");
  if (options.output == "-") throw UsageError("-o -: MIDI cannot go to standard output; name a file");
  requireParentFolder(options.output, "MIDI file");
  m->setCurrentMatrixID(id);
  m->setSuccessorRandomValue(options.seed);
  std::vector<char> path(options.output.begin(), options.output.end());
  path.push_back('\0');
  const int result = m->readMidiObjexsAndWriteToMidiFile(options.count, path.data());
  silenceLibrary();
  if (result != 1)
    throw ToolError(options.output + (result == -5 ? ": the MIDI file could not be written"
                                                   : ": submatrix " + std::to_string(id) + " cannot compose (code " +
                                                         std::to_string(result) + ")"));
  out << "wrote " << options.count << " generated items from submatrix " << id << " (" << info->getMidiTimeSignatureNom() << '/'
      << info->getMidiTimeSignatureDenom() << ") to " << options.output << "\n";
  if (!options.svg.empty()) {
    const int notes = writePianoRoll(options.output, options.svg);
    out << "drew " << notes << " notes into " << options.svg << "\n";
  }
}

}  // namespace zet_tool
