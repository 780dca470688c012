#include "model_assembly.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <unordered_map>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zetmatrix/zetmatrix.h>

#include "background_output.h"
#include "music_sidecar.h"
#include "share_records.h"
#include "temporary_file.h"
#include "text_sidecar.h"
#include "tool_error.h"

namespace zet_tool {

namespace {

// The matrix file's layout (src/file/README.md): header fields by offset, then the information
// records, then the element section.
constexpr size_t kHeaderSize = 2204;
constexpr size_t kVersionAt = 512, kMaxMatricesAt = 520, kMatricesAt = 524, kUpdatesOffsetAt = 532,
                 kBlockSizeAt = 536, kOldBlockSizeAt = 540, kStackAt = 544, kUpdatesAt = 548, kAppendedAt = 552,
                 kInfoTypeAt = 584;
constexpr int kMediumInfoType = 1;
constexpr size_t kMediumRecordSize = 40;
constexpr size_t kRecordIdAt = 20;                  // an information record's submatrix ID
// An element record: writeCount, value, index, links to the next and previous member of its
// field, to its first child and to its parent, then the two medium counters.
constexpr size_t kWriteCountAt = 0, kIndexAt = 12, kNextAt = 16, kPreviousAt = 20, kChildAt = 24, kParentAt = 28,
                 kWithSuccessorAt = 32, kWithoutPredecessorAt = 36;
constexpr long long kLargestBlock = 134217728;
constexpr int kMostSubmatrices = 16384;  // a file names at most this many

int32_t int32At(const unsigned char* bytes, size_t at) {
  int32_t v;
  std::memcpy(&v, bytes + at, sizeof v);
  return v;
}
void setInt32At(unsigned char* bytes, size_t at, int32_t v) { std::memcpy(bytes + at, &v, sizeof v); }

// A model file mapped into memory for reading: the section is read where it lies, without a
// copy into a buffer of our own (the task models of a local cluster lie in memory already).
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) throw FileError(path + ": cannot open the model file");
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
      ::close(descriptor);
      throw FileError(path + ": cannot open the model file");
    }
    _size = static_cast<size_t>(status.st_size);
    if (_size > 0) {
      void* mapped = mmap(nullptr, _size, PROT_READ, MAP_PRIVATE, descriptor, 0);
      if (mapped == MAP_FAILED) {
        ::close(descriptor);
        throw FileError(path + ": the model file cannot be read");
      }
      madvise(mapped, _size, MADV_SEQUENTIAL);
      _data = static_cast<const unsigned char*>(mapped);
    }
    ::close(descriptor);
  }
  ~MappedFile() {
    if (_data != nullptr) munmap(const_cast<unsigned char*>(_data), _size);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  const unsigned char* data() const { return _data; }
  size_t size() const { return _size; }

 private:
  const unsigned char* _data = nullptr;
  size_t _size = 0;
};

// One model file opened for the assembly: its header, its information records, and where its
// element section begins.
struct Source {
  std::string path;
  std::unique_ptr<MappedFile> file;
  size_t at = 0;  // the next byte read
  size_t sectionStart = 0;
  unsigned char header[kHeaderSize];
  std::vector<std::vector<unsigned char>> records;  // per submatrix 0 ... N - 1
  int maxMatrices = 0;
  int stack = 0;

  void read(void* into, size_t size) {
    if (size > file->size() - at) throw FileError(path + ": the model file ends early or cannot be read");
    std::memcpy(into, file->data() + at, size);
    at += size;
  }
  int32_t readInt() {
    int32_t v;
    read(&v, sizeof v);
    return v;
  }
};

