// `zetmatrix demo`: learns the bundled tunes and text, and writes a generated piece, its piano
// roll and a paragraph of generated text. Seeded, so every run writes the same files.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>

#include "commands.h"
#include "corpus_files.h"
#include "corpus_learning.h"
#include "demo_piece.h"
#include "generation.h"
#include "model_file.h"
#include "music_sidecar.h"
#include "piano_roll.h"
#include "submatrices.h"
#include "temporary_file.h"
#include "text_corpus.h"
#include "tool_error.h"

namespace zet_tool {
namespace {

// The number of notes asked of the generated piece; the summary reports the count that
// writePianoRoll returns.
constexpr int kDemoNotes = 160;
constexpr int kDemoTextBytes = 700;
// The same value as the default seed of `generate`.
constexpr long long kDemoSeed = 31459;
// The phrase length used for the bundled text only; the tunes learn with a maximum length of 0.
constexpr int kDemoTextPhraseLength = 12;
constexpr int kEnglish = 2;  // the library's language guess calls English 2 and German 1

std::string demoData() {
  std::error_code error;
  // ZET_DEMO_DATA_DIR is fixed at build time; if it is not a directory, the demo stops before any
  // output folder is created.
  if (std::filesystem::is_directory(ZET_DEMO_DATA_DIR, error)) return ZET_DEMO_DATA_DIR;
  throw ToolError(std::string(ZET_DEMO_DATA_DIR) + ": the bundled demo data is missing");
}

}  // namespace

void runDemo(const DemoOptions& options, std::ostream& out) {
  const auto started = std::chrono::steady_clock::now();
  const std::string data = demoData();
  std::error_code error;
  const std::filesystem::path folder(options.out);
  // An existing folder is reused and its files are overwritten; otherwise its parent must exist
  // and exactly one level is created.
  if (!std::filesystem::is_directory(folder, error)) {
    requireParentFolder(folder.string(), "demo folder");
    // The folder counts as created only when create_directory returns true and no error is set.
    if (!std::filesystem::create_directory(folder, error) || error)
      throw ToolError(options.out + ": cannot create the demo folder");
  }

  Model model = createLearningModel(Level::kMedium);
  int tunes = 0;
  long long notes = 0;
  // The learner keeps its music tally so the piece can be written in the tunes' style below.
  CorpusLearner learner(model, 0);
  for (const CorpusFile& f : collectCorpusFiles({data + "/tunes"}, FileKind::kMidi)) {
    const LearnOutcome outcome = learner.learn(f);
    // Every status except kRefused counts as a learned tune.
    if (outcome.status != LearnStatus::kRefused) {
      ++tunes;
      notes += outcome.items;
    }
  }
  ZetMatrixMedium* m = model.matrix();
  // Set before the text is learned, so that it goes to the English text submatrix looked up below.
  setLearningLanguage(m, kEnglish);
  long long textBytes = 0;
  for (const CorpusFile& f : collectCorpusFiles({data + "/text"}, FileKind::kText)) {
    const long long learned = learnTextFile(m, f.path, kDemoTextPhraseLength);
    // Results of zero or less (refusals and error codes) are left out of the byte total.
    if (learned > 0) textBytes += learned;
  }
  silenceLibrary();
  // Either kind of data missing stops the demo, because both outputs need it.
  if (tunes == 0 || textBytes == 0) throw ToolError(data + ": the bundled demo data could not be learned");

  // The MIDI submatrix that learned the most, and the English text.
  const int tuneSubmatrix = busiestMidiSubmatrix(m), textSubmatrix = textSubmatrixForLanguage(m, kEnglish);
  const std::string midiPath = (folder / "piece.mid").string();
  const std::string svgPath = (folder / "piece.svg").string();
  const std::string textPath = (folder / "text.txt").string();
  // As `generate` writes it: in the tunes' tempo, key and program, opening as they opened.
  std::map<int, SubmatrixMusic> music;
  // Each submatrix keeps its most frequent tally, as learn does for models it saves.
  for (const auto& [id, tally] : learner.music().musicOfSubmatrices()) music[id] = mostFrequent(tally);
  generateMidiFile(m, tuneSubmatrix, kDemoNotes, kDemoSeed, midiPath,
                   learnedOpening(music, tuneSubmatrix, m->getMatrixMediumInfo(tuneSubmatrix)->getCoordinateDimension()),
                   learnedStyle(music, tuneSubmatrix));
  const int drawn = writePianoRoll(midiPath, {svgPath, ""}, {"demo tunes", tuneSubmatrix, "", kDemoSeed});
  // Whole or not at all, as every output of the tool.
  const std::string text = generateTextBytes(m, textSubmatrix, kDemoTextBytes, kDemoSeed);
  writeWholeFile(textPath, text, "text");

  const SubmatrixMeter meter = submatrixMeter(m, tuneSubmatrix);
  // The time covers the whole run, learning included.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char line[512];
  // The buffer bounds each line at 511 characters; a very long data path is cut off.
  std::snprintf(line, sizeof line, "learned %d tunes (%lld notes) and %lld bytes of English text from %s\n", tunes, notes,
                textBytes, data.c_str());
  out << line;
  std::snprintf(line, sizeof line, "composed %d notes in %d/%d from submatrix %d:  %s\n", drawn,
                meter.numerator, meter.denominator, tuneSubmatrix, midiPath.c_str());
  out << line;
  out << "drew its piano roll:                             " << svgPath << "\n";
  out << "wrote " << text.size() << " bytes of text in the style of the book:     " << textPath << "\n";
  std::snprintf(line, sizeof line, "done in %.1f seconds (seed %lld: the same files every run)\n", seconds, kDemoSeed);
  out << line;
}

}  // namespace zet_tool
