// Helpers of the corpus tests: fixture paths, temporary folders, small MIDI files built note by
// note, matrices prepared for music, and a fingerprint of everything a matrix has learned.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "support/captured_output.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/memory.h"
#include "zetmatrix/model/model.h"
#include "zetmatrix/symbols/ZetMatrix.h"

namespace corpus_test {

inline std::string fixture(const std::string& relative) {
  return std::string(ZET_TEST_DATA_DIR) + "/corpus/" + relative;
}

// A fresh folder under the temporary directory, removed with everything in it at scope end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zet_corpus_test_XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) != nullptr) _path = name.data();
  }
  ~TempDir() {
    std::error_code ignored;
    if (!_path.empty()) std::filesystem::remove_all(_path, ignored);
  }
  const std::string& path() const { return _path; }
  std::string file(const std::string& name) const { return _path + "/" + name; }
  // Copies a file into the folder (creating subfolders of `name`); returns its new path.
  std::string copy(const std::string& from, const std::string& name) const {
    const std::filesystem::path to = std::filesystem::path(_path) / name;
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    return to.string();
  }
  void write(const std::string& name, const std::vector<unsigned char>& bytes) const {
    const std::filesystem::path to = std::filesystem::path(_path) / name;
    std::filesystem::create_directories(to.parent_path());
    FILE* f = std::fopen(to.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  void write(const std::string& name, const std::string& text) const {
    write(name, std::vector<unsigned char>(text.begin(), text.end()));
  }

 private:
  std::string _path;
};

inline std::vector<unsigned char> readBytes(const std::string& path) {
  std::vector<unsigned char> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  int c;
  while ((c = std::getc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
  std::fclose(f);
  return bytes;
}

// ---- small Standard MIDI files (division 3072: ticks are quanta) ----

struct Note {
  int channel, pitch, start, duration;  // start and duration in quanta
};
struct Track {
  int program;  // -1: no program change
  int channel;  // channel of the program change
  std::vector<Note> notes;
};

inline void putVlq(std::vector<unsigned char>& b, unsigned value) {
  unsigned char bytes[5];
  int n = 0;
  do {
    bytes[n++] = static_cast<unsigned char>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (n-- > 0) b.push_back(static_cast<unsigned char>(bytes[n] | (n > 0 ? 0x80 : 0)));
}

inline void putChunk(std::vector<unsigned char>& file, const char* id, const std::vector<unsigned char>& data) {
  file.insert(file.end(), id, id + 4);
  const size_t n = data.size();
  file.insert(file.end(), {static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
                           static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)});
  file.insert(file.end(), data.begin(), data.end());
}

// A format 1 file: a meta track with the time signature (none when numerator is 0) and one chunk
// per track.
inline std::vector<unsigned char> midiFile(int numerator, int denominatorExponent, const std::vector<Track>& tracks) {
  std::vector<unsigned char> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0,
                                     static_cast<unsigned char>(tracks.size() + 1), 0x0C, 0x00};
  std::vector<unsigned char> meta;
  if (numerator != 0) {
    meta = {0x00, 0xFF, 0x58, 0x04, static_cast<unsigned char>(numerator),
            static_cast<unsigned char>(denominatorExponent), 24, 8};
  }
  meta.insert(meta.end(), {0x00, 0xFF, 0x2F, 0x00});
  putChunk(file, "MTrk", meta);
  for (const Track& t : tracks) {
    std::vector<std::tuple<int, int, std::vector<unsigned char>>> events;  // time, order, bytes
    if (t.program >= 0)
      events.push_back({0, 0, {static_cast<unsigned char>(0xC0 | t.channel), static_cast<unsigned char>(t.program)}});
    for (const Note& n : t.notes) {
      events.push_back({n.start + n.duration, 1,
                        {static_cast<unsigned char>(0x80 | n.channel), static_cast<unsigned char>(n.pitch), 64}});
      events.push_back({n.start, 2,
                        {static_cast<unsigned char>(0x90 | n.channel), static_cast<unsigned char>(n.pitch), 100}});
    }
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
      return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    std::vector<unsigned char> data;
    int now = 0;
    for (const auto& [time, order, bytes] : events) {
      putVlq(data, static_cast<unsigned>(time - now));
      now = time;
      data.insert(data.end(), bytes.begin(), bytes.end());
    }
    data.insert(data.end(), {0x00, 0xFF, 0x2F, 0x00});
    putChunk(file, "MTrk", data);
  }
  return file;
}

// A melody of quarter notes on one channel.
inline std::vector<Note> melody(int channel, const std::vector<int>& pitches, int step = 3072) {
  std::vector<Note> notes;
  for (size_t i = 0; i < pitches.size(); ++i)
    notes.push_back({channel, pitches[i], static_cast<int>(i) * step, step});
  return notes;
}

// ---- matrices ----

struct MediumDeleter {
  void operator()(ZetMatrixMedium* m) const { deleteMatrixMedium(m); }
};
struct FullDeleter {
  void operator()(ZetMatrix* m) const { deleteMatrix(m); }
};
using MediumPtr = std::unique_ptr<ZetMatrixMedium, MediumDeleter>;
using FullPtr = std::unique_ptr<ZetMatrix, FullDeleter>;

// A medium matrix with `submatrices` submatrices whose global parameters are a MIDI profile:
// 1 / 1002 (2 values), 1003 (3 values) or 1004 (4 values), any other type over the 3-value
// profile; tracks analysed one by one (trackAnalyze 0).
template <class Matrix = ZetMatrixMedium>
void prepareForMusic(Matrix* m, int preprocessing, int submatrices = 8, int trackAnalyze = 0) {
  m->setMaxNumberOfMatrices(submatrices);
  m->setCurrentMatrixID(0);  // setMaxNumberOfMatrices leaves the last old submatrix current
  switch (preprocessing) {
    case 1: m->setGlobalDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta(); break;
    case 1002: m->setGlobalDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndModQuanta(); break;
    case 1003: m->setGlobalDefaultMatrixPropertiesForMIDIElementsTriple_NDMT(); break;
    case 1004: m->setGlobalDefaultMatrixPropertiesForMIDIElementsGMQuadruple_NDMTS(); break;
    default:  // a 3-value profile with a preprocessing type that has no MIDI item layout
      m->setGlobalDefaultMatrixPropertiesForMIDIElementsTriple_NDMT();
      m->setGlobalPreProcessingType(preprocessing);
      break;
  }
  m->setGlobalMidiTrackAnalyze(trackAnalyze);
}

inline MediumPtr musicMatrix(int preprocessing, int submatrices = 8, int trackAnalyze = 0) {
  MediumPtr m(createAndInitMatrixMedium());
  prepareForMusic(m.get(), preprocessing, submatrices, trackAnalyze);
  return m;
}

// ---- what a matrix has learned ----

struct Learned {
  int writeCount, withSuccessor, withoutPredecessor;
  bool operator==(const Learned&) const = default;
};
// Per submatrix ID: every written vector with its counters, and the submatrix's properties.
struct SubmatrixPrint {
  int matrixType, coordinateDimension, preprocessing, numerator, denominator, subType, soundID;
  std::map<std::vector<int>, Learned> vectors;
  bool operator==(const SubmatrixPrint&) const = default;
};
using MatrixPrint = std::map<int, SubmatrixPrint>;

// Walks every submatrix with write elements from its root, item by item.
inline MatrixPrint fingerprint(ZetMatrixMedium* m) {
  MatrixPrint print;
  const int current = m->getCurrentMatrixID();
  for (int id = 0; id < m->getMaxNumberOfMatrices(); ++id) {
    m->setCurrentMatrixID(id);
    if (m->getNumberOfWriteElements() == 0) continue;
    SubmatrixPrint& s = print[id];
    s = {m->getMatrixType(),
         m->getCoordinateDimension(),
         m->getPreProcessingType(),
         m->getMidiTimeSignatureNom(),
         m->getMidiTimeSignatureDenom(),
         m->getMidiSubType(),
         m->getMidiSoundID(),
         {}};
    std::vector<int> pending{id};
    while (!pending.empty()) {
      const int handle = pending.back();
      pending.pop_back();
      int count = 0;
      int* successors = m->getSuccessorHandlesFromMatrixHandle(handle, &count);
      for (int i = 0; i < count; ++i) {
        const int h = successors[i];
        int length = 0;
        int* vector = m->getIndexVectorFromMatrixHandle(h, &length);
        const ZetMatrixMediumElement* e = m->getMediumElement(h);
        if (vector != nullptr && e != nullptr)
          s.vectors[std::vector<int>(vector, vector + length)] = {e->getWriteCount(), e->getWriteCountWithSuccessor(),
                                                                  e->getWriteCountWithoutPredecessor()};
        s_Free(vector);
        pending.push_back(h);
      }
      s_Free(successors);
    }
    EXPECT_EQ(static_cast<int>(s.vectors.size()), m->getNumberOfWriteElements()) << "submatrix " << id;
  }
  m->setCurrentMatrixID(current);
  return print;
}

inline int submatricesInUse(ZetMatrixMedium* m) { return static_cast<int>(fingerprint(m).size()); }

inline bool midicsvInstalled() { return std::system("command -v midicsv >/dev/null 2>&1") == 0; }

}  // namespace corpus_test