void openSource(Source& s) {
  s.file = std::make_unique<MappedFile>(s.path);
  s.read(s.header, kHeaderSize);
  if (std::memcmp(s.header, "zmatrix", 8) != 0) throw FileError(s.path + ": not a model file");
  if (int32At(s.header, kVersionAt) != kZetMatrixSoftwareVersion || int32At(s.header, kInfoTypeAt) != kMediumInfoType)
    throw ToolError(s.path + ": only models of the medium level written by this version can be assembled");
  s.maxMatrices = int32At(s.header, kMaxMatricesAt);
  s.stack = int32At(s.header, kStackAt);
  const int count = int32At(s.header, kMatricesAt);
  if (s.maxMatrices < 1 || s.maxMatrices > kMostSubmatrices || count < 1 || count > s.maxMatrices ||
      s.stack < s.maxMatrices - 1 || s.stack >= kLargestBlock)
    throw FileError(s.path + ": a damaged model file header");
  for (int id = 0; id < count; ++id) {
    const int32_t size = s.readInt();
    if (size < 24 || size > 100000) throw FileError(s.path + ": a damaged information record");
    std::vector<unsigned char> record(static_cast<size_t>(size));
    setInt32At(record.data(), 0, size);
    s.read(record.data() + 4, record.size() - 4);
    if (int32At(record.data(), 8) != kMediumInfoType)
      throw ToolError(s.path + ": only models of the medium level can be assembled");
    s.records.push_back(std::move(record));
  }
  s.sectionStart = s.at;
}

// Reads the element section of a source position by position, from its start: each call gives
// the record at the next position, or none for an empty one.
class SectionReader {
 public:
  explicit SectionReader(const Source& source) : _source(source), _at(source.sectionStart) {}
  // False for an empty position; the record otherwise (valid until the source is closed).
  bool next(const unsigned char*& record) {
    if (_emptyLeft > 0) {
      --_emptyLeft;
      return false;
    }
    need(4);
    const int32_t first = int32At(_source.file->data(), _at);
    if (first < 0) {
      _at += 4;
      _emptyLeft = -static_cast<long long>(first) - 1;
      return false;
    }
    need(kMediumRecordSize);
    record = _source.file->data() + _at;
    _at += kMediumRecordSize;
    return true;
  }

 private:
  void need(size_t n) const {
    if (_source.file->size() - _at < n)
      throw FileError(_source.path + ": the model file ends early or cannot be read");
  }

  const Source& _source;
  size_t _at;
  long long _emptyLeft = 0;
};

// The assembled file, handed to the output in chunks as it is composed; a thread of the output's
// writes them while the next is composed.
class Sink {
 public:
  explicit Sink(WholeFileOutput& output) : _output(output) { _buffer.reserve(kChunk); }
  void put(const void* bytes, size_t size) {
    _buffer.append(static_cast<const char*>(bytes), size);
    if (_buffer.size() >= kChunk) flush();
  }
  void flush() {
    if (_buffer.empty()) return;
    _output.write(std::move(_buffer));
    _buffer = _output.takeBuffer();
    _buffer.reserve(kChunk);
  }
  // Every chunk written (errors of the writing thrown here).
  void finish() {
    flush();
    _output.finish();
  }

 private:
  static constexpr size_t kChunk = 1 << 22;
  BackgroundOutput _output;
  std::string _buffer;
};

// Writes an element section: records, and a run -k for every k empty positions in a row.
class SectionWriter {
 public:
  explicit SectionWriter(Sink& sink) : _sink(sink) {}
  void empty(long long count = 1) { _empty += count; }
  void record(const unsigned char* record) {
    flushRun();
    _sink.put(record, kMediumRecordSize);
  }
  void finish() { flushRun(); }

 private:
  void flushRun() {
    while (_empty > 0) {
      const int32_t run = static_cast<int32_t>(-std::min<long long>(_empty, 0x7fffffff));
      _sink.put(&run, sizeof run);
      _empty += run;
    }
  }
  Sink& _sink;
  long long _empty = 0;
};

