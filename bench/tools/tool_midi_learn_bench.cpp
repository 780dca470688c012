// `zetmatrix learn --json` on a folder of MIDI files as a musician brings them: the shared corpus's
// MIDI files (small test files and real tunes) and generated pieces (several tracks, with and
// without a time signature, with changes of meter). Files per second and the peak memory of the
// learning process, against the baseline of the library's own MIDI ingestion
// (updateMatrixWithMIDIFile per file, in a forked process that writes the model the same way),
// which refuses every file without one meter.
//
// Both learn into a new model of 1024 submatrices with the 3-value MIDI profile at --max-length 16.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/child_process.h"
#include "common/ratio_reporter.h"
#include "zetmatrix/zetmatrix.h"

namespace {

constexpr int kGeneratedPieces = 300;
constexpr int kPhraseLength = 16;
constexpr int kSubmatrices = 1024;

// Writes the low `bytes` bytes of `value` most significant first, as the MIDI header and chunk
// lengths need; for example bigEndian(480, 2) gives the two bytes 0x01 0xE0.
std::string bigEndian(unsigned value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// Builds a MIDI variable-length quantity, seven bits per byte, with the high bit set on every byte
// but the last. For example, 200 gives 0x48 first, then 200 >> 7 = 1 is put in front as 0x81, so
// the result is 0x81 0x48. Zero gives the single byte 0.
std::string vlq(unsigned v) {
  std::string out(1, static_cast<char>(v & 0x7F));
  while ((v >>= 7) > 0) out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
  return out;
}

std::string trackChunk(const std::string& events) {
  // Ends every track with the end-of-track meta event at delta 0. The chunk length counts that
  // event too.
  const std::string body = events + std::string("\x00\xFF\x2F\x00", 4);
  return "MTrk" + bigEndian(static_cast<unsigned>(body.size()), 4) + body;
}

// A piece of 2 to 4 voices of random walks, in a meter that may change once, or with no time
// signature at all; 480 ticks per quarter note.
std::string generatedPiece(std::mt19937& random) {
  const unsigned meters[][2] = {{4, 2}, {3, 2}, {6, 3}, {2, 2}};
  std::string meta;
  // Values 0 to 3 pick a meter from the table, and 4 leaves the meta track empty, so about one
  // piece in five has no time signature.
  const int choice = static_cast<int>(random() % 5);
  if (choice < 4) {
    // Each pair is written as the numerator and denominator bytes of the time-signature event.
    const auto& m = meters[choice];
    meta += vlq(0) + "\xFF\x58\x04" + std::string(1, static_cast<char>(m[0])) + std::string(1, static_cast<char>(m[1])) +
            "\x18\x08";
    if (random() % 3 == 0)  // a change of meter after 8 bars of four quarters
      meta += vlq(8 * 4 * 480) + "\xFF\x58\x04\x03\x02\x18\x08";
  }
  std::string file = trackChunk(meta);
  const int voices = 2 + static_cast<int>(random() % 3);
  for (int v = 0; v < voices; ++v) {
    // Each voice gets its own channel `v` and a program-change event with a random program from 0
    // to 79.
    std::string events = vlq(0) + std::string(1, static_cast<char>(0xC0 | v)) + std::string(1, static_cast<char>(random() % 80));
    int key = 48 + 7 * v;
    const int notes = 100 + static_cast<int>(random() % 300);
    for (int n = 0; n < notes; ++n) {
      // The pitch moves by -4 to +4 each note and stays between 30 and 96. Voices start a fifth
      // apart at 48, 55, 62 and 69.
      key = std::clamp(key + static_cast<int>(random() % 9) - 4, 30, 96);
      const unsigned length = 120u * (1 + random() % 4);
      events += vlq(0) + std::string(1, static_cast<char>(0x90 | v)) + std::string(1, static_cast<char>(key)) + "\x50";
      // Each note-off comes 120 to 480 ticks after its note-on, and the next note-on follows at
      // delta 0, so the notes of one voice never overlap.
      events += vlq(length) + std::string(1, static_cast<char>(0x80 | v)) + std::string(1, static_cast<char>(key)) + '\0';
    }
    file += trackChunk(events);
  }
  // The header declares format 1, the meta track plus one track per voice, and 480 ticks per
  // quarter note.
  return "MThd" + bigEndian(6, 4) + bigEndian(1, 2) + bigEndian(static_cast<unsigned>(voices + 1), 2) +
         bigEndian(480, 2) + file;
}

struct Corpus {
  std::string generatedFolder;
  std::vector<std::string> folders;
  std::vector<std::string> files;  // sorted within each folder, as the tool learns them
};

const Corpus& corpus() {
  // Built once, on the first call. Both benchmarks and `main` share it.
  static const Corpus c = [] {
    Corpus out;
    // The process ID in the folder name keeps two runs at once from writing the same pieces.
    out.generatedFolder = (std::filesystem::temp_directory_path() / ("zet_midi_bench_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(out.generatedFolder);
    // A fixed seed makes every run generate the same 300 pieces.
    std::mt19937 random(20261213);
    for (int i = 0; i < kGeneratedPieces; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/piece%03d.mid", i);
      std::ofstream(out.generatedFolder + name, std::ios::binary) << generatedPiece(random);
    }
    // The order of the folders is the order of `files`, and it matches the arguments passed to the
    // tool.
    out.folders = {ZET_SHARED_CORPUS_DIR "/midi", ZET_SHARED_CORPUS_DIR "/midi-music", out.generatedFolder};
    for (const std::string& folder : out.folders) {
      std::vector<std::string> found;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".mid") found.push_back(entry.path().string());
      std::sort(found.begin(), found.end());
      out.files.insert(out.files.end(), found.begin(), found.end());
    }
    return out;
  }();
  return c;
}

std::string scratchModel(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()) + ".zmx")).string();
}

