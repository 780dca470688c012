// Learning every MIDI and kern file of the shared corpus, and generating from what was learned.
//
// BM_IngestCorpus is the whole ingestion (read, convert, choose submatrices, learn). Its baseline
// BM_ReadAndConvertCorpus repeats only the reading and converting part through the same public
// music functions the ingestion calls (file to tracks, object tracks, analyses, quantized items),
// so the ratio tells how the ingestion time splits (goal: reading and converting at most 20%).
// BM_GenerateMidiFile writes generated items as a MIDI file; its baseline BM_DrawItems draws the
// same number of items without writing a file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/ratio_reporter.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/model/model.h"
#include "zetmatrix/music/music.h"

namespace {

struct Corpus {
  std::vector<std::string> midi, kern;
};

// Paths of the corpus files, split by extension and sorted, so every run visits the files in the
// same order.
const Corpus& corpus() {
  // The corpus is built on the first call and shared by every benchmark and by main. A missing or
  // unreadable directory ends the walk through the error code instead of throwing, which can leave
  // both lists empty.
  static const Corpus c = [] {
    Corpus result;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(ZET_SHARED_CORPUS_DIR, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      const std::string path = it->path().string();
      const std::string ext = it->path().extension().string();
      // Only .mid, .MID and .midi count as MIDI, and only lowercase .krn counts as kern. Any other
      // spelling, such as .MIDI or .KRN, is skipped.
      if (ext == ".mid" || ext == ".MID" || ext == ".midi") result.midi.push_back(path);
      if (ext == ".krn") result.kern.push_back(path);
    }
    // Sorting makes the order independent of the directory walk, whose order the filesystem does
    // not fix.
    std::sort(result.midi.begin(), result.midi.end());
    std::sort(result.kern.begin(), result.kern.end());
    return result;
  }();
  return c;
}

ZetMatrixMedium* newMusicMatrix() {
  // The medium is set up for MIDI learning with 64 submatrices and submatrix 0 current. The caller
  // owns it and frees it with deleteMatrixMedium.
  ZetMatrixMedium* m = createAndInitMatrixMedium();
  m->setMaxNumberOfMatrices(64);
  m->setCurrentMatrixID(0);
  m->setGlobalDefaultMatrixPropertiesForMIDIElementsTriple_NDMT();
  return m;
}

// Learns the whole corpus; returns the notes processed.
long long learnCorpus(ZetMatrixMedium* m) {
  long long notes = 0;
  for (const std::string& path : corpus().midi) {
    // n starts at 0 for each file, so a call that leaves it unset adds nothing. The update calls'
    // return values are not checked.
    int n = 0;
    m->updateMatrixWithMIDIFile(const_cast<char*>(path.c_str()), &n);
    notes += n;
  }
  for (const std::string& path : corpus().kern) {
    int n = 0;
    m->updateMatrixWithKERNFile(const_cast<char*>(path.c_str()), &n);
    notes += n;
  }
  return notes;
}

void BM_IngestCorpus(benchmark::State& state) {
  zetSetGlobalDebugLevel(-1);
  long long notes = 0;
  for (auto _ : state) {
    // Building and deleting the matrix happen with the timer paused. Each iteration therefore
    // times only learning into a fresh, empty medium.
    state.PauseTiming();
    ZetMatrixMedium* m = newMusicMatrix();
    state.ResumeTiming();
    notes = learnCorpus(m);
    state.PauseTiming();
    deleteMatrixMedium(m);
    state.ResumeTiming();
  }
  // notes holds the count of the last iteration. notes/s multiplies it by the iteration count and
  // the rate counter divides by elapsed time: 50000 notes over 4 iterations in 2 s gives 100000
  // notes/s.
  state.counters["notes"] = static_cast<double>(notes);
  state.counters["notes/s"] = benchmark::Counter(static_cast<double>(notes) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
// With aggregates only, main finds the median under the name BM_IngestCorpus/repeats:5.
BENCHMARK(BM_IngestCorpus)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The 3-value items of an object track, as the ingestion builds them (quantization 16).
long long itemsOfMidiTrack(const ZetMidiObjectTrack* track, std::vector<int>& items) {
  items.clear();
  for (int i = 0; i < track->getCount(); ++i) {
    const ZetMidiObject* o = track->getMidiObjectAtIndex(i);
    // Objects of type above 1 or with a sound id of 14 or more are skipped. Each kept object adds
    // three ints, so 10 kept objects leave 30 ints and the function returns 10.
    if (o->getType() > 1 || o->getSoundID() >= 14) continue;
    items.push_back(o->getNoteNumber());
    items.push_back(zetQuantizeNoteOnQuantaTime(o->getStartQuanta(), 16));
    // The duration is end minus start quanta, quantized with the same 16 as the start.
    items.push_back(zetQuantizeDurationQuantaTime(o->getEndQuanta() - o->getStartQuanta(), 16));
  }
  return static_cast<long long>(items.size() / 3);
}

void BM_ReadAndConvertCorpus(benchmark::State& state) {
  zetSetGlobalDebugLevel(-1);
  const int statusFilter[8] = {0, 0, 1, 1, 0, 1, 1, 1};
  std::vector<int> items;
  long long notes = 0;
  for (auto _ : state) {
    // notes is reset each iteration, so the counter holds one pass rather than a running sum.
    notes = 0;
    for (const std::string& path : corpus().midi) {
      ZetMidiTrackList* list = createZetMidiTrackList();
      // Only a read that returns 1 is converted. The track list is deleted below in either case.
      if (ZetMidiFile::readEventsFromFileWithPath(list, path.c_str()) == 1) {
        int numerator = 0, denominator = 0;
        // The time signature, sound ids and subtypes are queried and then discarded, so their cost
        // still falls inside the measurement.
        list->getMidiTimeSignatureFromTrackList(&numerator, &denominator);
        list->updateMIDIObjectTracksFromMIDIEventTracks(statusFilter, nullptr, 2);
        // Both track loops start at 1, so the track at index 0 is never converted or counted.
        for (int t = 1; t < list->getNumberOfMidiObjectTracks(); ++t) {
          const ZetMidiObjectTrack* track = list->getMidiObjectTrackAtIndex(t);
          int count = 0, percussion = 0, chord = 0;
          track->getMidiSoundIDFromMidiObjectTrack(&count, &percussion);
          track->getMidiSubTypeFromMidiObjectTrack(&chord, 16, &percussion);
          notes += itemsOfMidiTrack(track, items);
        }
      }
      deleteZetMidiTrackList(list);
    }
    for (const std::string& path : corpus().kern) {
      ZetKernTrackList* list = createZetKernTrackList();
      if (ZetKernFile::readKernObjectsFromFileWithPath(list, path.c_str()) == 1) {
        list->distributeNotesToChannelTracks(nullptr, "bench");
        for (int t = 1; t < list->getNumberOfKernTracks(); ++t) {
          const ZetKernObjectTrack* track = list->getKernTrackAtIndex(t);
          int count = 0, chord = 0;
          track->getMidiSoundIDFromKernObjectTrack(&count);
          track->getMidiSubTypeFromKernObjectTrack(&chord);
          // Unlike the MIDI path, the kern path builds its items inline and counts one note for
          // each note-start object.
          items.clear();
          for (int i = 0; i < track->getCount(); ++i) {
            const ZetKernObject* o = track->getKernObjectAtIndex(i);
            if (o->getType() != ZetKernNoteStart) continue;
            items.push_back(o->getNoteNumber());
            items.push_back(zetQuantizeNoteOnQuantaTime(o->getTimeQuanta(), 16));
            items.push_back(zetQuantizeDurationQuantaTime(o->getDuration(), 16));
            ++notes;
          }
        }
      }
      deleteZetKernTrackList(list);
    }
    // items holds only the last converted track's values, since it is cleared for each track.
    // Passing it here keeps the conversion from being optimized away.
    benchmark::DoNotOptimize(items.data());
  }
  state.counters["notes"] = static_cast<double>(notes);
}
BENCHMARK(BM_ReadAndConvertCorpus)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The matrix learned once, with its largest submatrix current.
ZetMatrixMedium* learnedMatrix() {
  // The matrix is learned on first use and never freed. The learning happens before either
  // generation benchmark's loop, so it stays outside their timing.
  static ZetMatrixMedium* m = [] {
    zetSetGlobalDebugLevel(-1);
    ZetMatrixMedium* matrix = newMusicMatrix();
    learnCorpus(matrix);
    // The strict comparison keeps the lower id on ties. Starting bestCount at -1 makes id 0 win
    // when every submatrix is empty.
    int best = 0, bestCount = -1;
    for (int id = 0; id < matrix->getMaxNumberOfMatrices(); ++id) {
      matrix->setCurrentMatrixID(id);
      if (matrix->getNumberOfWriteElements() > bestCount) {
        best = id;
        bestCount = matrix->getNumberOfWriteElements();
      }
    }
    matrix->setCurrentMatrixID(best);
    return matrix;
  }();
  return m;
}

constexpr int kGeneratedItems = 2000;

void BM_GenerateMidiFile(benchmark::State& state) {
  ZetMatrixMedium* m = learnedMatrix();
  const std::string path = (std::filesystem::temp_directory_path() / "zet_corpus_bench_out.mid").string();
  for (auto _ : state) {
    // Resetting the successor random value and the kernel sequence in every iteration starts each
    // draw from the same state in both benchmarks.
    m->setSuccessorRandomValue(31459);
    m->resetKernelSequence(0);
    // The result is not checked, so a failed write still counts kGeneratedItems items.
    benchmark::DoNotOptimize(m->readMidiObjexsAndWriteToMidiFile(kGeneratedItems, const_cast<char*>(path.c_str())));
  }
  // Every iteration writes the same path, and the file is removed once after the loop.
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * kGeneratedItems);
}
BENCHMARK(BM_GenerateMidiFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DrawItems(benchmark::State& state) {
  ZetMatrixMedium* m = learnedMatrix();
  for (auto _ : state) {
    m->setSuccessorRandomValue(31459);
    m->resetKernelSequence(0);
    // The same count is drawn without writing a file, so the ratio printed in main isolates the
    // cost of writing.
    for (int i = 0; i < kGeneratedItems; ++i) benchmark::DoNotOptimize(m->readObjexFromMatrix(nullptr, nullptr));
  }
  state.SetItemsProcessed(state.iterations() * kGeneratedItems);
}
BENCHMARK(BM_DrawItems)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The ratio reporter, also keeping the median CPU time: on a shared machine the wall time of a
// run carries the other processes' load, the CPU time only this one's work.
class CpuRatioReporter : public zet_bench::RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.aggregate_name == "median") cpuMedians_[run.run_name.str()] = run.GetAdjustedCPUTime();
    // The base class still records the wall medians and counters and prints the console rows.
    RatioReporter::ReportRuns(runs);
  }
  double cpuMedian(const std::string& name) const {
    auto it = cpuMedians_.find(name);
    return it == cpuMedians_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> cpuMedians_;
};

}  // namespace