// The sidecars of the joined model: every entry of a source's sidecars under the submatrix's new
// ID. A sidecar that would be empty is removed, so none of an earlier model stays beside it.
void joinSidecars(const std::vector<std::string>& models, const AssemblyOrigins& origins, const std::string& out) {
  std::map<int, SubmatrixMusic> music;
  std::map<int, TextLineEnds> lines;
  std::vector<std::map<int, SubmatrixMusic>> musicOf;
  std::vector<std::map<int, TextLineEnds>> linesOf;
  for (const std::string& model : models) {
    musicOf.push_back(readMusicSidecar(model));
    linesOf.push_back(readTextSidecar(model));
  }
  for (size_t t = 0; t < origins.size(); ++t) {
    const auto [i, s] = origins[t];
    const auto m = musicOf[static_cast<size_t>(i)].find(s);
    if (m != musicOf[static_cast<size_t>(i)].end()) music[static_cast<int>(t)] = m->second;
    const auto l = linesOf[static_cast<size_t>(i)].find(s);
    if (l != linesOf[static_cast<size_t>(i)].end()) lines[static_cast<int>(t)] = l->second;
  }
  std::error_code ignored;
  if (music.empty()) std::filesystem::remove(musicSidecarPath(out), ignored);
  else writeMusicSidecar(out, music, {});
  if (lines.empty()) std::filesystem::remove(textSidecarPath(out), ignored);
  else writeTextSidecar(out, lines);
}

}  // namespace

namespace {

// A submatrix of the assembled model: the submatrix `id` of one model, or of every model of a share
// group (the shares of one learning run, whose trees are disjoint below the root).
struct Unit {
  std::vector<int> models;
  int id = 0;
  bool shared() const { return models.size() > 1; }
};

// A child of a share's root, moved into the field below the joined root: its index there, where
// it was in its model, and its record.
struct RootChild {
  int index;
  int model;
  long long from;
  std::array<unsigned char, kMediumRecordSize> record;
};

// The submatrices in the order of the new IDs: each model's in ID order, a share group's when its
// first model comes, by ID (a submatrix is there when its root has a child in some share).
std::vector<Unit> planUnits(const std::vector<Source>& sources,
                            const std::vector<std::vector<std::vector<unsigned char>>>& roots,
                            const std::vector<std::vector<int>>& shareGroups) {
  std::vector<int> groupOf(sources.size(), -1);
  for (size_t g = 0; g < shareGroups.size(); ++g)
    for (int i : shareGroups[g]) {
      if (i < 0 || static_cast<size_t>(i) >= sources.size() || groupOf[static_cast<size_t>(i)] >= 0)
        throw UsageError("a share group names a model that is not there or is in another group");
      groupOf[static_cast<size_t>(i)] = static_cast<int>(g);
    }
  auto holds = [&](int i, int id) {
    const Source& s = sources[static_cast<size_t>(i)];
    const auto& root = roots[static_cast<size_t>(i)];
    return id < static_cast<int>(s.records.size()) && !root[static_cast<size_t>(id)].empty();
  };
  auto nonEmpty = [&](int i, int id) {
    return holds(i, id) && int32At(roots[static_cast<size_t>(i)][static_cast<size_t>(id)].data(), kChildAt) != 0;
  };
  std::vector<Unit> units;
  std::vector<bool> placed(shareGroups.size(), false);
  for (size_t i = 0; i < sources.size(); ++i) {
    const int g = groupOf[i];
    if (g < 0) {
      for (int id = 0; id < sources[i].maxMatrices; ++id)
        if (nonEmpty(static_cast<int>(i), id)) units.push_back({{static_cast<int>(i)}, id});
      continue;
    }
    if (placed[static_cast<size_t>(g)]) continue;
    placed[static_cast<size_t>(g)] = true;
    int most = 0;
    for (int m : shareGroups[static_cast<size_t>(g)])
      most = std::max(most, sources[static_cast<size_t>(m)].maxMatrices);
    for (int id = 0; id < most; ++id) {
      Unit unit{{}, id};
      bool any = false;
      for (int m : shareGroups[static_cast<size_t>(g)]) {
        if (!holds(m, id)) continue;
        unit.models.push_back(m);
        any = any || nonEmpty(m, id);
      }
      if (any) units.push_back(std::move(unit));
    }
  }
  return units;
}

// The children of the shares' roots, per unit (pass one over the share models' element sections):
// sorted by index, which must differ from share to share.
std::vector<std::vector<RootChild>> findRootChildren(const std::vector<Source>& sources, const std::vector<Unit>& units,
                                                     const std::vector<std::vector<int>>& newId) {
  std::vector<std::vector<RootChild>> children(units.size());
  std::vector<bool> shares(sources.size(), false);
  for (const Unit& u : units)
    if (u.shared())
      for (int m : u.models) shares[static_cast<size_t>(m)] = true;
  for (size_t i = 0; i < sources.size(); ++i) {
    if (!shares[i]) continue;
    const Source& source = sources[i];
    SectionReader reader(source);
    const unsigned char* record = nullptr;
    for (long long p = 0; p <= source.stack; ++p) {
      if (!reader.next(record) || p < source.maxMatrices) continue;
      const long long parent = p + int32At(record, kParentAt);
      if (parent < 0 || parent >= source.maxMatrices) continue;
      const int t = newId[i][static_cast<size_t>(parent)];
      if (t < 0) throw FileError(source.path + ": an element hangs from an empty submatrix");
      // A submatrix only this share holds keeps its root's field where it is.
      if (!units[static_cast<size_t>(t)].shared()) continue;
      RootChild child{int32At(record, kIndexAt), static_cast<int>(i), p, {}};
      std::memcpy(child.record.data(), record, kMediumRecordSize);
      children[static_cast<size_t>(t)].push_back(child);
    }
  }
  for (size_t t = 0; t < children.size(); ++t) {
    auto& c = children[t];
    if (units[t].shared() && c.empty())
      throw FileError(sources[static_cast<size_t>(units[t].models[0])].path + ": the root of submatrix " +
                      std::to_string(units[t].id) + " has children that no element takes for its parent");
    std::sort(c.begin(), c.end(), [](const RootChild& a, const RootChild& b) { return a.index < b.index; });
    for (size_t k = 1; k < c.size(); ++k)
      if (c[k].index == c[k - 1].index)
        throw ToolError("submatrix " + std::to_string(units[t].id) + " of " +
                        sources[static_cast<size_t>(c[k].model)].path + " and of " +
                        sources[static_cast<size_t>(c[k - 1].model)].path + " both hold phrases that begin with " +
                        std::to_string(c[k].index) + ": they are not shares of one learning run");
  }
  return children;
}

// The root of a unit: the first model's; the shares' roots must agree (every share counts every
// sequence there).
std::vector<unsigned char> unitRoot(const Unit& unit, const std::vector<Source>& sources,
                                    const std::vector<std::vector<std::vector<unsigned char>>>& roots) {
  const auto& first = roots[static_cast<size_t>(unit.models[0])][static_cast<size_t>(unit.id)];
  for (int m : unit.models) {
    const auto& other = roots[static_cast<size_t>(m)][static_cast<size_t>(unit.id)];
    for (size_t at : {kWriteCountAt, kWithSuccessorAt, kWithoutPredecessorAt})
      if (int32At(other.data(), at) != int32At(first.data(), at))
        throw ToolError("submatrix " + std::to_string(unit.id) + " of " + sources[static_cast<size_t>(m)].path +
                        " counts other sequences at its root than the first share: not shares of one learning run");
  }
  return first;
}

}  // namespace

