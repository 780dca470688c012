// The facade: the order of its 147 slots, calls through the table compared with the direct
// methods of a twin matrix, and the operations with behaviour of their own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/captured_output.h"
#include "zetmatrix/flat/BBMatrix.h"
#include "zetmatrix/frame/memory.h"

namespace {

// The table position of a virtual operation: in this ABI a pointer to a virtual member holds
// 1 + the byte offset of its slot.
template <class F>
long slotOf(F member) {
  // Compilation stops where a member pointer is not two words. In that case the first word cannot
  // be read as 1 + slot offset.
  static_assert(sizeof(F) == 2 * sizeof(long));
  long words[2];
  std::memcpy(words, &member, sizeof words);
  // The code turns the stored 1 + byte offset into a slot index. On a 64-bit build, an operation
  // at offset 16 stores 17, and (17 - 1) / 8 gives slot 2.
  return (words[0] - 1) / static_cast<long>(sizeof(void*));
}

struct Slot {
  const char* name;
  long position;
};
// The stringised name travels with the slot so a failing position reports which operation moved.
#define SLOT(name) Slot { #name, slotOf(&BBMatrix::name) }

TEST(BBMatrixSlots, FollowTheListedOrderAfterTheTwoDestructors) {
  // The list order is the required table order. Entry i must sit at slot i + 2, because slots 0
  // and 1 hold the two destructors. So getZetMatrix is at 2 and applyGlobalMatrixProperties at
  // 146.
  const std::vector<Slot> slots = {
    SLOT(getZetMatrix),
    SLOT(setZetMatrix),
    SLOT(mFree),
    SLOT(getAddUpdateInfo),
    SLOT(setAddUpdateInfo),
    SLOT(getAllowLargeIndices),
    SLOT(setAllowLargeIndices),
    SLOT(getCoordinateDimension),
    SLOT(setCoordinateDimension),
    SLOT(getCurrentMatrixID),
    SLOT(setCurrentMatrixID),
    SLOT(getCurrentMatrixIDLevelDown),
    SLOT(setCurrentMatrixIDLevelDown),
    SLOT(getCurrentMatrixIDLevelUp),
    SLOT(setCurrentMatrixIDLevelUp),
    SLOT(getIsPhraseMatrix),
    SLOT(setIsPhraseMatrix),
    SLOT(getKeepSymbolsWhenRemoveOverdeterminedElements),
    SLOT(setKeepSymbolsWhenRemoveOverdeterminedElements),
    SLOT(getMatrixAILevel),
    SLOT(setMatrixAILevel),
    SLOT(getMatrixBlockSize),
    SLOT(getMatrixDescription),
    SLOT(setMatrixDescription),
    SLOT(getMatrixType),
    SLOT(setMatrixType),
    SLOT(getMaximalMatrixIndex),
    SLOT(setMaximalMatrixIndex),
    SLOT(getMaxPhraseLengthForUpdateWithSequence),
    SLOT(setMaxPhraseLengthForUpdateWithSequence),
    SLOT(getMemorySearchMethod),
    SLOT(setMemorySearchMethod),
    SLOT(getNameOfUpdateFile),
    SLOT(setNameOfUpdateFile),
    SLOT(getNumberOfMatrices),
    SLOT(setNumberOfMatrices),
    SLOT(getMaxNumberOfMatrices),
    SLOT(setMaxNumberOfMatrices),
    SLOT(getNumberOfMatrixElements),
    SLOT(getNumberOfMatrixWriteEvents),
    SLOT(getNumberOfMatrixDeleteEvents),
    SLOT(getNumberOfWriteCounts),
    SLOT(getNumberOfWriteElements),
    SLOT(getPreProcessingType),
    SLOT(setPreProcessingType),
    SLOT(getUserRandomValue),
    SLOT(setUserRandomValue),
    SLOT(getUserRandomType),
    SLOT(setUserRandomType),
    SLOT(getRestartWithTrueStartItem),
    SLOT(setRestartWithTrueStartItem),
    SLOT(getSkillOutputLevel),
    SLOT(setSkillOutputLevel),
    SLOT(getUseEndOfSequence),
    SLOT(setUseEndOfSequence),
    SLOT(getUseStartOfSequence),
    SLOT(setUseStartOfSequence),
    SLOT(getUsePhrasesForUpdateMatrixWithLongANSIText),
    SLOT(setUsePhrasesForUpdateMatrixWithLongANSIText),
    SLOT(perform1stMemoryTest),
    SLOT(showBasicProperties),
    SLOT(performMatrixLinearTest),
    SLOT(printMatrixOverallInfo),
    SLOT(setMatrixDebugOutputDevice),
    SLOT(setMatrixDebugDirectory),
    SLOT(dbPrintSuccessorObjex),
    SLOT(setInitialMatrixBlocksize),
    SLOT(existMatrixData),
    SLOT(existMatrixData32),
    SLOT(readMatrixData),
    SLOT(readMatrixData32),
    SLOT(writeMatrixElement),
    SLOT(writeMatrixElement32),
    SLOT(readMatrixElement),
    SLOT(readMatrixElement32),
    SLOT(deleteMatrixElement),
    SLOT(deleteMatrixElement32),
    SLOT(updateMatrixWithMIDIFile),
    SLOT(updateMatrixWithMIDIFiles),
    SLOT(updateMatrixWithKERNFile),
    SLOT(updateMatrixWithKERNFiles),
    SLOT(updateMatrixWithANSIFile),
    SLOT(updateMatrixWithANSIFiles),
    SLOT(updateMatrixWithLongINTSequence),
    SLOT(updateMatrixWithLongINTSequenceExt),
    SLOT(updateMatrixWithLongANSISequence),
    SLOT(updateMatrixWithLongMIDISequence),
    SLOT(removeOverDeterminedElements),
    SLOT(removeLongElements),
    SLOT(updateMatrixFromBasicLevel),
    SLOT(getEnableStopItem),
    SLOT(setEnableStopItem),
    SLOT(getSuccessorMethod),
    SLOT(setSucessorMethod),
    SLOT(initializeKernelSequenceWithOriginalSequence),
    SLOT(readObjexFromMatrix),
    SLOT(readMidiObjexsAndWriteToMidiFile),
    SLOT(readAnsiObjexsAndWriteToAnsiFile),
    SLOT(createPreviousLevelElementsFromOriginalSymbol),
    SLOT(createPreviousLevelObjexsFromOriginalSymbol),
    SLOT(saveMatrixToDisk),
    SLOT(setDefaultMatrixPropertiesForSymbols),
    SLOT(setDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta),
    SLOT(setDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndModQuanta),
    SLOT(setDefaultMatrixPropertiesForANSIText),
    SLOT(setDefaultMatrixPropertiesForIntegerSeries),
    SLOT(setGlobalDefaultMatrixPropertiesForSymbols),
    SLOT(setGlobalDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta),
    SLOT(setGlobalDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndModQuanta),
    SLOT(setGlobalDefaultMatrixPropertiesForMIDIElementsTriple_NDMT),
    SLOT(setGlobalDefaultMatrixPropertiesForMIDIElementsGMQuadruple_NDMTS),
    SLOT(setGlobalDefaultMatrixPropertiesForANSIText),
    SLOT(setGlobalSymbolDefaultMatrixPropertiesForSymbols),
    SLOT(setGlobalDefaultMatrixPropertiesForIntegerSeries),
    SLOT(setGlobalKeepSymbolsWhenRemoveOverdeterminedElements),
    SLOT(setGlobalIsPhraseMatrix),
    SLOT(setGlobalPreProcessingType),
    SLOT(setGlobalNameOfUpdateFile),
    SLOT(setGlobalMaxPhraseLengthForUpdateWithSequence),
    SLOT(setGlobalSymbolMaxPhraseLengthForUpdateWithSequence),
    SLOT(setGlobalUseStartOfSequence),
    SLOT(setGlobalSymbolUseStartOfSequence),
    SLOT(setGlobalUseEndOfSequence),
    SLOT(setGlobalSymbolUseEndOfSequence),
    SLOT(setGlobalUsePhrasesForUpdateMatrixWithLongANSIText),
    SLOT(setGlobalSkillOutputLevel),
    SLOT(setGlobalSuccessorMethod),
    SLOT(setGlobalRestartWithTrueStartItem),
    SLOT(setGlobalEnableStopItem),
    SLOT(setGlobalIncludeOverdeterminedRules),
    SLOT(setGlobalAddUpdateInfo),
    SLOT(setGlobalMidiTimeSignatureNom),
    SLOT(setGlobalMidiTimeSignatureDenom),
    SLOT(setGlobalLanguage),
    SLOT(setGlobalMidiSubType),
    SLOT(setGlobalMidiSoundID),
    SLOT(setGlobalMidiNoteOnQuantization),
    SLOT(setGlobalMidiDurationQuantization),
    SLOT(setGlobalMidiTrackAnalyze),
    SLOT(setGlobalMusicStyle),
    SLOT(setGlobalMatrixType),
    SLOT(setGlobalAllowLargeIndices),
    SLOT(setGlobalCoordinateDimension),
    SLOT(setGlobalMemorySearchMethod),
    SLOT(applyGlobalMatrixProperties),
  };
  // The count of 145 listed operations plus the two destructors gives the 147 slots. Adding or
  // dropping an operation in the class without updating this list fails here.
  ASSERT_EQ(145u, slots.size());
  for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(static_cast<long>(i) + 2, slots[i].position) << slots[i].name;
}

// Calls a slot by its position in the object's table.
template <class R, class... A>
R callSlot(BBMatrix* facade, int position, A... args) {
  using Entry = R (*)(BBMatrix*, A...);
  // The object's first word points to its table. Each entry is called with the facade as an
  // explicit first argument, standing in for the hidden this argument of this ABI.
  Entry* table = *reinterpret_cast<Entry**>(facade);
  return table[position](facade, args...);
}

TEST(BBMatrixSlots, CallsThroughTheTableByPosition) {
  BBMatrix* facade = createBBMatrix();
  ASSERT_NE(facade, nullptr);
  auto* matrix = static_cast<ZetMatrix*>(facade->getZetMatrix());
  // The positions used here follow the list above. getZetMatrix is entry 0, so slot 2.
  // getCurrentMatrixID and setCurrentMatrixID are entries 9 and 10, so slots 11 and 12.
  // perform1stMemoryTest is entry 59, so slot 61. applyGlobalMatrixProperties is entry 144, so
  // slot 146.
  EXPECT_EQ(matrix, callSlot<void*>(facade, 2));                   // getZetMatrix
  callSlot<void, int>(facade, 12, 2);                               // setCurrentMatrixID
  EXPECT_EQ(2, matrix->getCurrentMatrixID());
  EXPECT_EQ(2, callSlot<int>(facade, 11));                          // getCurrentMatrixID
  // Called with null output pointers, the operation is expected to return -2 rather than
  // dereference them.
  EXPECT_EQ(-2, (callSlot<int, int, int*, int*, int>(facade, 61, 7, nullptr, nullptr, 0)));  // perform1stMemoryTest
  EXPECT_EQ(1, callSlot<int>(facade, 146));                         // applyGlobalMatrixProperties
  deleteBBMatrix(facade);
}

// The facade wraps its own matrix m, while twin is a separate matrix used through its direct
// methods. Each test applies the same calls to both, so the two stay in step and their results can
// be compared one to one.
class FacadeAndTwin : public testing::Test {
 protected:
  void SetUp() override {
    facade = createBBMatrix();
    ASSERT_NE(facade, nullptr);
    m = static_cast<ZetMatrix*>(facade->getZetMatrix());
    twin = createAndInitMatrix();
    ASSERT_NE(twin, nullptr);
  }
  void TearDown() override {
    deleteBBMatrix(facade);
    deleteMatrix(twin);
  }
  // The process id in the name keeps test runs in parallel processes from sharing temporary files.
  std::string temp(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("zet_facade_" + std::to_string(getpid()) + "_" + name)).string();
  }
  BBMatrix* facade = nullptr;
  ZetMatrix* m = nullptr;
  ZetMatrix* twin = nullptr;
};

