// What the command-line tool adds to learning: `zetmatrix learn` on the shared corpus (the tunes,
// the kern files and the two texts) as a separate process, against the library calls doing the
// same learning in this process.
//
// BM_ToolLearn starts the real binary, waits for it and times it from the spawn to its exit
// (reading the files, learning, writing the model, the process's start and end).
// BM_LibraryLearn, the baseline, learns the same files in the same order with the same settings
// as the tool does (a new medium model of 1024 submatrices with the 3-value MIDI profile, every
// text file with the text profile) and writes the model the same way. Both learn with the maximal
// phrase length 8 (`--max-length 8`): with the default 64 the two texts alone make a model of
// some 76 million elements and 3.8 GB, minutes per run on this machine.
// Goal: the tool at most 5% above the baseline, comparing medians. Both report the CPU seconds
// of the learning (the child's for the tool): on a shared machine the wall time carries the
// other processes' load, the CPU time only this work's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/child_process.h"
#include "common/ratio_reporter.h"
#include "zetmatrix/zetmatrix.h"

namespace {

enum class Kind { kMidi, kKern, kText };
struct CorpusFile {
  std::string path;
  Kind kind;
};

// The folders the tool is given, in this order.
const std::vector<std::string>& corpusFolders() {
  static const std::vector<std::string> folders = {ZET_SHARED_CORPUS_DIR "/midi-music", ZET_SHARED_CORPUS_DIR "/kern",
                                                   ZET_SHARED_CORPUS_DIR "/text"};
  return folders;
}

// The files the tool learns from the folders: each folder searched recursively, its files sorted
// by path, the kind by suffix (so the licence note beside the kern files is learned as text, as
// the tool does).
const std::vector<CorpusFile>& corpusFiles() {
  static const std::vector<CorpusFile> files = [] {
    std::vector<CorpusFile> all;
    for (const std::string& folder : corpusFolders()) {
      std::vector<CorpusFile> found;
      std::error_code error;
      for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
           !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        std::string suffix = it->path().extension().string();
        std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
        if (suffix == ".mid" || suffix == ".midi") found.push_back({it->path().string(), Kind::kMidi});
        if (suffix == ".krn") found.push_back({it->path().string(), Kind::kKern});
        if (suffix == ".txt") found.push_back({it->path().string(), Kind::kText});
      }
      std::sort(found.begin(), found.end(), [](const CorpusFile& a, const CorpusFile& b) { return a.path < b.path; });
      all.insert(all.end(), found.begin(), found.end());
    }
    return all;
  }();
  return files;
}

constexpr int kSubmatrices = 1024;  // a new model's submatrices, as the tool makes it
constexpr int kPhraseLength = 8;

std::string scratchModel(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()) + ".zmx"))
      .string();
}

