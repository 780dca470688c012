// Code sequences, Gödel sequences, code files, code indices and stepping to the next code.
#include <algorithm>
#include <random>

#include "numbers_test_support.h"

namespace zet_numbers_test {
namespace {

class OcronSequenceTest : public NumbersTest {
 protected:
  void SetUp() override {
    NumbersTest::SetUp();
    int count = 0;
    ASSERT_NE(initPrimes(0, 100000, &count), nullptr);
  }
  // Sequences are int arrays holding one character code per element, so a string maps directly
  // onto one.
  static std::vector<int> items(const std::string& text) { return std::vector<int>(text.begin(), text.end()); }
  // Takes the count through a pointer: it is written by the call that also yields the array.
  template <typename T>
  static std::vector<T> take(T* array, const int* count) {
    std::vector<T> copy;
    // A null array gives an empty vector; otherwise *count elements are copied before the array is
    // freed.
    if (array != nullptr) copy.assign(array, array + *count);
    s_Free(array);
    return copy;
  }
};

TEST_F(OcronSequenceTest, CodeSequenceWithListFile) {
  ScopedTempDirectory directory;
  std::vector<int> numbers = {12, 8, 1, 5};
  int length = -1;
  char listName[] = "codes.txt";
  std::string messages = captureMessages([&] {
    std::vector<int> sequence =
        take(createOcronSequenceFromIntegerSequence(numbers.data(), 4, 4, &length, 10, listName), &length);
    EXPECT_EQ(sequence, items("2P22^*\n22P^\n"));  // the 1 has no code and ends the conversion
  });
  EXPECT_NE(messages.find("ocronType: 4"), std::string::npos);
  EXPECT_NE(messages.find("Error from getOcronSequenceFromIntegerSequence: illegal number (1)!"), std::string::npos);
  // The stack peak is 3: in "2P22^*" the values 3, 2 and 2 are all held before ^ folds them.
  EXPECT_NE(messages.find("maximal ocronStack: 3"), std::string::npos);
  EXPECT_EQ(readWholeFile("codes.txt"), "ocron4: 4 items\n12:\t\t6\t2P22^*\n8:\t\t4\t22P^\n");
}

TEST_F(OcronSequenceTest, CodesThatDoNotEvaluateBackAreSkipped) {
  // With '^' as end symbol the evaluation stops early, so codes holding '^' cannot be checked.
  gocronParametersTag p = *getGlobalGocronParameters();
  p.ocronEndSymbol = '^';
  setGlobalGocronParameters(&p);
  std::vector<int> numbers = {3, 12, 5};
  int length = 0;
  std::string messages = captureMessages([&] {
    // 3 and 5 give "2P" and "2PP". 12 gives "2P22^*", which now evaluates to -13 and is dropped.
    // Separator 0 joins the kept codes with nothing between them.
    EXPECT_EQ(take(createOcronSequenceFromIntegerSequence(numbers.data(), 3, 4, &length, 0, nullptr), &length),
              items("2P2PP"));
  });
  EXPECT_NE(messages.find("Error from getOcronSequenceFromIntegerSequence: number (12)!= compareNumber (-13)"),
            std::string::npos);
}

TEST_F(OcronSequenceTest, CodeSequenceFailures) {
  int numbers[] = {5};
  int length = -1;
  // Type 9 is rejected. A null input array also gives null and sets the length to 0.
  EXPECT_EQ(createOcronSequenceFromIntegerSequence(numbers, 1, 9, &length, 10, nullptr), nullptr);
  EXPECT_EQ(createOcronSequenceFromIntegerSequence(nullptr, 1, 4, &length, 10, nullptr), nullptr);
  EXPECT_EQ(length, 0);
  ScopedTempDirectory directory;
  std::filesystem::create_directory("taken");
  // The list path is an existing directory, so the list file cannot be opened and the whole call
  // fails.
  char listName[] = "taken";
  std::string messages = captureMessages(
      [&] { EXPECT_EQ(createOcronSequenceFromIntegerSequence(numbers, 1, 4, &length, 10, listName), nullptr); });
  EXPECT_NE(messages.find("cannot create list file taken"), std::string::npos);
}

TEST_F(OcronSequenceTest, GoedelSequenceFromCodes) {
  ScopedTempDirectory directory;
  // The empty line is skipped and the last code needs no trailing separator, so three codes come
  // out. Their Gödel numbers are 9, 43 and 2, and status 1 reports success.
  std::vector<int> codes = items("2P\n\n22^\n2");
  int count = -1, status = -9;
  long long largest = -1;
  char listName[] = "gocrons.txt";
  std::vector<long long> gocrons =
      take(createGoedelSequenceFromOcronSequence(4, codes.data(), static_cast<int>(codes.size()), 10, &count, &status,
                                                 &largest, listName),
           &count);
  EXPECT_EQ(gocrons, (std::vector<long long>{9, 43, 2}));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(largest, 43);
  // The header's 9 items count the characters of each code plus one end symbol per code: 3 + 4 +
  // 2.
  EXPECT_EQ(readWholeFile("gocrons.txt"),
            "gocron4: 9 ocron items (incl. EOO Symbol) \n3:\t\t9\t\t2P\n4:\t\t43\t\t22^\n2:\t\t2\t\t2\n");

  // Type 6 has no '2', which is reported with its character code 50, and status becomes -2. An
  // empty input later gives status 0 and type 2 gives -1.
  std::vector<int> wrong = items("P*2\n");
  std::string messages = captureMessages([&] {
    EXPECT_EQ(createGoedelSequenceFromOcronSequence(6, wrong.data(), 4, 10, &count, &status, &largest, nullptr),
              nullptr);
  });
  EXPECT_EQ(status, -2);
  EXPECT_NE(messages.find(" createGoedelSequenceFromOcronSequence: illegal ocronItem for type 6: 2(50)"),
            std::string::npos);
  EXPECT_EQ(createGoedelSequenceFromOcronSequence(4, codes.data(), 0, 10, &count, &status, &largest, nullptr), nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(createGoedelSequenceFromOcronSequence(2, codes.data(), 3, 10, &count, &status, &largest, nullptr), nullptr);
  EXPECT_EQ(status, -1);
}

TEST_F(OcronSequenceTest, GoedelSequencesFromNumbersWithTheGlobalParameters) {
  std::vector<int> numbers = {2, 3, 4, 30030};
  int count = 0;
  // The global defaults give the same values as type 4 above. For 30030 the int form returns -1
  // while the long long form returns a value.
  EXPECT_EQ(take(createLongLongGoedelSequenceFromIntegerSequenceUseGlobalPars(numbers.data(), 4, &count), &count),
            (std::vector<long long>{2, 9, 43, intToLongLongGocron(4, 30030)}));
  EXPECT_EQ(take(createGoedelSequenceFromIntegerSequenceUseGlobalPars(numbers.data(), 4, &count), &count),
            (std::vector<int>{2, 9, 43, -1}));
  gocronParametersTag p = *getGlobalGocronParameters();
  p.ocronType = 6;
  // Type 6 with ';' as end symbol. Each code ends with ';', and 2, 3 and 4 get Gödel numbers 1, 3
  // and 2.
  p.ocronEndSymbol = 59;
  setGlobalGocronParameters(&p);
  int length = 0;
  std::vector<int> sequence = take(createOcronSequenceFromIntegerSequenceUseGlobalPars(numbers.data(), 3, &length), &length);
  EXPECT_EQ(sequence, items("P;PP;P*;"));
  EXPECT_EQ(take(createGoedelSequenceFromOcronSequenceUseGlobalPars(sequence.data(), length, &count), &count),
            (std::vector<long long>{1, 3, 2}));
}

TEST_F(OcronSequenceTest, CodeStringFromAnIntArray) {
  std::vector<int> codes = items("2P\n22");
  int length = -1;
  // Only the first code is taken, with its separator, so the length is 3.
  EXPECT_EQ(freeString(getOcronStringFromOcronIntArray(codes.data(), 10, &length)), "2P\n");
  EXPECT_EQ(length, 3);
  // These calls return null when no separator is found within the limit of 5, and when the limit
  // of 2 is shorter than the first code; the length is then reset to 0.
  EXPECT_EQ(getOcronStringFromOcronIntArray(codes.data(), 59, &length, 5), nullptr);
  EXPECT_EQ(getOcronStringFromOcronIntArray(codes.data(), 10, &length, 2), nullptr);
  EXPECT_EQ(length, 0);
}

TEST_F(OcronSequenceTest, CodeFiles) {
  ScopedTempDirectory directory;
  struct Case {
    std::string content;
    int maxItems, separator;
    std::string expected;
    int status;
  };
  // Whitespace and empty lines are dropped, and separator 0 joins codes without a break. maxItems
  // 3 caps the result at three characters. An illegal 'x' is kept and stops reading with status 0.
  // No type is given, so *, 2, P, Q and ^ are all accepted.
  const Case cases[] = {
      {"2P\n\n22^", 0, 10, "2P\n22^", 1},
      {" \t\r\n2P 22^\n", 0, 10, "2P\n22^\n", 1},
      {"2P\n22^", 0, 0, "2P22^", 1},
      {"2P\n22^", 3, 10, "2P\n", 1},
      {"2P x2", 0, 10, "2P\nx", 0},
      {"*2PQ^", 0, 10, "*2PQ^", 1},
  };
  for (const Case& c : cases) {
    writeWholeFile("codes.txt", c.content);
    int count = -1, status = -9;
    char path[] = "codes.txt";
    std::vector<int> result = take(readIntegerSequenceFromASCIOcronFile(path, c.maxItems, c.separator, &count, &status), &count);
    EXPECT_EQ(result, items(c.expected)) << c.content;
    EXPECT_EQ(status, c.status) << c.content;
  }
  writeWholeFile("blank.txt", " \n\t\r ");
  char blank[] = "blank.txt";
  int count = -1, status = 0;
  // A file with only whitespace, or no content at all, gives status -3. A missing file or a null
  // path gives -1.
  EXPECT_EQ(readIntegerSequenceFromASCIOcronFile(blank, 0, 10, &count, &status), nullptr);
  EXPECT_EQ(status, -3);
  writeWholeFile("empty.txt", "");
  char empty[] = "empty.txt";
  EXPECT_EQ(readIntegerSequenceFromASCIOcronFile(empty, 0, 10, &count, &status), nullptr);
  EXPECT_EQ(status, -3);
  char missing[] = "missing.txt";
  EXPECT_EQ(readIntegerSequenceFromASCIOcronFile(missing, 0, 10, &count, &status), nullptr);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(readIntegerSequenceFromASCIOcronFile(nullptr, 0, 10, &count, &status), nullptr);
  EXPECT_EQ(status, -1);
}

TEST_F(OcronSequenceTest, CodeIndicesRankByGoedelNumber) {
  std::vector<int> numbers = {4, 2, 3};
  // Records come back sorted by Gödel number (2, 9, 43 for type 4), and rank is the position in
  // that order.
  naturalNumberGocronCodeTag* records = createGocronCodeIndices(4, numbers.data(), 3);
  ASSERT_NE(records, nullptr);
  const naturalNumberGocronCodeTag expected[] = {{2, 2, 0}, {3, 9, 1}, {4, 43, 2}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(records[i].number, expected[i].number);
    EXPECT_EQ(records[i].gocron, expected[i].gocron);
    EXPECT_EQ(records[i].rank, expected[i].rank);
  }
  s_Free(records);
  std::string messages = captureMessages([&] { EXPECT_EQ(createGocronCodeIndices(2, numbers.data(), 3), nullptr); });
  EXPECT_NE(messages.find("createGocronCodeIndices: wrong ocronType: 2"), std::string::npos);
}

// Both quicksorts against std::sort, on sizes and key spreads that make duplicates and sorted runs.
TEST_F(OcronSequenceTest, QuicksortsAgreeWithStdSort) {
  // A fixed seed makes failures reproducible. Spread 1 makes every key equal, and spread 5 gives
  // heavy duplicates on input already sorted by gocron.
  std::mt19937 random(7);
  for (int size : {1, 2, 3, 10, 100, 5000}) {
    for (int spread : {1, 5, 1000000}) {
      std::vector<naturalNumberGocronCodeTag> records(size);
      for (auto& r : records) r = {static_cast<int>(random() % spread), static_cast<long long>(random() % spread), 0};
      if (spread == 5) std::sort(records.begin(), records.end(), [](auto& a, auto& b) { return a.gocron < b.gocron; });
      std::vector<long long> expected;
      for (auto& r : records) expected.push_back(r.gocron);
      std::sort(expected.begin(), expected.end());
      // The sort takes the index of the last element, not the count. It returns 1 on success and 0
      // for a null array.
      ASSERT_EQ(gocronQsortByGocronCode(size - 1, records.data()), 1);
      for (int i = 0; i < size; ++i) ASSERT_EQ(records[i].gocron, expected[i]) << size << " " << spread;
      std::vector<int> expectedNumbers;
      for (auto& r : records) expectedNumbers.push_back(r.number);
      std::sort(expectedNumbers.begin(), expectedNumbers.end());
      // The second sort reorders the same records by number, so the gocron order from the first
      // sort has no effect on it.
      ASSERT_EQ(gocronQsortByNumber(size - 1, records.data()), 1);
      for (int i = 0; i < size; ++i) ASSERT_EQ(records[i].number, expectedNumbers[i]);
    }
  }
  EXPECT_EQ(gocronQsortByNumber(3, nullptr), 0);
  long long a = 1, b = 2;
  swopll(&a, &b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
}

TEST_F(OcronSequenceTest, IncrementWalksTheGoedelNumbersInOrder) {
  for (int type : {3, 4, 5, 6, 7}) {
    char code[64] = "";
    int length = 0;
    for (long long expected = 0; expected < 300; ++expected) {
      // Starting from the empty code (Gödel number 0), each increment yields the code with the
      // next Gödel number.
      ASSERT_EQ(incrementOcron(type, code, sizeof code, &length), 1) << type;
      ASSERT_EQ(ocronToGocron(type, code, length), expected) << type << " " << code;
    }
  }
  char code[8] = "2P";
  int length = 2;
  // In type 4 the code after "2P" is "22", of the same length.
  ASSERT_EQ(incrementOcron(4, code, sizeof code, &length), 1);
  EXPECT_STREQ(code, "22");
  EXPECT_EQ(length, 2);
}

TEST_F(OcronSequenceTest, IncrementRespectsTheCapacity) {
  char code[2] = "^";  // Gödel number 3; 4 is "P*", which needs 3 bytes
  int length = 1;
  // The next code needs 3 bytes with the terminator, so the call fails and leaves the code and
  // length unchanged.
  std::string messages = captureMessages([&] { EXPECT_EQ(incrementOcron(4, code, 2, &length), -1); });
  EXPECT_STREQ(code, "^");
  EXPECT_EQ(length, 1);
  EXPECT_NE(messages.find("capacity 2 too small"), std::string::npos);
  EXPECT_EQ(incrementOcron(4, nullptr, 2, &length), -1);
  EXPECT_EQ(incrementOcron(4, code, 0, &length), -1);
  gocronParametersTag p = *getGlobalGocronParameters();
  // With asterisk at value 5 no character has value 0, so stepping from the empty code is
  // impossible.
  p.gocronASTERISKValue = 5;
  setGlobalGocronParameters(&p);
  char empty[4] = "";
  length = 0;
  messages = captureMessages([&] { EXPECT_EQ(incrementOcron(4, empty, 4, &length), -1); });
  EXPECT_NE(messages.find("error from increment ocron: no ocron char has value 0!"), std::string::npos);
}

}  // namespace
}  // namespace zet_numbers_test