// Every accessor pair: the setter through the facade and on the twin, then both getters.
TEST_F(FacadeAndTwin, AccessorsMatchTheDirectMethods) {
// PAIR compares the two setters' results and then the two getters. VOID_PAIR is for setters whose
// results are not compared. Both run the setter on facade and twin, so later pairs see the same
// state on each side.
#define PAIR(get, set, value)                            \
  EXPECT_EQ(facade->set(value), twin->set(value)) << #set; \
  EXPECT_EQ(facade->get(), twin->get()) << #get;
#define VOID_PAIR(get, set, value) \
  facade->set(value);              \
  twin->set(value);                \
  EXPECT_EQ(facade->get(), twin->get()) << #get;
  PAIR(getAddUpdateInfo, setAddUpdateInfo, 1)
  PAIR(getAllowLargeIndices, setAllowLargeIndices, 1)
  PAIR(getCoordinateDimension, setCoordinateDimension, 2)
  VOID_PAIR(getCurrentMatrixID, setCurrentMatrixID, 1)
  PAIR(getCurrentMatrixIDLevelDown, setCurrentMatrixIDLevelDown, 0)
  PAIR(getCurrentMatrixIDLevelUp, setCurrentMatrixIDLevelUp, 2)
  PAIR(getIsPhraseMatrix, setIsPhraseMatrix, 0)
  PAIR(getKeepSymbolsWhenRemoveOverdeterminedElements, setKeepSymbolsWhenRemoveOverdeterminedElements, 0)
  VOID_PAIR(getMatrixAILevel, setMatrixAILevel, 1)
  EXPECT_EQ(facade->getMatrixBlockSize(), twin->getMatrixBlockSize());
  char description[] = "facade test";
  facade->setMatrixDescription(description);
  twin->setMatrixDescription(description);
  EXPECT_STREQ(facade->getMatrixDescription(), twin->getMatrixDescription());
  PAIR(getMatrixType, setMatrixType, 3)
  PAIR(getMaximalMatrixIndex, setMaximalMatrixIndex, 1000)
  PAIR(getMaxPhraseLengthForUpdateWithSequence, setMaxPhraseLengthForUpdateWithSequence, 7)
  VOID_PAIR(getMemorySearchMethod, setMemorySearchMethod, 1)
  char updateFile[] = "updates";
  facade->setNameOfUpdateFile(updateFile);
  twin->setNameOfUpdateFile(updateFile);
  EXPECT_STREQ(facade->getNameOfUpdateFile(), twin->getNameOfUpdateFile());
  VOID_PAIR(getNumberOfMatrices, setNumberOfMatrices, 3)
  PAIR(getMaxNumberOfMatrices, setMaxNumberOfMatrices, 4)
  EXPECT_EQ(facade->getNumberOfMatrixElements(), twin->getNumberOfMatrixElements());
  // Here the facade's getter names differ from the direct ones (getNumberOfMatrixWriteEvents
  // against getNumberOfWriteEvents). The pairing is by meaning, so a mix-up would show as a
  // mismatch.
  EXPECT_EQ(facade->getNumberOfMatrixWriteEvents(), twin->getNumberOfWriteEvents());
  EXPECT_EQ(facade->getNumberOfMatrixDeleteEvents(), twin->getNumberOfDeleteEvents());
  EXPECT_EQ(facade->getNumberOfWriteCounts(), twin->getNumberOfWriteCounts());
  EXPECT_EQ(facade->getNumberOfWriteElements(), twin->getNumberOfWriteElements());
  PAIR(getPreProcessingType, setPreProcessingType, 1000)
  VOID_PAIR(getUserRandomValue, setUserRandomValue, 4711LL)
  VOID_PAIR(getUserRandomType, setUserRandomType, 1)
  PAIR(getRestartWithTrueStartItem, setRestartWithTrueStartItem, 1)
  PAIR(getSkillOutputLevel, setSkillOutputLevel, 5)
  PAIR(getUseEndOfSequence, setUseEndOfSequence, 1)
  PAIR(getUseStartOfSequence, setUseStartOfSequence, 1)
  PAIR(getUsePhrasesForUpdateMatrixWithLongANSIText, setUsePhrasesForUpdateMatrixWithLongANSIText, 1)
  PAIR(getEnableStopItem, setEnableStopItem, 1)
  PAIR(getSuccessorMethod, setSucessorMethod, 1)
#undef PAIR
#undef VOID_PAIR
}