double cpuSeconds(const rusage& r) {
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// ---- the tool ----

// Runs `zetmatrix learn FOLDERS... -o MODEL --max-length 8 -q` with its output discarded; returns its exit
// code (-1 when it could not be started) and adds its CPU time to *cpu.
int runToolLearn(const std::string& model, double* cpu) {
  std::vector<std::string> args = {ZET_TOOL_PATH, "learn"};
  args.insert(args.end(), corpusFolders().begin(), corpusFolders().end());
  args.insert(args.end(), {"-o", model, "--max-length", std::to_string(kPhraseLength), "-q"});
  const zet_bench::ChildCost cost = zet_bench::runProgram(args);
  *cpu += cost.cpuSeconds;
  return cost.exitCode;
}

void BM_ToolLearn(benchmark::State& state) {
  const std::string model = scratchModel("zet_tools_bench_tool");
  double cpu = 0;
  for (auto _ : state) {
    std::remove(model.c_str());  // a new model each time, not a learn into the last one
    const auto start = std::chrono::steady_clock::now();
    const int exitCode = runToolLearn(model, &cpu);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (exitCode != 0) {
      state.SkipWithError(("zetmatrix learn exited with " + std::to_string(exitCode)).c_str());
      break;
    }
  }
  std::remove(model.c_str());
  state.counters["cpu_s"] = benchmark::Counter(cpu / static_cast<double>(std::max<int64_t>(1, state.iterations())));
}

// ---- the library calls ----


// A text file with the text profile, the model's other global parameters kept around it (as a
// host that learns music and text into one model does).
void learnText(ZetMatrixMedium* m, const std::string& path) {
  const int matrixType = m->getGlobalMatrixType();
  const int coordinates = m->getGlobalCoordinateDimension();
  const int preprocessing = m->getGlobalPreProcessingType();
  const int phraseLength = m->getGlobalMaxPhraseLengthForUpdateWithSequence();
  const int usePhrases = m->getGlobalUsePhrasesForUpdateMatrixWithLongANSIText();
  const int language = m->getGlobalLanguage();
  m->setGlobalDefaultMatrixPropertiesForANSIText();
  m->setGlobalLanguage(language);
  m->setGlobalMaxPhraseLengthForUpdateWithSequence(kPhraseLength);
  int bytes = 0;
  m->updateMatrixWithANSIFile(const_cast<char*>(path.c_str()), &bytes, 0);
  m->setGlobalMatrixType(matrixType);
  m->setGlobalCoordinateDimension(coordinates);
  m->setGlobalPreProcessingType(preprocessing);
  m->setGlobalMaxPhraseLengthForUpdateWithSequence(phraseLength);
  m->setGlobalUsePhrasesForUpdateMatrixWithLongANSIText(usePhrases);
}

// Learns every corpus file into a new model and writes it; returns 1 when the model was written.
int libraryLearn(const std::string& model) {
  ZetMatrixMedium* m = createAndInitMatrixMedium();
  if (m == nullptr) return 0;
  if (kSubmatrices > m->getMaxNumberOfMatrices()) m->setMaxNumberOfMatrices(kSubmatrices);
  m->setCurrentMatrixID(0);
  m->setGlobalDefaultMatrixPropertiesForMIDIElementsTriple_NDMT();
  m->setGlobalMaxPhraseLengthForUpdateWithSequence(kPhraseLength);
  for (const CorpusFile& f : corpusFiles()) {
    int notes = 0;
    switch (f.kind) {
      case Kind::kMidi: m->updateMatrixWithMIDIFile(const_cast<char*>(f.path.c_str()), &notes); break;
      case Kind::kKern: m->updateMatrixWithKERNFile(const_cast<char*>(f.path.c_str()), &notes); break;
      case Kind::kText: learnText(m, f.path); break;
    }
  }
  const int saved = s_saveMatrixToDisk_Medium(m, const_cast<char*>(model.c_str()));
  deleteMatrixMedium(m);
  return saved;
}

void BM_LibraryLearn(benchmark::State& state) {
  zetSetGlobalDebugOutputDevice(0);
  zetSetGlobalDebugLevel(-1);
  const std::string model = scratchModel("zet_tools_bench_library");
  double cpu = 0;
  for (auto _ : state) {
    std::remove(model.c_str());
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    const int saved = libraryLearn(model);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    getrusage(RUSAGE_SELF, &after);
    cpu += cpuSeconds(after) - cpuSeconds(before);
    if (saved != 1) {
      state.SkipWithError("the model could not be written");
      break;
    }
  }
  std::remove(model.c_str());
  state.counters["cpu_s"] = benchmark::Counter(cpu / static_cast<double>(std::max<int64_t>(1, state.iterations())));
}

constexpr int kRepetitions = 7;
BENCHMARK(BM_LibraryLearn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_ToolLearn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  zet_bench::initializeInterleaved(argc, argv);
  zet_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string tool = "BM_ToolLearn/iterations:1/repeats:" + std::to_string(kRepetitions) + "/manual_time";
  const std::string library = "BM_LibraryLearn/iterations:1/repeats:" + std::to_string(kRepetitions) + "/manual_time";
  std::printf("corpus: %zu files in %zu folders\n", corpusFiles().size(), corpusFolders().size());
  const double t = reporter.median(tool), b = reporter.median(library);
  const double tc = reporter.counter(tool, "cpu_s"), bc = reporter.counter(library, "cpu_s");
  if (t > 0 && b > 0)
    std::printf("zetmatrix learn / library learning: wall %.3f (medians %.1f vs %.1f ms), CPU %.3f (medians %.3f vs "
                "%.3f s); goal <= 1.05\n",
                t / b, t, b, bc > 0 ? tc / bc : 0.0, tc, bc);
  benchmark::Shutdown();
  return 0;
}