AssemblyOrigins assembleModelFiles(const std::vector<std::string>& models, const std::string& out,
                                   const std::vector<std::vector<int>>& shareGroups) {
  if (models.empty()) throw UsageError("nothing to assemble");
  std::vector<Source> sources(models.size());
  for (size_t i = 0; i < models.size(); ++i) {
    sources[i].path = models[i];
    openSource(sources[i]);
  }

  // The roots: every model's root records, read first; a submatrix whose root has no child is empty.
  const int maxMatrices = std::max_element(sources.begin(), sources.end(), [](const Source& a, const Source& b) {
                            return a.maxMatrices < b.maxMatrices;
                          })->maxMatrices;
  std::vector<std::vector<std::vector<unsigned char>>> roots(sources.size());
  std::vector<SectionReader> readers;
  for (Source& s : sources) readers.emplace_back(s);
  for (size_t i = 0; i < sources.size(); ++i) {
    roots[i].resize(static_cast<size_t>(sources[i].maxMatrices));
    for (int p = 0; p < sources[i].maxMatrices; ++p) {
      const unsigned char* record = nullptr;
      if (readers[i].next(record)) roots[i][static_cast<size_t>(p)].assign(record, record + kMediumRecordSize);
    }
  }
  const std::vector<Unit> units = planUnits(sources, roots, shareGroups);
  AssemblyOrigins origins;
  std::vector<std::vector<int>> newId(sources.size());
  for (size_t i = 0; i < sources.size(); ++i) newId[i].assign(static_cast<size_t>(sources[i].maxMatrices), -1);
  for (const Unit& u : units) {
    for (int m : u.models) newId[static_cast<size_t>(m)][static_cast<size_t>(u.id)] = static_cast<int>(origins.size());
    origins.emplace_back(u.models[0], u.id);
  }
  if (origins.empty()) throw ToolError("the models hold nothing to assemble");
  if (static_cast<int>(origins.size()) > maxMatrices)
    throw ToolError("the models hold " + std::to_string(origins.size()) + " submatrices, more than the " +
                    std::to_string(maxMatrices) + " one model has");
  const std::vector<std::vector<RootChild>> rootChildren = findRootChildren(sources, units, newId);

  // Model i's non-root positions maxMatrices_i ... stack_i go to base_i + (p - maxMatrices_i); the
  // field below each joined root follows them, its member of index v at fieldBase + v.
  std::vector<long long> shift(sources.size());
  long long next = maxMatrices;
  for (size_t i = 0; i < sources.size(); ++i) {
    shift[i] = next - sources[i].maxMatrices;
    next += sources[i].stack - sources[i].maxMatrices + 1;
  }
  const long long blocksEnd = next;
  std::vector<long long> fieldBase(units.size(), 0);
  std::vector<std::unordered_map<long long, long long>> movedTo(sources.size());
  // Whether a position of a model is a moved root child: a bit per position, asked for every
  // element, before the map is.
  std::vector<std::vector<unsigned char>> isMoved(sources.size());
  for (size_t t = 0; t < units.size(); ++t) {
    const auto& c = rootChildren[t];
    if (c.empty()) continue;
    fieldBase[t] = next - c.front().index;
    for (const RootChild& child : c) {
      const size_t i = static_cast<size_t>(child.model);
      movedTo[i][child.from] = fieldBase[t] + child.index;
      if (isMoved[i].empty()) isMoved[i].assign(static_cast<size_t>(sources[i].stack) + 1, 0);
      isMoved[i][static_cast<size_t>(child.from)] = 1;
    }
    next += static_cast<long long>(c.back().index) - c.front().index + 1;
    if (next >= kLargestBlock) break;
  }
  const long long stack = next - 1;
  const long long blockSize = std::min(kLargestBlock, stack + 1 + (stack + 1) / 8 + 1);
  if (stack + 1 >= kLargestBlock)
    throw ToolError("the assembled model would take " + std::to_string(stack + 1) + " positions, more than the " +
                    std::to_string(kLargestBlock) + " one model's block holds");

  WholeFileOutput output(out, "the assembled model");
  Sink sink(output);
  unsigned char header[kHeaderSize];
  std::memcpy(header, sources[0].header, kHeaderSize);
  long long updates = 0;
  for (const Source& s : sources) updates += int32At(s.header, kUpdatesAt);
  setInt32At(header, kMaxMatricesAt, maxMatrices);
  setInt32At(header, kMatricesAt, static_cast<int32_t>(origins.size()));
  setInt32At(header, kUpdatesOffsetAt, 0);
  setInt32At(header, kBlockSizeAt, static_cast<int32_t>(blockSize));
  setInt32At(header, kOldBlockSizeAt, static_cast<int32_t>(blockSize));
  setInt32At(header, kStackAt, static_cast<int32_t>(stack));
  setInt32At(header, kUpdatesAt, static_cast<int32_t>(std::min<long long>(updates, 0x7fffffff)));
  setInt32At(header, kAppendedAt, 0);
  sink.put(header, kHeaderSize);
  for (size_t t = 0; t < units.size(); ++t) {
    const Unit& u = units[t];
    std::vector<unsigned char> record;
    if (u.shared()) {
      std::vector<std::vector<unsigned char>> shares;
      for (int m : u.models) shares.push_back(sources[static_cast<size_t>(m)].records[static_cast<size_t>(u.id)]);
      record = combineShareRecords(shares, sources[static_cast<size_t>(u.models[0])].path);
    } else {
      record = sources[static_cast<size_t>(u.models[0])].records[static_cast<size_t>(u.id)];
    }
    setInt32At(record.data(), kRecordIdAt, static_cast<int32_t>(t));
    sink.put(record.data(), record.size());
  }

  SectionWriter section(sink);
  for (size_t t = 0; t < units.size(); ++t) {
    const Unit& u = units[t];
    std::vector<unsigned char> root = unitRoot(u, sources, roots);
    if (u.shared()) {
      const auto& c = rootChildren[t];
      const long long first = fieldBase[t] + c.front().index;
      setInt32At(root.data(), kChildAt, static_cast<int32_t>(first - static_cast<long long>(t)));
    } else {
      const size_t i = static_cast<size_t>(u.models[0]);
      const long long child = u.id + int32At(root.data(), kChildAt) + shift[i];
      setInt32At(root.data(), kChildAt, static_cast<int32_t>(child - static_cast<long long>(t)));
    }
    section.record(root.data());
  }
  section.empty(maxMatrices - static_cast<long long>(origins.size()));
  unsigned char record[kMediumRecordSize];
  for (size_t i = 0; i < sources.size(); ++i) {
    const auto& moved = movedTo[i];
    const std::vector<unsigned char>& movedHere = isMoved[i];
    auto wasMoved = [&movedHere](long long p) {
      return !movedHere.empty() && p >= 0 && p < static_cast<long long>(movedHere.size()) &&
             movedHere[static_cast<size_t>(p)] != 0;
    };
    for (long long p = sources[i].maxMatrices; p <= sources[i].stack; ++p) {
      const unsigned char* stored = nullptr;
      if (!readers[i].next(stored)) {
        section.empty();
        continue;
      }
      std::memcpy(record, stored, kMediumRecordSize);
      if (wasMoved(p)) {  // a share root's child: it goes to the joined field
        section.empty();
        continue;
      }
      const long long parent = p + int32At(record, kParentAt);
      if (parent >= 0 && parent < sources[i].maxMatrices) {
        const int id = newId[i][static_cast<size_t>(parent)];
        if (id < 0) throw FileError(sources[i].path + ": an element hangs from an empty submatrix");
        setInt32At(record, kParentAt, static_cast<int32_t>(id - (p + shift[i])));
      } else if (wasMoved(parent)) {
        setInt32At(record, kParentAt, static_cast<int32_t>(moved.at(parent) - (p + shift[i])));
      }
      section.record(record);
    }
  }
  // The joined fields below the shares' roots, one after the other: members linked in index order.
  long long at = blocksEnd;
  for (size_t t = 0; t < units.size(); ++t) {
    const auto& c = rootChildren[t];
    for (size_t k = 0; k < c.size(); ++k) {
      const long long q = fieldBase[t] + c[k].index;
      section.empty(q - at);
      std::array<unsigned char, kMediumRecordSize> moved = c[k].record;
      const size_t i = static_cast<size_t>(c[k].model);
      const int32_t child = int32At(moved.data(), kChildAt);
      if (child != 0) setInt32At(moved.data(), kChildAt, static_cast<int32_t>(c[k].from + child + shift[i] - q));
      setInt32At(moved.data(), kParentAt, static_cast<int32_t>(static_cast<long long>(t) - q));
      // The field spans fewer positions than a block (checked above), so the offsets fit.
      const long long index = c[k].index;
      setInt32At(moved.data(), kNextAt, static_cast<int32_t>(k + 1 < c.size() ? c[k + 1].index - index : 0));
      setInt32At(moved.data(), kPreviousAt, static_cast<int32_t>(k > 0 ? c[k - 1].index - index : 0));
      section.record(moved.data());
      at = q + 1;
    }
  }
  section.finish();
  sink.finish();
  output.commit();
  joinSidecars(models, origins, out);
  return origins;
}

}  // namespace zet_tool