// Times the iteration by the child's wall time alone, so building the arguments or the corpus is
// not counted.
void report(benchmark::State& state, const zet_bench::ChildCost& cost, double* peak) {
  state.SetIterationTime(cost.wallSeconds);
  *peak = std::max(*peak, cost.peakMegabytes);
}

void finish(benchmark::State& state, double peak) {
  // As a rate, the file count times the iterations is divided by the measured time.
  state.counters["files_per_s"] = benchmark::Counter(static_cast<double>(corpus().files.size()) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = peak;
}

void BM_ToolLearnJson(benchmark::State& state) {
  const std::string model = scratchModel("zet_midi_bench_tool");
  double peak = 0;
  for (auto _ : state) {
    // Removing the old model makes every run learn into a new model.
    std::remove(model.c_str());
    std::vector<std::string> args = {ZET_TOOL_PATH, "learn"};
    args.insert(args.end(), corpus().folders.begin(), corpus().folders.end());
    args.insert(args.end(), {"-o", model, "--max-length", std::to_string(kPhraseLength), "--json", "-q"});
    const zet_bench::ChildCost cost = zet_bench::runProgram(args);
    // A failing run marks the benchmark as skipped, so `main` gets no positive median for it and
    // prints no comparison.
    if (cost.exitCode != 0) {
      state.SkipWithError("zetmatrix learn failed");
      break;
    }
    report(state, cost, &peak);
  }
  std::remove(model.c_str());
  finish(state, peak);
}

// Runs in the forked child. Its return value is the child's exit code: 0 only when the save
// returns 1.
int libraryLearn(const std::string& model) {
  zetSetGlobalDebugOutputDevice(0);
  zetSetGlobalDebugLevel(-1);
  ZetMatrixMedium* m = createAndInitMatrixMedium();
  if (m == nullptr) return 1;
  m->setMaxNumberOfMatrices(kSubmatrices);
  m->setCurrentMatrixID(0);
  m->setGlobalDefaultMatrixPropertiesForMIDIElementsTriple_NDMT();
  m->setGlobalMaxPhraseLengthForUpdateWithSequence(kPhraseLength);
  // The result of each update is not checked. A file the library refuses just adds nothing, and
  // the run goes on to the next.
  for (const std::string& f : corpus().files) {
    int notes = 0;
    m->updateMatrixWithMIDIFile(const_cast<char*>(f.c_str()), &notes);
  }
  const int saved = s_saveMatrixToDisk_Medium(m, const_cast<char*>(model.c_str()));
  return saved == 1 ? 0 : 1;
}

void BM_LibraryMidiIngestion(benchmark::State& state) {
  const std::string model = scratchModel("zet_midi_bench_library");
  // Called before the fork so that the child inherits the finished file list and its time does not
  // include writing the pieces.
  corpus();  // generated before the fork, not in it
  double peak = 0;
  for (auto _ : state) {
    std::remove(model.c_str());
    const zet_bench::ChildCost cost = zet_bench::runForked([&] { return libraryLearn(model); });
    if (cost.exitCode != 0) {
      state.SkipWithError("the library's learning failed");
      break;
    }
    report(state, cost, &peak);
  }
  std::remove(model.c_str());
  finish(state, peak);
}

constexpr int kRepetitions = 5;
// Each repetition is one timed run of the whole corpus. Only the aggregates over the five
// repetitions are reported.
BENCHMARK(BM_LibraryMidiIngestion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_ToolLearnJson)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  zet_bench::initializeInterleaved(argc, argv);
  zet_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // This must match the names Google Benchmark gives these registrations, or `median` finds
  // nothing.
  const std::string suffix = "/iterations:1/repeats:" + std::to_string(kRepetitions) + "/manual_time";
  const double tool = reporter.median("BM_ToolLearnJson" + suffix), library = reporter.median("BM_LibraryMidiIngestion" + suffix);
  std::printf("corpus: %zu MIDI files (%d generated)\n", corpus().files.size(), kGeneratedPieces);
  // The medians are in milliseconds. For example, with 500 files, tool 2000 ms and library 3000
  // ms, this prints 250 and 167 files per second and a ratio of 1.50; above 1 means the tool is
  // faster.
  if (tool > 0 && library > 0)
    std::printf("files per second, medians: zetmatrix learn --json %.0f, library ingestion %.0f; ratio %.2f; peak memory "
                "%.0f MB vs %.0f MB\n",
                static_cast<double>(corpus().files.size()) / (tool / 1000.0),
                static_cast<double>(corpus().files.size()) / (library / 1000.0), library / tool,
                reporter.counter("BM_ToolLearnJson" + suffix, "peak_MB"),
                reporter.counter("BM_LibraryMidiIngestion" + suffix, "peak_MB"));
  // Removes the generated pieces. The scratch models were already removed by each benchmark.
  std::filesystem::remove_all(corpus().generatedFolder);
  benchmark::Shutdown();
  return 0;
}