TEST_F(FacadeAndTwin, ProfilesAndGlobalParametersMatchTheDirectMethods) {
#define SAME(call) EXPECT_EQ(facade->call, twin->call) << #call;
  // Each profile call gets a null argument on both sides. The keep-symbols flag is then 0 after
  // the symbol profile and 1 after the remaining profiles.
  SAME(setDefaultMatrixPropertiesForSymbols(nullptr))
  EXPECT_EQ(0, facade->getKeepSymbolsWhenRemoveOverdeterminedElements());
  SAME(setDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta(nullptr))
  SAME(setDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndModQuanta(nullptr))
  SAME(setDefaultMatrixPropertiesForIntegerSeries(nullptr))
  SAME(setDefaultMatrixPropertiesForANSIText(nullptr))
  EXPECT_EQ(1, facade->getKeepSymbolsWhenRemoveOverdeterminedElements());
  SAME(setGlobalDefaultMatrixPropertiesForSymbols())
  SAME(setGlobalDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta())
  SAME(setGlobalDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndModQuanta())
  SAME(setGlobalDefaultMatrixPropertiesForMIDIElementsTriple_NDMT())
  SAME(setGlobalDefaultMatrixPropertiesForMIDIElementsGMQuadruple_NDMTS())
  SAME(setGlobalDefaultMatrixPropertiesForIntegerSeries())
  SAME(setGlobalSymbolDefaultMatrixPropertiesForSymbols())
  SAME(setGlobalDefaultMatrixPropertiesForANSIText())
#undef SAME
#define GLOBAL(Name, value)                                       \
  facade->setGlobal##Name(value);                                \
  twin->setGlobal##Name(value);                                  \
  EXPECT_EQ(static_cast<long long>(m->getGlobal##Name()), static_cast<long long>(twin->getGlobal##Name())) << #Name;
  GLOBAL(KeepSymbolsWhenRemoveOverdeterminedElements, 0)
  GLOBAL(IsPhraseMatrix, 1)
  GLOBAL(PreProcessingType, 1000)
  GLOBAL(MaxPhraseLengthForUpdateWithSequence, 9)
  GLOBAL(UseStartOfSequence, 1)
  GLOBAL(UseEndOfSequence, 1)
  GLOBAL(UsePhrasesForUpdateMatrixWithLongANSIText, 0)
  GLOBAL(SkillOutputLevel, 6)
  GLOBAL(SuccessorMethod, 0)
  GLOBAL(RestartWithTrueStartItem, 1)
  GLOBAL(EnableStopItem, 1)
  GLOBAL(IncludeOverdeterminedRules, 1)
  GLOBAL(AddUpdateInfo, 1)
  GLOBAL(MidiTimeSignatureNom, 3)
  GLOBAL(MidiTimeSignatureDenom, 4)
  GLOBAL(Language, 2)
  GLOBAL(MidiSubType, 1)
  GLOBAL(MidiNoteOnQuantization, 768)
  GLOBAL(MidiDurationQuantization, 384)
  GLOBAL(MidiTrackAnalyze, 1)
  GLOBAL(MatrixType, 3)
  GLOBAL(AllowLargeIndices, 0)
  GLOBAL(CoordinateDimension, 1)
  GLOBAL(MemorySearchMethod, 1)
#undef GLOBAL
  facade->setGlobalMidiSoundID(2);
  // These globals and the symbol settings are set only through the facade. They are checked
  // against m alone, not against the twin.
  EXPECT_EQ(2, static_cast<int>(m->getGlobalMidiSoundID()));
  facade->setGlobalMusicStyle(1);
  EXPECT_EQ(1, static_cast<int>(m->getGlobalMusicStyle()));
  char name[] = "global updates";
  facade->setGlobalNameOfUpdateFile(name);
  EXPECT_STREQ(name, m->getGlobalNameOfUpdateFile());
  facade->setGlobalSymbolMaxPhraseLengthForUpdateWithSequence(3);
  facade->setGlobalSymbolUseStartOfSequence(1);
  facade->setGlobalSymbolUseEndOfSequence(1);
  EXPECT_EQ(3, m->getGlobalSymbolMaxPhraseLengthForUpdateWithSequence());
  EXPECT_EQ(1, m->getGlobalSymbolUseStartOfSequence());
  EXPECT_EQ(1, m->getGlobalSymbolUseEndOfSequence());
  // The global keep-symbols flag reaches the current submatrix with the global properties.
  facade->setGlobalKeepSymbolsWhenRemoveOverdeterminedElements(0);
  // With the global flag at 0, applying the global properties makes the current submatrix report 0
  // as well.
  EXPECT_EQ(twin->applyGlobalMatrixProperties(), facade->applyGlobalMatrixProperties());
  EXPECT_EQ(0, facade->getKeepSymbolsWhenRemoveOverdeterminedElements());
}

// Each char goes through unsigned char, so bytes at or above 0x80 become 128 to 255, never
// negative indices.
std::vector<int> bytes(const std::string& text) {
  std::vector<int> v;
  for (char c : text) v.push_back(static_cast<unsigned char>(c));
  return v;
}

// Learning, element access, pruning, tests and generation on both, compared step by step.
TEST_F(FacadeAndTwin, LearningGenerationAndMaintenanceMatchTheDirectMethods) {
  std::vector<int> text = bytes("the cat sat on the mat and the cat ran off the mat");
  // Each side gets its own buffer because the update calls take a non-const int pointer. Whatever
  // one call does to its input cannot reach the other.
  std::vector<int> copy = text;
  // Configuring through m reaches the facade's matrix directly, so both sides start learning from
  // identical properties.
  for (ZetMatrix* x : {m, twin}) {
    x->setMatrixAILevel(1);
    ASSERT_EQ(1, x->setDefaultMatrixPropertiesForANSIText(nullptr));
    ASSERT_EQ(1, x->setMaxPhraseLengthForUpdateWithSequence(5));
  }
  EXPECT_EQ(twin->updateMatrixWithLongANSISequence(copy.data(), static_cast<int>(copy.size())),
            facade->updateMatrixWithLongANSISequence(text.data(), static_cast<int>(text.size())));
  text = copy = bytes("a mat");
  EXPECT_EQ(twin->updateMatrixWithLongINTSequence(copy.data(), 5), facade->updateMatrixWithLongINTSequence(text.data(), 5));
  text = copy = bytes("the rat");
  EXPECT_EQ(twin->updateMatrixWithLongINTSequenceExt(copy.data(), 7, 3, 1, 1000, 0),
            facade->updateMatrixWithLongINTSequenceExt(text.data(), 7, 3, 1, 1000, 0));
  EXPECT_EQ(twin->getNumberOfWriteElements(), facade->getNumberOfWriteElements());

  std::vector<int> cat = bytes("cat");
  int a[4] = {}, b[4] = {};
  EXPECT_EQ(twin->existMatrixData(cat.data(), 3), facade->existMatrixData(cat.data(), 3));
  // All four output values from the read must match, along with the return value.
  EXPECT_EQ(twin->readMatrixData(cat.data(), 3, &a[0], &a[1], &a[2], &a[3]),
            facade->readMatrixData(cat.data(), 3, &b[0], &b[1], &b[2], &b[3]));
  EXPECT_EQ(0, std::memcmp(a, b, sizeof a));
  int found = 0;
  // readMatrixElement's found output must equal what existMatrixData reports for the same vector.
  EXPECT_EQ(twin->readMatrixData(cat.data(), 3, &a[0], &a[1]), facade->readMatrixElement(cat.data(), 3, &found));
  EXPECT_EQ(twin->existMatrixData(cat.data(), 3), found);
  std::vector<int> fresh = {1, 2, 3};
  EXPECT_EQ(twin->writeMatrixElement(fresh.data(), 3, 99), facade->writeMatrixElement(fresh.data(), 3, 99));
  EXPECT_EQ(99, facade->readMatrixElement(fresh.data(), 3, &found));
  // Both sides delete the written vector, so the tests that follow run on the same element set.
  EXPECT_EQ(twin->deleteMatrixElement(fresh.data(), 3, 0), facade->deleteMatrixElement(fresh.data(), 3, 0));

  int w1 = 0, e1 = 0, w2 = 0, e2 = 0;
  EXPECT_EQ(twin->performMatrixLinearTest(&w1, &e1, 0), facade->performMatrixLinearTest(&w2, &e2, 0));
  EXPECT_EQ(w1, w2);
  EXPECT_EQ(twin->perform1stMemoryTest(2, &w1, &e1, 0), facade->perform1stMemoryTest(2, &w2, &e2, 0));
  EXPECT_EQ(e1, e2);

  std::vector<int> start = bytes("the ");
  copy = start;
  // Both generators start from the same kernel sequence. The ten draws below must then agree: a
  // null on both sides together, equal first items and equal probabilities.
  EXPECT_EQ(twin->initializeKernelSequenceWithOriginalSequence(copy.data(), 4, 1),
            facade->initializeKernelSequenceWithOriginalSequence(start.data(), 4, 1));
  double p1 = 0, s1 = 0, p2 = 0, s2 = 0;
  for (int i = 0; i < 10; ++i) {
    int* x = twin->readObjexFromMatrix(&p1, &s1);
    int* y = facade->readObjexFromMatrix(&p2, &s2);
    ASSERT_EQ(x == nullptr, y == nullptr);
    if (x) {
      EXPECT_EQ(x[0], y[0]);
    }
    EXPECT_DOUBLE_EQ(p1, p2);
  }
  {
    // The capture takes what the print operations emit. Only dbPrintSuccessorObjex's return value
    // is compared.
    CapturedOutput out(0);
    EXPECT_EQ(twin->dbPrintSuccessorObjex(cat.data(), 0), facade->dbPrintSuccessorObjex(cat.data(), 0));
    facade->showBasicProperties();
    facade->printMatrixOverallInfo();
  }

  // The symbol level: both segment the same text and expand the same symbol.
  text = copy = bytes("the cat sat on the mat");
  EXPECT_EQ(twin->updateMatrixFromBasicLevel(copy.data(), static_cast<int>(copy.size())),
            facade->updateMatrixFromBasicLevel(text.data(), static_cast<int>(text.size())));
  // A negative level-up ID means the segmentation gave no upper submatrix. In that case the symbol
  // expansion checks are skipped.
  const int up = facade->getCurrentMatrixIDLevelUp();
  if (up >= 0) {
    m->setCurrentMatrixID(up);
    twin->setCurrentMatrixID(up);
    int l1 = 0, l2 = 0;
    int* x = twin->createPreviousLevelElementsFromOriginalSymbol(257, &l1);
    int* y = facade->createPreviousLevelElementsFromOriginalSymbol(257, &l2);
    EXPECT_EQ(l1, l2);
    if (x && y) {
      EXPECT_EQ(0, std::memcmp(x, y, sizeof(int) * l1));
    }
    // The twin's buffer is released with s_Free and the facade's with its own mFree, so each
    // allocation goes back through the interface that returned it.
    s_Free(x);
    facade->mFree(y);
    int n1 = 0, n2 = 0;
    int** ox = twin->createPreviousLevelObjexsFromOriginalSymbol(257, &n1);
    int** oy = facade->createPreviousLevelObjexsFromOriginalSymbol(257, &n2);
    EXPECT_EQ(n1, n2);
    s_Free(ox);
    s_Free(oy);
    // Returning both matrices to submatrix 0 keeps the pruning and element counts below
    // comparable.
    m->setCurrentMatrixID(0);
    twin->setCurrentMatrixID(0);
  }

  EXPECT_EQ(twin->removeOverDeterminedElements(), facade->removeOverDeterminedElements());
  EXPECT_EQ(twin->removeLongElements(3), facade->removeLongElements(3));
  EXPECT_EQ(twin->getNumberOfMatrixElements(), facade->getNumberOfMatrixElements());

  std::string out1 = temp("twin.txt"), out2 = temp("facade.txt");
  // Separate output files keep the two writes from overwriting each other while their results are
  // compared.
  EXPECT_EQ(twin->readAnsiObjexsAndWriteToAnsiFile(20, out1.data()), facade->readAnsiObjexsAndWriteToAnsiFile(20, out2.data()));
  std::string saved = temp("saved.zmatrix");
  EXPECT_EQ(1, facade->saveMatrixToDisk(saved.data()));
  // Reloading through the file factory must give the same write-element count, so the facade's
  // save carries the learned content.
  BBMatrix* loaded = createBBMatrixWithFile(saved.data(), 0);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(facade->getNumberOfWriteElements(), loaded->getNumberOfWriteElements());
  deleteBBMatrix(loaded);
  for (const std::string& f : {out1, out2, saved}) std::filesystem::remove(f);
}

TEST_F(FacadeAndTwin, MusicAndFolderSlots) {
  std::string empty = temp("empty_dir");
  std::filesystem::create_directories(empty);
  // count starts at 5 so that reading 0 afterwards shows the call wrote it for the empty folder.
  int count = 5;
  EXPECT_EQ(1, facade->updateMatrixWithMIDIFiles(empty.data(), 1, &count));
  EXPECT_EQ(0, count);
  count = 5;
  EXPECT_EQ(1, facade->updateMatrixWithKERNFiles(empty.data(), 1, &count));
  EXPECT_EQ(0, count);
  count = 0;
  EXPECT_EQ(1, facade->updateMatrixWithANSIFiles(empty.data(), 1, &count));
  EXPECT_EQ(0, count);
  std::string textFile = empty + "/page.txt";
  {
    FILE* f = std::fopen(textFile.c_str(), "wb");
    std::fputs("a small page of text\n", f);
    std::fclose(f);
  }
  ASSERT_EQ(1, m->setDefaultMatrixPropertiesForANSIText(nullptr));
  ASSERT_EQ(1, twin->setDefaultMatrixPropertiesForANSIText(nullptr));
  int c1 = 0, c2 = 0;
  EXPECT_EQ(twin->updateMatrixWithANSIFile(textFile.data(), &c1, 0), facade->updateMatrixWithANSIFile(textFile.data(), &c2));
  EXPECT_EQ(c1, c2);
  count = 0;
  // With the one text page now in the folder, the folder update must count what the single-file
  // update of that page counted.
  EXPECT_EQ(1, facade->updateMatrixWithANSIFiles(empty.data(), 0, &count));
  EXPECT_EQ(c1, count);
  std::string missing = empty + "/missing.mid";
  c1 = c2 = 0;
  EXPECT_EQ(twin->updateMatrixWithMIDIFile(missing.data(), &c1), facade->updateMatrixWithMIDIFile(missing.data(), &c2));
  std::string missingKern = empty + "/missing.krn";
  EXPECT_EQ(twin->updateMatrixWithKERNFile(missingKern.data(), &c1), facade->updateMatrixWithKERNFile(missingKern.data(), &c2));
  std::vector<int> notes = {60, 0, 62, 3072};
  int n = -1;
  // The facade's form takes an extra output for the count, which the direct form lacks. Only the
  // two return values are compared.
  EXPECT_EQ(twin->updateMatrixWithLongMIDISequence(notes.data(), 2), facade->updateMatrixWithLongMIDISequence(notes.data(), 2, &n));
  std::string midi = empty + "/out.mid";
  EXPECT_EQ(twin->readMidiObjexsAndWriteToMidiFile(4, midi.data()), facade->readMidiObjexsAndWriteToMidiFile(4, midi.data()));
  std::filesystem::remove_all(empty);
}

TEST_F(FacadeAndTwin, OperationsWithTheirOwnChecks) {
  int w = 7, e = 7;
  // w and e start at 7 so that reading 0 afterwards shows the call wrote them even though it
  // returned -2.
  EXPECT_EQ(-2, facade->perform1stMemoryTest(0, &w, &e, 0));
  EXPECT_EQ(0, w);
  EXPECT_EQ(0, e);
  // With dimension 4, the 32 operations refuse the pair. They return 0, print the message asking
  // for 2, and leave found at its 42.
  ASSERT_EQ(1, facade->setCoordinateDimension(4));
  int values[2] = {5, 6};
  int found = 42;
  {
    CapturedOutput out(0);
    EXPECT_EQ(0, facade->readMatrixElement32(values, 2, &found));
    EXPECT_EQ(0, facade->deleteMatrixElement32(values, 2, 0));
    EXPECT_NE(out.text().find("error from readMatrixElement32: illegal coordinate dimension. Please set to 2!\n"),
              std::string::npos);
  }
  EXPECT_EQ(42, found);
  ASSERT_EQ(1, facade->setCoordinateDimension(2));
  // Large indices are switched on before the 32-bit write, and the write then returns 1.
  ASSERT_EQ(1, facade->setAllowLargeIndices(1));
  EXPECT_EQ(1, facade->writeMatrixElement32(values, 2, 77));
  EXPECT_EQ(facade->existMatrixData32(values, 2), m->existMatrixData32(values, 2));
  EXPECT_EQ(77, facade->readMatrixElement32(values, 2, &found));
  EXPECT_GT(found, 0);
  int code = 0, count = 0, ws = 0, wp = 0;
  // The detailed 32-bit read reports the value and a count of 1 for the single write.
  EXPECT_EQ(77, facade->readMatrixData32(values, 2, &code, &count, &ws, &wp));
  EXPECT_EQ(1, count);
  EXPECT_EQ(1, facade->deleteMatrixElement32(values, 2, 0));
  EXPECT_LE(facade->existMatrixData32(values, 2), 0);
  // Setting the initial block size changes the size reported by getMatrixBlockSize.
  EXPECT_EQ(1, facade->setInitialMatrixBlocksize(100000));
  EXPECT_EQ(100000, facade->getMatrixBlockSize());
  facade->setMatrixDebugOutputDevice(0);
  char directory[] = ".";
  facade->setMatrixDebugDirectory(directory);
  // mFree takes memory from s_Malloc and also accepts null.
  int* memory = static_cast<int*>(s_Malloc(16));
  facade->mFree(memory);
  facade->mFree(nullptr);
  // A matrix handed over with setZetMatrix stays the host's to delete.
  ZetMatrix* own = m;
  facade->setZetMatrix(twin);
  EXPECT_EQ(twin, facade->getZetMatrix());
  facade->setZetMatrix(own);
}

TEST(BBMatrixFactories, FileAndDebugFactoriesHoldTheirMatrix) {
  char missing[] = "/nonexistent/zet_facade.zmatrix";
  // A file that cannot be opened makes the file factory return null instead of an empty facade.
  EXPECT_EQ(nullptr, createBBMatrixWithFile(missing, 0));
  char directory[] = "";
  BBMatrix* facade = createBBMatrixWithDebugParameters(0, -1, directory);
  ASSERT_NE(facade, nullptr);
  EXPECT_NE(nullptr, facade->getZetMatrix());
  deleteBBMatrix(facade);
  // deleteBBMatrix accepts null. createMatrixBB and deleteMatrixBB form their own pair, working on
  // an untyped pointer.
  deleteBBMatrix(nullptr);
  void* matrix = createMatrixBB();
  ASSERT_NE(matrix, nullptr);
  deleteMatrixBB(matrix);
}

}  // namespace
