// The full-level information record in its file form, and full-level matrix files: save and
// reload, and lower-level files read into a full matrix.
#include <cstdio>

#include "symbols_test_util.h"
#include "zetmatrix/storage/factories.h"

namespace {

int32_t intAt(const std::vector<unsigned char>& bytes, size_t offset) {
  int32_t v;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

// Relies on the file position standing at the end of what was just written, so ftell gives the
// byte count; it rewinds, reads everything back and leaves the position at the end again.
std::vector<unsigned char> contents(FILE* file) {
  std::vector<unsigned char> bytes(static_cast<size_t>(ftell(file)));
  rewind(file);
  EXPECT_EQ(fread(bytes.data(), 1, bytes.size(), file), bytes.size());
  return bytes;
}

// The medium record is written alone first only to learn its byte size; the full record must be
// exactly that size plus five 4-byte fields, and two full records written back to back must each
// read back whole.
TEST(SymbolInfoRecord, FileFormAppendsFiveFieldsAndReadsBack) {
  ZetMatrixInfo written;
  ASSERT_EQ(written.initMatrixInfo(2), 1);
  written.setCurrentMatrixIDLevelDown(0);
  written.setCurrentMatrixIDLevelUp(3);
  written.setNumberOfSymbols(12);
  written.incrementNewSymbol();
  written.setKeepSymbolsWhenRemoveOverdeterminedElements(0);
  ZetMatrixMediumInfo medium;
  ASSERT_EQ(medium.initMatrixInfo(2), 1);

  FILE* mediumFile = tmpfile();
  ASSERT_EQ(medium.writeUpdateInfo(mediumFile, 0), 1);
  const std::vector<unsigned char> mediumBytes = contents(mediumFile);
  fclose(mediumFile);

  FILE* file = tmpfile();
  ASSERT_EQ(written.writeUpdateInfo(file, 0), 1);
  ASSERT_EQ(written.writeUpdateInfo(file, 0), 1);  // two records back to back
  const std::vector<unsigned char> bytes = contents(file);
  // Five int32 fields add 20 bytes to the medium form, so each full record is the medium size plus
  // 20 and the file holds twice that.
  const size_t size = mediumBytes.size() + 20;
  ASSERT_EQ(bytes.size(), 2 * size);
  // The leading length word counts the whole record, medium part and the five fields, and matches
  // getUpdateInfoSize.
  EXPECT_EQ(intAt(bytes, 0), static_cast<int32_t>(size));  // the length word counts the five fields
  EXPECT_EQ(written.getUpdateInfoSize(), static_cast<int>(size));
  EXPECT_EQ(intAt(bytes, 8), 2);                            // update-info type
  // File order is level down, level up, symbol count, new symbol, keep flag; 257 comes from the
  // default counter 256 plus the one incrementNewSymbol call.
  const int32_t expected[5] = {0, 3, 12, 257, 0};
  // The five fields sit directly after the medium part, one every 4 bytes.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(intAt(bytes, mediumBytes.size() + 4 * k), expected[k]) << k;

  rewind(file);
  for (int record = 0; record < 2; ++record) {
    ZetMatrixInfo read;
    ASSERT_EQ(read.readUpdateInfo(file, 0), 1);
    // Each read consumes exactly one record, so the position lands on size after the first and 2 *
    // size after the second.
    EXPECT_EQ(ftell(file), static_cast<long>((record + 1) * size));
    EXPECT_EQ(read.getMatrixID(), 2);
    EXPECT_EQ(read.getCurrentMatrixIDLevelDown(), 0);
    EXPECT_EQ(read.getCurrentMatrixIDLevelUp(), 3);
    EXPECT_EQ(read.getNumberOfSymbols(), 12);
    EXPECT_EQ(read.getNewSymbol(), 257);
    EXPECT_EQ(read.getKeepSymbolsWhenRemoveOverdeterminedElements(), 0);
  }
  // Cut short or hostile: refused.
  rewind(file);
  // Only the first record is kept; its last 4 bytes are the keep-symbols field, which the reader
  // accepts only as 0 or 1, so 7 makes it return -1.
  std::vector<unsigned char> damaged(bytes.begin(), bytes.begin() + static_cast<long>(size));
  damaged[size - 4] = 7;  // keep-symbols 7
  FILE* bad = tmpfile();
  fwrite(damaged.data(), 1, damaged.size(), bad);
  rewind(bad);
  ZetMatrixInfo refused;
  {
    // Keeps the refusal message the read prints out of the test output.
    CapturedOutput out(0);
    EXPECT_EQ(refused.readUpdateInfo(bad, 0), -1);
  }
  fclose(bad);
  FILE* shortFile = tmpfile();
  // The copy stops 8 bytes short, inside the five fields, and the read must fail with -1 instead
  // of taking a partial record.
  fwrite(bytes.data(), 1, size - 8, shortFile);
  rewind(shortFile);
  ZetMatrixInfo cut;
  EXPECT_EQ(cut.readUpdateInfo(shortFile, 0), -1);
  fclose(shortFile);
  fclose(file);
}

// A full-level record reads basic and medium records too: it stops where they end, keeps their
// type, and fills the five fields it did not find with the fresh defaults -1, -1, 0, 256 and 1.
TEST(SymbolInfoRecord, LowerLevelRecordsReadWithDefaults) {
  ZetMatrixBaseInfo basic;
  ZetMatrixMediumInfo medium;
  ZetMatrixBaseInfo* lower[] = {&basic, &medium};
  for (ZetMatrixBaseInfo* record : lower) {
    ASSERT_EQ(record->initMatrixInfo(1), 1);
    FILE* file = tmpfile();
    ASSERT_EQ(record->writeUpdateInfo(file, 0), 1);
    const long end = ftell(file);
    rewind(file);
    ZetMatrixInfo read;
    ASSERT_EQ(read.readUpdateInfo(file, 0), 1);
    EXPECT_EQ(ftell(file), end);
    EXPECT_EQ(read.getUpdateInfoType(), record->getUpdateInfoType());
    EXPECT_EQ(read.getCurrentMatrixIDLevelDown(), -1);
    EXPECT_EQ(read.getCurrentMatrixIDLevelUp(), -1);
    EXPECT_EQ(read.getNumberOfSymbols(), 0);
    EXPECT_EQ(read.getNewSymbol(), 256);  // raised records hand out 257 first, like fresh ones
    EXPECT_EQ(read.getKeepSymbolsWhenRemoveOverdeterminedElements(), 1);
    fclose(file);
  }
}

// The snapshot holds the same five fields in another order than the file: keep flag, level down,
// level up, symbol count, new symbol; here 1, -1, 2, 5, 256.
TEST(SymbolInfoRecord, DeInitAndSnapshot) {
  ZetMatrixInfo info;
  ASSERT_EQ(info.initMatrixInfo(0), 1);
  info.setCurrentMatrixIDLevelUp(2);
  info.setNumberOfSymbols(5);
  auto* snapshot = static_cast<unsigned char*>(info.getGlobalMatrixInfoParameters());
  ASSERT_NE(snapshot, nullptr);
  int32_t fields[5];
  std::memcpy(fields, snapshot + kZetSnapshotKeepSymbols, sizeof fields);
  EXPECT_EQ(fields[0], 1);
  EXPECT_EQ(fields[1], -1);
  EXPECT_EQ(fields[2], 2);
  EXPECT_EQ(fields[3], 5);
  EXPECT_EQ(fields[4], 256);
  {
    CapturedOutput out(1);
    info.printMatrixInfo();
    EXPECT_NE(out.text().find("matrixIDLevelUp: 2: \n"), std::string::npos);
    EXPECT_NE(out.text().find("numberOfSymbolsInMatrix: 5\n"), std::string::npos);
  }
  {
    CapturedOutput out(1);
    // A second init only warns and resets, so the level-up link set to 2 before is -1 again
    // afterwards.
    ASSERT_EQ(info.initMatrixInfo(0), 1);  // again: warns and starts fresh
    EXPECT_NE(out.text().find("initMatrixInfo: warning: matrixInfo already initialized, reinitializing...\n"),
              std::string::npos);
  }
  EXPECT_EQ(info.getCurrentMatrixIDLevelUp(), -1);
  // After deInit the record reports not initialized and every symbol field reads -1, the keep flag
  // included.
  info.deInitMatrixInfo();
  EXPECT_FALSE(info.isInitialized());
  EXPECT_EQ(info.getCurrentMatrixIDLevelDown(), -1);
  EXPECT_EQ(info.getNumberOfSymbols(), -1);
  EXPECT_EQ(info.getNewSymbol(), -1);
  EXPECT_EQ(info.getKeepSymbolsWhenRemoveOverdeterminedElements(), -1);
}

// Every block position of a and b holds the same record (or is empty in both).
void expectSameBlock(ZetMatrixBase* a, ZetMatrixBase* b, size_t recordBytes) {
  // Positions 0 through the stack pointer are compared; only the first recordBytes bytes of each
  // record are compared, so a lower-level source is checked against the leading part of full
  // records.
  ASSERT_EQ(a->getMatrixStackPointer(), b->getMatrixStackPointer());
  for (int p = 0; p <= a->getMatrixStackPointer(); ++p) {
    const ZetMatrixBaseElement* x = a->getMatrixData()[p];
    const ZetMatrixBaseElement* y = b->getMatrixData()[p];
    ASSERT_EQ(x == nullptr, y == nullptr) << "position " << p;
    if (x != nullptr) {
      ASSERT_EQ(std::memcmp(x, y, recordBytes), 0) << "position " << p;
    }
  }
}

// Submatrix 0 stores three two-item phrases, submatrix 1 stores symbols 257 to 259, each linked
// down to the end handle of the phrase at the same index; a save and load must keep block, info
// records, links and counter.
TEST(FullMatrixFile, SaveAndReloadKeepSymbolsDownlinksAndLinks) {
  FullPtr m = newFull();
  m->setMatrixAILevel(1);
  m->setCurrentMatrixIDLevelUp(1);
  int phrases[][2] = {{1, 2}, {1, 3}, {4, 2}};
  std::vector<int> ends;
  for (auto& v : phrases) ASSERT_EQ(m->writeMatrixData(v, 2, 5, 1, 0, 1), 1);
  for (auto& v : phrases) ends.push_back(handleOf(m.get(), {v[0], v[1]}));
  m->setCurrentMatrixID(1);
  m->setCurrentMatrixIDLevelDown(0);
  m->setKeepSymbolsWhenRemoveOverdeterminedElements(0);
  int symbols[] = {257, 258, 259};
  for (int s : symbols) {
    int entry[] = {s};
    ASSERT_EQ(m->writeMatrixData(entry, 1, 0, 0, 0, 0), 1);
  }
  // Links symbols[k] to ends[k], the handle of the last item of phrase k in submatrix 0.
  ASSERT_EQ(m->updateSymbolDownLinkHandlesForSymbols(symbols, ends.data(), 3), 1);

  TempPath path("full.zmx");
  ASSERT_EQ(m->saveMatrixToDisk(path.c()), 1);
  FullPtr loaded(createAndInitMatrixWithFile(path.c(), 0));
  ASSERT_NE(loaded, nullptr);
  // 48 is the full element size, so every byte of every record must survive the round trip.
  expectSameBlock(m.get(), loaded.get(), 48);
  EXPECT_EQ(loaded->getMatrixAILevel(), 1);
  EXPECT_EQ(loaded->getMatrixInfoType(), 2);
  for (int id : {0, 1}) {
    const ZetMatrixInfo* a = m->getMatrixFullInfo(id);
    const ZetMatrixInfo* b = loaded->getMatrixFullInfo(id);
    EXPECT_EQ(b->getCurrentMatrixIDLevelDown(), a->getCurrentMatrixIDLevelDown());
    EXPECT_EQ(b->getCurrentMatrixIDLevelUp(), a->getCurrentMatrixIDLevelUp());
    EXPECT_EQ(b->getNumberOfSymbols(), a->getNumberOfSymbols());
    EXPECT_EQ(b->getNewSymbol(), a->getNewSymbol());
    EXPECT_EQ(b->getKeepSymbolsWhenRemoveOverdeterminedElements(), a->getKeepSymbolsWhenRemoveOverdeterminedElements());
  }
  loaded->setCurrentMatrixID(1);
  // Submatrix 1 links down to 0, which has no level below, so the reloaded chain gives index 1.
  EXPECT_EQ(loaded->getActualAILevelIndex(), 1);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(loaded->getSymbolDownLinkHandleFromSymbol(symbols[k]), ends[k]);
  loaded->setCurrentMatrixID(0);
  // The three phrase writes with flag 1 took 257, 258 and 259 from submatrix 0's counter, so the
  // next one handed out is 260.
  EXPECT_EQ(loaded->getNewSymbolID(), 260);  // the counter goes on where it stood

  // A medium matrix refuses the full-level file; the medium factory refuses it as well.
  {
    CapturedOutput out(0);
    // The medium factory returns null for a full-level file instead of loading part of it.
    EXPECT_EQ(createAndInitMatrixMediumWithFile(path.c(), 0), nullptr);
  }
}

// Basic (32-byte records) and medium (40-byte records) files are read into a full matrix; fields
// those levels lack start at zero, and the result writes, saves and reloads as a full-level
// matrix.
TEST(FullMatrixFile, LowerLevelFilesReadIntoFullMatrix) {
  ZetMatrixMedium* medium = createAndInitMatrixMedium();
  ZetMatrixBase* basic = createAndInitMatrixBase();
  ZetMatrixBase* lower[] = {basic, medium};
  const size_t recordBytes[] = {32, 40};
  for (int level = 0; level < 2; ++level) {
    ZetMatrixBase* source = lower[level];
    for (int k = 0; k < 50; ++k) {
      // The third item k makes all 50 vectors distinct even where k % 7 and k % 5 repeat.
      int v[] = {k % 7, k % 5, k};
      ASSERT_EQ(source->writeMatrixElement(v, 3, k), 1);
    }
    if (medium == source) {
      int v[] = {2, 2};
      ASSERT_EQ(medium->writeMatrixData(v, 2, 0, 1, 0), 1);
    }
    TempPath path(level == 0 ? "basic.zmx" : "medium.zmx");
    ASSERT_EQ(source->saveMatrixToDisk(path.c()), 1);
    FullPtr full = newFull();
    ASSERT_EQ(full->readAndInitMatrixFromDisk(path.c(), 0), 1) << level;
    expectSameBlock(source, full.get(), recordBytes[level]);
    EXPECT_EQ(full->getMatrixInfoType(), 2);
    // Symbol and down link are zero everywhere; the successor count is zero only when read from a
    // basic file, since medium records carry it.
    for (int p = 0; p <= full->getMatrixStackPointer(); ++p) {
      if (const ZetMatrixElement* e = full->getFullElement(p)) {
        EXPECT_EQ(e->getSymbolID(), 0);
        EXPECT_EQ(e->getSymbolDownLinkHandle(), 0);
        if (level == 0) {
          EXPECT_EQ(e->getWriteCountWithSuccessor(), 0);
        }
      }
    }
    const ZetMatrixInfo* info = full->getMatrixFullInfo(0);
    EXPECT_EQ(info->getUpdateInfoType(), 2);
    EXPECT_EQ(info->getCurrentMatrixIDLevelUp(), -1);
    EXPECT_EQ(info->getNumberOfSymbols(), 0);
    // The info record takes the count of written elements from the source while its symbol fields
    // start fresh.
    EXPECT_EQ(info->getNumberOfWriteElements(), source->getNumberOfWriteElements());
    // Writing on continues with full-level symbols.
    int v[] = {1, 1, 99};
    // The counter was read as the default 256, so the first symbol written into the converted
    // matrix is 257.
    ASSERT_EQ(full->writeMatrixData(v, 3, 0, 0, 0, 1), 1);
    EXPECT_EQ(full->getFullElement(handleOf(full.get(), {1, 1, 99}))->getSymbolID(), 257);
    // And the result saves and loads at the full level.
    TempPath again(level == 0 ? "basic_full.zmx" : "medium_full.zmx");
    ASSERT_EQ(full->saveMatrixToDisk(again.c()), 1);
    FullPtr reloaded(createAndInitMatrixWithFile(again.c(), 0));
    ASSERT_NE(reloaded, nullptr);
    // After the re-save the records are full-sized, so all 48 bytes are compared.
    expectSameBlock(full.get(), reloaded.get(), 48);
  }
  deleteMatrixMedium(medium);
  deleteMatrixBase(basic);
}

// One full record of 48 bytes is written with a negative word after it; reading it at levels 0, 1
// and 2 must take only the fields that level holds and leave the rest zero.
TEST(FullElementRecord, ReadsRecordsOfEveryLevel) {
  FullPtr m = newFull();
  ZetMatrixElement source;
  source.clearMatrixData();
  source._writeCount = 3;
  source._value = 1234567890123LL;
  source._indexInDimension = 9;
  source._offsetToElementInPrevDimension = -5;
  source._writeCountWithSuccessor = 2;
  source._writeCountWithoutPredecessor = 1;
  source._symbolID = 300;
  source._symbolDownLinkHandle = 77;
  FILE* file = tmpfile();
  ASSERT_EQ(source.writeMatrixElementToDisk(file), 1);
  EXPECT_EQ(ftell(file), 48);
  const int32_t run = -6;
  fwrite(&run, 4, 1, file);
  struct Case {
    int recordLevel;
    int successor, symbol;
  };
  // Level 0 takes 32 bytes, without successor count or symbol; level 1 takes 40, successor 2 but
  // no symbol; level 2 takes all 48, symbol 300 included.
  for (const Case& c : {Case{0, 0, 0}, Case{1, 2, 0}, Case{2, 2, 300}}) {
    rewind(file);
    // A record of level L is the first 32 + 8 L bytes; the run follows the full record, so only
    // the level-2 read reaches it.
    const int position = 10 + c.recordLevel;
    ASSERT_EQ(readMatrixElementFromDisk(m.get(), position, file, c.recordLevel), 1);
    const ZetMatrixElement* e = m->getFullElement(position);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getValue(), source.getValue());
    EXPECT_EQ(e->_offsetToElementInPrevDimension, -5);
    EXPECT_EQ(e->_writeCountWithSuccessor, c.successor);
    EXPECT_EQ(e->_symbolID, c.symbol);
    if (c.recordLevel == 2) {
      // Right after the level-2 record, the next read meets the negative word and returns it as is
      // instead of filling a position.
      EXPECT_EQ(readMatrixElementFromDisk(m.get(), 20, file, 2), -6);
    }
  }
  // The -6 has been consumed by then, so this read hits the end of the file and returns 0.
  EXPECT_EQ(readMatrixElementFromDisk(m.get(), 20, file, 2), 0);  // end of file
  fclose(file);
}

}  // namespace