int main(int argc, char** argv) {
  // Initialize comes first so command-line filters apply. A benchmark that is filtered out leaves
  // its medians at 0.
  benchmark::Initialize(&argc, argv);
  CpuRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const char* ingest = "BM_IngestCorpus/repeats:5";
  const char* convert = "BM_ReadAndConvertCorpus/repeats:5";
  std::printf("corpus: %zu MIDI files, %zu kern files\n", corpus().midi.size(), corpus().kern.size());
  // The line prints only when the ingestion has a CPU median. For example, 150 ms of conversion
  // against 1000 ms of ingestion prints 15.0%.
  if (reporter.cpuMedian(ingest) > 0)
    std::printf("reading and converting: %.1f%% of the ingestion CPU time (medians %.3g of %.3g ms), %.1f%% of the "
                "wall time (%.3g of %.3g ms); goal <= 20%%\n",
                100.0 * reporter.cpuMedian(convert) / reporter.cpuMedian(ingest), reporter.cpuMedian(convert),
                reporter.cpuMedian(ingest), 100.0 * reporter.median(convert) / reporter.median(ingest),
                reporter.median(convert), reporter.median(ingest));
  // printSpeedup prints nothing when either median is 0.
  reporter.printSpeedup("BM_GenerateMidiFile/repeats:5", "BM_DrawItems/repeats:5");
  benchmark::Shutdown();
  return 0;
}
