// The self-tests' word on damaged matrices, kept word for word. For every kind of matrix (text and
// items of three coordinates at the medium level, a text with its symbol level at the full level)
// and every damage of a table, with and without trim, the linear and then the consistency test run
// on a fresh matrix; their results, out-values, every message (level 5 and below, in the order
// printed) and the counters and statistics they leave behind are written into a transcript, which
// must equal the one recorded in transcripts/transcripts.txt beside this file.
//
// After a deliberate change of what the tests say, ZET_UPDATE_TRANSCRIPTS=1 rewrites that file
// from the stored models (review the difference before keeping it); a model file that is missing
// is learned again.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "maintenance/maintenance_test_util.h"
#include "zetmatrix/file/matrix_file.h"
#include "zetmatrix/frame/debug.h"

namespace {

const char kTranscriptDir[] = ZET_MAINTENANCE_TEST_DIR "/transcripts";
const std::string kTranscriptFile = std::string(kTranscriptDir) + "/transcripts.txt";
const char kText[] = "the cat sat on the mat and the cat ran off the mat; the other one thought of the tree";

enum Kind { kTextKind = 1, kTriplesKind = 2, kFullKind = 4 };
constexpr int kEveryKind = kTextKind | kTriplesKind | kFullKind;

// A matrix of one kind: submatrix 0 holds the material; at the full level submatrix 1 is its
// symbol level, otherwise submatrix 1 holds other material.
struct Built {
  std::unique_ptr<ZetMatrixMedium, void (*)(ZetMatrixMedium*)> m{nullptr, nullptr};
  ZetMatrix* full = nullptr;
};

std::string kindName(Kind kind) { return kind == kTextKind ? "text" : kind == kTriplesKind ? "triples" : "full"; }

Built wrap(ZetMatrixMedium* medium, ZetMatrix* full) {
  Built b;
  if (full != nullptr)
    b.m = {full, [](ZetMatrixMedium* m) { deleteMatrix(static_cast<ZetMatrix*>(m)); }};
  else
    b.m = {medium, [](ZetMatrixMedium* m) { deleteMatrixMedium(m); }};
  b.full = full;
  return b;
}

Built learn(Kind kind) {
  if (kind == kFullKind) {
    Built b = wrap(nullptr, createAndInitMatrix());
    b.m->setMaxNumberOfMatrices(4);
    b.full->setMatrixAILevel(1);
    b.full->setCurrentMatrixID(0);
    learnText(b.full, items(kText), 6);
    std::vector<int> copy = items(kText);
    EXPECT_EQ(1, b.full->updateMatrixFromBasicLevel(copy.data(), static_cast<int>(copy.size())));
    return b;
  }
  Built b = wrap(createAndInitMatrixMedium(), nullptr);
  b.m->setMaxNumberOfMatrices(4);
  b.m->setCurrentMatrixID(1);
  learnText(b.m.get(), items("other words"), 4);
  b.m->setCurrentMatrixID(0);
  if (kind == kTextKind) {
    learnText(b.m.get(), items(kText), 8);
  } else {
    // Items of three coordinates drawn from a few values, phrases up to five items.
    EXPECT_EQ(1, b.m->setDefaultMatrixPropertiesForANSIText(nullptr));
    EXPECT_EQ(1, b.m->setMaxPhraseLengthForUpdateWithSequence(5));
    std::vector<int> triples;
    for (unsigned x = 7, i = 0; i < 90; ++i) {
      x = x * 1103515245u + 12345u;
      const unsigned r = x >> 16;
      triples.insert(triples.end(), {static_cast<int>(60 + r % 4), static_cast<int>(4 + 4 * (r / 4 % 2)),
                                     static_cast<int>(r / 8 % 3)});
    }
    EXPECT_EQ(
        1, b.m->updateMatrixWithLongINTSequenceExt(triples.data(), static_cast<int>(triples.size() / 3), 3, 3, 0, 0));
  }
  return b;
}

// The matrices are learned once into model files beside the transcripts and loaded from there:
// where learning places an element depends on what the process allocated before, and the
// messages name positions.
Built build(Kind kind) {
  const std::string path = std::string(kTranscriptDir) + "/" + kindName(kind) + ".zmx";
  std::vector<char> name(path.c_str(), path.c_str() + path.size() + 1);
  if (!std::ifstream(path).good()) {
    Built learned = learn(kind);
    learned.m->setCurrentMatrixID(0);
    EXPECT_EQ(1, learned.full ? learned.full->saveMatrixToDisk(name.data()) : learned.m->saveMatrixToDisk(name.data()));
  }
  Built b = kind == kFullKind ? wrap(nullptr, createAndInitMatrixWithFile(name.data(), 0))
                              : wrap(createAndInitMatrixMediumWithFile(name.data(), 0), nullptr);
  EXPECT_NE(nullptr, b.m) << path;
  if (b.m) b.m->setCurrentMatrixID(0);
  if (b.full) {
    EXPECT_GT(b.full->getNumberOfSymbols(), 0) << path;
  }
  return b;
}

// ---- finding elements of submatrix 0 to damage ----
int parentOf(ZetMatrixBase* m, int p) { return p + m->getMatrixData()[p]->_offsetToElementInPrevDimension; }

int depthOf(ZetMatrixBase* m, int p) {
  int depth = 0;
  for (; p >= m->getMaxNumberOfMatrices() && depth < 100; ++depth) p = parentOf(m, p);
  return p == 0 ? depth : -1;
}

// The first element of submatrix 0 (in block order) at least minDepth deep that satisfies the
// condition; -1 when there is none.
int find(ZetMatrixMedium* m, int minDepth, const std::function<bool(ZetMatrixMediumElement*, int)>& condition) {
  for (int p = m->getMaxNumberOfMatrices(); p <= m->getMatrixStackPointer(); ++p) {
    ZetMatrixMediumElement* e = m->getMediumElement(p);
    if (e != nullptr && depthOf(m, p) >= minDepth && condition(e, p)) return p;
  }
  return -1;
}

int firstEmptySlotAfter(ZetMatrixBase* m, int p) {
  for (int q = p + 1; q < m->getMatrixBlockSize(); ++q)
    if (m->getMatrixData()[q] == nullptr) return q;
  return -1;
}

// The element at p; a case whose element was not found fails and damages a stand-in.
ZetMatrixBaseElement* at(ZetMatrixBase* m, int p) {
  static ZetMatrixBaseElement standIn;
  if (p >= 0 && m->getMatrixData()[p] != nullptr) return m->getMatrixData()[p];
  ADD_FAILURE() << "no element to damage";
  return &standIn;
}

bool written(ZetMatrixMediumElement* e, int) { return e->_writeCount > 0; }
bool hasNext(ZetMatrixMediumElement* e, int) { return e->_offsetToNextElementInDimension != 0; }
bool hasPrevious(ZetMatrixMediumElement* e, int) { return e->_offsetToPreviousElementInDimension != 0; }
bool hasChild(ZetMatrixMediumElement* e, int) { return e->_offsetToElementInNextDimension != 0; }
bool isLeaf(ZetMatrixMediumElement* e, int) { return e->_offsetToElementInNextDimension == 0; }

// The element of the full level's symbol entry of the first symbol carried in submatrix 0.
ZetMatrixElement* firstEntry(ZetMatrix* full) {
  const int carrier =
      find(full, 1, [&](ZetMatrixMediumElement*, int p) { return full->getFullElement(p)->_symbolID > 0; });
  const int entry = carrier < 0 ? -1 : full->getSymbolEntryPosition(1, full->getFullElement(carrier)->_symbolID);
  return entry < 0 ? nullptr : full->getFullElement(entry);
}

struct Damage {
  const char* name;
  int kinds;
  std::function<void(ZetMatrixMedium* m, ZetMatrix* full)> apply;
};

using M = ZetMatrixMedium*;
using F = ZetMatrix*;

const std::vector<Damage>& damages() {
  static const std::vector<Damage> table = {
      {"honest", kEveryKind, [](M, F) {}},
      {"write elements counter", kEveryKind,
       [](M m, F) { m->getMatrixInfo()->setNumberOfWriteElements(m->getNumberOfWriteElements() + 1); }},
      {"end elements counter", kEveryKind,
       [](M m, F) { m->getMatrixInfo()->setNumberOfEndElements(m->getNumberOfEndElements() + 3); }},
      {"start elements counter", kEveryKind,
       [](M m, F) { m->getMatrixMediumInfo()->setNumberOfStartElements(m->getNumberOfStartElements() + 2); }},
      {"write counts counter", kEveryKind,
       [](M m, F) { m->getMatrixInfo()->setNumberOfWriteCounts(m->getNumberOfWriteCounts() - 4); }},
      {"matrix elements counter", kEveryKind,
       [](M m, F) {
         m->getMatrixInfo()->setNumberOfMatrixElements(m->getMatrixInfo()->getNumberOfMatrixElements() + 1);
       }},
      {"next sibling link cut", kEveryKind,
       [](M m, F) { at(m, find(m, 2, hasNext))->_offsetToNextElementInDimension = 0; }},
      {"previous sibling link cut", kEveryKind,
       [](M m, F) { at(m, find(m, 2, hasPrevious))->_offsetToPreviousElementInDimension = 0; }},
      {"next sibling link out of the block", kEveryKind,
       [](M m, F) { at(m, find(m, 2, hasNext))->_offsetToNextElementInDimension = m->getMatrixBlockSize() + 10; }},
      {"previous sibling link to an empty slot", kEveryKind,
       [](M m, F) {
         const int p = find(m, 2, hasPrevious);
         at(m, p)->_offsetToPreviousElementInDimension = firstEmptySlotAfter(m, p) - p;
       }},
      {"child link out of the block", kEveryKind,
       [](M m, F) { at(m, find(m, 3, hasChild))->_offsetToElementInNextDimension = m->getMatrixBlockSize() + 10; }},
      {"child link to an empty slot", kEveryKind,
       [](M m, F) {
         const int p = find(m, 4, hasChild);
         at(m, p)->_offsetToElementInNextDimension = firstEmptySlotAfter(m, p) - p;
       }},
      {"parent link out of the block", kEveryKind,
       [](M m, F) {
         const int p = find(m, 3, isLeaf);
         at(m, p)->_offsetToElementInPrevDimension = -p - 5;
       }},
      {"parent link beyond the stack", kEveryKind,
       [](M m, F) {
         const int p = find(m, 3, isLeaf);
         at(m, p)->_offsetToElementInPrevDimension = m->getMatrixStackPointer() + 7 - p;
       }},
      {"parent link to an empty slot", kEveryKind,
       [](M m, F) {
         const int p = find(m, 2, isLeaf);
         at(m, p)->_offsetToElementInPrevDimension = firstEmptySlotAfter(m, p) - p;
       }},
      {"parent link to the root of submatrix 1", kEveryKind,
       [](M m, F) {
         const int p = find(m, 2, written);
         at(m, p)->_offsetToElementInPrevDimension = 1 - p;
       }},
      {"parent link to itself", kEveryKind,
       [](M m, F) { at(m, find(m, 2, written))->_offsetToElementInPrevDimension = 0; }},
      {"parent links in a cycle", kEveryKind,
       [](M m, F) {
         const int p = find(m, 2, hasChild);
         const int child = p + at(m, p)->_offsetToElementInNextDimension;
         at(m, p)->_offsetToElementInPrevDimension = child - p;
       }},
      {"index of an element changed", kEveryKind, [](M m, F) { at(m, find(m, 2, written))->_indexInDimension += 1; }},
      {"recorded maximal index cut", kEveryKind,
       [](M m, F) {
         ZetMatrixBaseInfo* info = m->getMatrixInfo();
         info->getMaximalIndices()[0] = (info->getMinimalIndices()[0] + info->getMaximalIndices()[0]) / 2;
       }},
      {"recorded minimal index raised", kEveryKind, [](M m, F) { m->getMatrixInfo()->getMinimalIndices()[1] += 2; }},
      {"recorded minimal index below the root", kEveryKind,
       [](M m, F) {
         // The root's own slot falls into the range of its children: the root is met as its own child.
         const int first = at(m, 0)->_offsetToElementInNextDimension;
         m->getMatrixInfo()->getMinimalIndices()[0] = -(first - at(m, first)->_indexInDimension);
       }},
      {"current dimension lowered", kEveryKind,
       [](M m, F) { m->getMatrixInfo()->_setCurrentDimension(m->getCurrentDimension() - 1); }},
      {"deepest elements hung from submatrix 1, dimension lowered", kEveryKind,
       [](M m, F) {
         // Their parents keep their child links: the walk down meets a field below the dimension
         // that holds none of its own.
         const int dimension = m->getCurrentDimension();
         for (int p = m->getMaxNumberOfMatrices(); p <= m->getMatrixStackPointer(); ++p)
           if (m->getMatrixData()[p] != nullptr && depthOf(m, p) == dimension)
             m->getMatrixData()[p]->_offsetToElementInPrevDimension = 1 - p;
         m->getMatrixInfo()->_setCurrentDimension(dimension - 1);
       }},
      {"internal dimension lowered", kEveryKind,
       [](M m, F) { m->getMatrixInfo()->_setInternalCurrentDimension(m->getCurrentDimension() - 1); }},
      {"negative write count of an inner element", kEveryKind,
       [](M m, F) { at(m, find(m, 2, hasChild))->_writeCount = -1; }},
      {"write count with successor raised", kEveryKind,
       [](M m, F) {
         const int p = find(m, 3, [](ZetMatrixMediumElement* e, int) {
           return e->_writeCount > 0 && e->_writeCountWithSuccessor > 0;
         });
         m->getMediumElement(p)->_writeCountWithSuccessor += 1;
       }},
      {"every stop fraction changed", kEveryKind,
       [](M m, F) {
         for (int p = m->getMaxNumberOfMatrices(); p <= m->getMatrixStackPointer(); ++p) {
           ZetMatrixMediumElement* e = m->getMediumElement(p);
           if (e != nullptr && depthOf(m, p) >= 0 && e->_writeCount > 1 &&
               e->_writeCountWithSuccessor == e->_writeCount)
             e->_writeCountWithSuccessor -= p % 2;
         }
       }},
      {"overdetermined ends removed", kTextKind | kTriplesKind, [](M m, F) { m->removeOverDeterminedElements(); }},
      {"root child link cut", kEveryKind, [](M m, F) { at(m, 0)->_offsetToElementInNextDimension = 0; }},
      {"kernel lengths negative", kEveryKind,
       [](M m, F) {
         m->getMatrixMediumInfo()->setLengthOfKernelOriginalSequence(-1);
         m->getMatrixMediumInfo()->setLengthOfKernelPreProcessedSequence(-2);
       }},
      {"symbols counter", kFullKind,
       [](M, F full) { full->getMatrixFullInfo()->setNumberOfSymbols(full->getNumberOfSymbols() + 1); }},
      {"downlink moved to another carrier", kFullKind,
       [](M, F full) {
         ZetMatrixElement* entry = firstEntry(full);
         const int other = find(full, 1, [&](ZetMatrixMediumElement*, int p) {
           return p != entry->_symbolDownLinkHandle && full->getFullElement(p)->_symbolID > 0;
         });
         entry->_symbolDownLinkHandle = other;
       }},
      {"downlink cleared", kFullKind, [](M, F full) { firstEntry(full)->_symbolDownLinkHandle = 0; }},
      {"downlink to an empty slot", kFullKind,
       [](M, F full) {
         firstEntry(full)->_symbolDownLinkHandle = firstEmptySlotAfter(full, full->getMaxNumberOfMatrices());
       }},
      {"downlink to an element without symbol", kFullKind,
       [](M, F full) {
         firstEntry(full)->_symbolDownLinkHandle =
             find(full, 1, [&](ZetMatrixMediumElement*, int p) { return full->getFullElement(p)->_symbolID == 0; });
       }},
      {"negative downlink of a carrier", kFullKind,
       [](M, F full) {
         const int carrier =
             find(full, 1, [&](ZetMatrixMediumElement*, int p) { return full->getFullElement(p)->_symbolID > 0; });
         full->getFullElement(carrier)->_symbolDownLinkHandle = -3;
       }},
      {"symbol level out of range", kFullKind,
       [](M, F full) { full->getMatrixFullInfo(0)->setCurrentMatrixIDLevelUp(1000); }},
  };
  return table;
}

// The messages as printed, one line per printed line, each led by the level of the message that
// began it ("\n" kept visible, so a message without a line end shows; a message of another level
// that continues a line shows its level where it begins).
struct Messages {
  std::string text;
  int level = -1;
};

void collect(int level, const char* text, void* context) {
  Messages& out = *static_cast<Messages*>(context);
  if (!out.text.empty() && out.text.back() != '\n' && level != out.level)
    out.text += "[" + std::to_string(level) + "] ";
  out.level = level;
  for (const char* c = text; *c; ++c) {
    if (out.text.empty() || out.text.back() == '\n') out.text += "  [" + std::to_string(level) + "] ";
    out.text += *c == '\n' ? std::string("\\n\n") : std::string(1, *c);
  }
}

std::string numbers(const int* values, int count) {
  std::string s;
  for (int i = 0; values != nullptr && i < count; ++i) s += (i ? " " : "") + std::to_string(values[i]);
  return s;
}

// What the tests leave in the record of the current submatrix.
std::string state(ZetMatrixMedium* m, int trim) {
  ZetMatrixMediumInfo* info = m->getMatrixMediumInfo();
  std::ostringstream s;
  s << "  after: writeCounts " << info->getNumberOfWriteCounts() << ", ends " << info->getNumberOfEndElements()
    << ", rules " << info->getNumberOfRuleElements() << ", unique " << info->getNumberOfUniqueRuleElements()
    << ", overdetermined " << info->getNumberOfOverDeterminedRules() << ", dimension " << info->getCurrentDimension()
    << ", stack " << m->getMaximalStack() << ", block " << m->getMatrixBlockSize() << "\n";
  int dims = 0;
  const int* writes = info->getWriteElementsInDimension(&dims);
  s << "  writes per depth: " << numbers(writes, dims) << "\n";
  const int* rules = info->getRulesInDimension(&dims);
  s << "  rules per depth: " << numbers(rules, dims) << "\n";
  const int* unique = info->getUniqueRulesInDimension(&dims);
  s << "  unique per depth: " << numbers(unique, dims) << "\n";
  if (trim)
    s << "  index bounds: " << numbers(info->getMinimalIndices(), info->getCurrentDimension()) << " / "
      << numbers(info->getMaximalIndices(), info->getCurrentDimension()) << "\n";
  return s.str();
}

// The transcript of one case: "== kind / damage / trim t" and what the tests did.
std::string runCase(Kind kind, const Damage& damage, int trim) {
  const std::string header = "== " + kindName(kind) + " / " + damage.name + " / trim " + std::to_string(trim);
  SCOPED_TRACE(header);
  Built b = build(kind);
  Messages out;
  out.text = header + "\n";
  if (!b.m) return out.text + "no model\n";
  auto line = [&](const std::string& text) {
    if (out.text.back() != '\n') out.text += "\n";
    out.text += text;
  };
  const int previousLevel = zetGetGlobalDebugLevel();
  const int previousDevice = zetGetGlobalDebugOutputDevice();
  zetSetGlobalDebugOutputDevice(0);
  zetSetGlobalDebugLevel(-1);
  damage.apply(b.m.get(), b.full);
  zetSetGlobalDebugLevel(5);
  zetSetDebugMessageSink(collect, &out);
  for (int id : kind == kFullKind ? std::vector<int>{0, 1} : std::vector<int>{0}) {
    b.m->setCurrentMatrixID(id);
    int write = -7, end = -7;
    // The tests of the full level hide the medium ones: call them on the matrix's own level.
    const int linear =
        b.full ? b.full->performMatrixLinearTest(&write, &end, trim) : b.m->performMatrixLinearTest(&write, &end, trim);
    line("submatrix " + std::to_string(id) + " linear: " + std::to_string(linear) + " (" + std::to_string(write) +
         ", " + std::to_string(end) + ")\n");
    write = end = -7;
    const int consistency = b.full ? b.full->performMatrixConsistencyTest(&write, &end, trim)
                                   : b.m->performMatrixConsistencyTest(&write, &end, trim);
    line("submatrix " + std::to_string(id) + " consistency: " + std::to_string(consistency) + " (" +
         std::to_string(write) + ", " + std::to_string(end) + ")\n");
    line(state(b.m.get(), trim));
  }
  zetSetDebugMessageSink(nullptr, nullptr);
  zetSetGlobalDebugLevel(previousLevel);
  zetSetGlobalDebugOutputDevice(previousDevice);
  return out.text;
}

// The recorded transcripts by their header line.
std::map<std::string, std::string> recorded() {
  std::map<std::string, std::string> cases;
  std::ifstream in(kTranscriptFile);
  std::string line, header;
  while (std::getline(in, line)) {
    if (line.rfind("== ", 0) == 0) header = line;
    if (!header.empty()) cases[header] += line + "\n";
  }
  return cases;
}

TEST(SelfTestTranscripts, DamagedMatricesGetTheRecordedWord) {
  std::vector<std::string> transcripts;
  for (Kind kind : {kTextKind, kTriplesKind, kFullKind})
    for (const Damage& damage : damages())
      if (damage.kinds & kind)
        for (int trim : {0, 1}) transcripts.push_back(runCase(kind, damage, trim));
  if (const char* update = std::getenv("ZET_UPDATE_TRANSCRIPTS"); update != nullptr && *update == '1') {
    std::ofstream out(kTranscriptFile);
    for (const std::string& t : transcripts) out << t;
    GTEST_SKIP() << "transcripts written to " << kTranscriptFile;
  }
  const std::map<std::string, std::string> expected = recorded();
  ASSERT_FALSE(expected.empty()) << "no transcripts in " << kTranscriptFile;
  EXPECT_EQ(expected.size(), transcripts.size());
  for (const std::string& t : transcripts) {
    const std::string header = t.substr(0, t.find('\n'));
    auto it = expected.find(header);
    if (it == expected.end()) {
      ADD_FAILURE() << "no recorded transcript for " << header;
      continue;
    }
    EXPECT_EQ(it->second, t) << header;
  }
}

}  // namespace
