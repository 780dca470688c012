// Reading every file of the MIDI test folders into object tracks, against the baseline of reading
// the same bytes into memory. Reports MB/s and notes per second and the ratio to the baseline.
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/music/music.h"

namespace {

struct Corpus {
  std::vector<std::string> paths;
  long long bytes = 0;
};

const Corpus& corpus() {
  static Corpus c = [] {
    Corpus result;
    for (const char* folder : {"/music/midi", "/music/midi-music"}) {
      const std::string dir = std::string(ZET_TEST_DATA_DIR) + folder;
      DIR* d = opendir(dir.c_str());
      if (d == nullptr) continue;
      while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() < 5 || name.substr(name.size() - 4) != ".mid") continue;
        const std::string path = dir + "/" + name;
        FILE* f = fopen(path.c_str(), "rb");
        if (f == nullptr) continue;
        fseek(f, 0, SEEK_END);
        result.bytes += ftell(f);
        fclose(f);
        result.paths.push_back(path);
      }
      closedir(d);
    }
    return result;
  }();
  return c;
}

// Baseline: the bytes of every file read into memory.
void BM_ReadBytesIntoMemory(benchmark::State& state) {
  const Corpus& c = corpus();
  std::vector<unsigned char> buffer(1 << 20);
  for (auto _ : state) {
    for (const std::string& path : c.paths) {
      FILE* f = fopen(path.c_str(), "rb");
      size_t n = fread(buffer.data(), 1, buffer.size(), f);
      benchmark::DoNotOptimize(n);
      fclose(f);
    }
  }
  state.SetBytesProcessed(state.iterations() * c.bytes);
}
BENCHMARK(BM_ReadBytesIntoMemory);

// Every file read into event tracks and converted to object tracks (the status filter used for
// training: notes and program changes).
void BM_ReadFilesIntoObjectTracks(benchmark::State& state) {
  const Corpus& c = corpus();
  const int statusFilter[8] = {0, 0, 1, 1, 0, 1, 1, 1};
  zetSetGlobalDebugLevel(-1);
  long long notes = 0;
  for (auto _ : state) {
    for (const std::string& path : c.paths) {
      ZetMidiTrackList* list = createZetMidiTrackList();
      ZetMidiFile::readEventsFromFileWithPath(list, path.c_str());
      list->updateMIDIObjectTracksFromMIDIEventTracks(statusFilter, nullptr, ZetMidiMergeNone);
      for (int t = 0; t < list->getNumberOfMidiObjectTracks(); t++) {
        const ZetMidiObjectTrack* track = list->getMidiObjectTrackAtIndex(t);
        for (int i = 0; i < track->getCount(); i++) notes += track->getMidiObjectAtIndex(i)->getType() == 1 ? 1 : 0;
      }
      deleteZetMidiTrackList(list);
    }
  }
  state.SetBytesProcessed(state.iterations() * c.bytes);
  state.counters["notes_per_second"] = benchmark::Counter(static_cast<double>(notes), benchmark::Counter::kIsRate);
  state.counters["files"] = static_cast<double>(c.paths.size());
}
BENCHMARK(BM_ReadFilesIntoObjectTracks);

// Prints the usual table, then each benchmark's throughput relative to the baseline.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) _megabytesPerSecond[run.benchmark_name()] = it->second.value / 1e6;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const double baseline = _megabytesPerSecond["BM_ReadBytesIntoMemory"];
    for (const auto& [name, mbs] : _megabytesPerSecond)
      std::printf("%-32s %10.2f MB/s   ratio to baseline (plain read into memory): %.4f\n", name.c_str(), mbs,
                  baseline > 0 ? mbs / baseline : 0.0);
  }

 private:
  std::map<std::string, double> _megabytesPerSecond;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
