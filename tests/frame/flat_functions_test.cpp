// The exported frame: factories, flat functions, memory and printing helpers, debug output control.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/captured_output.h"
#include "zetmatrix/zetmatrix.h"

namespace {
// Returns the text collected by a CapturedOutput that exists only while f runs, so each check sees
// just what that one call printed.
template <class F>
std::string captured(F f) {
  CapturedOutput out;
  f();
  return out.text();
}
}  // namespace

// A default matrix allows 4 submatrices with 1 in use, file type "zmatrix", and its own debug
// level -1; creating and deleting it leaves the global debug level at 0.
TEST(Frame, FactoriesBuildAndReleaseABasicMatrix) {
  ZetMatrixBase* m = createAndInitMatrixBase();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(s_getMatrixInfoType_Base(m), 0);
  EXPECT_EQ(s_getMaxNumberOfMatrices_Base(m), 4);
  EXPECT_EQ(s_getNumberOfMatrices_Base(m), 1);
  EXPECT_STREQ(s_getFileType_Base(m), "zmatrix");
  EXPECT_EQ(m->getDebugLevel(), -1);
  deleteMatrixBase(m);
  deleteMatrixBase(nullptr);  // accepted
  EXPECT_EQ(zetGetGlobalDebugLevel(), 0);
}

TEST(Frame, FlatFunctionsForwardToTheMatrix) {
  ZetMatrixBase* m = createAndInitMatrixBase();
  int v[] = {4, 8, 15};
  // Writing 42 at the three-index vector {4, 8, 15} reports success with 1; the read below returns
  // the value, and existence comes back as 3 for the full vector.
  EXPECT_EQ(s_writeMatrixElement_Base(m, v, 3, 42), 1);
  int existence = 0, writeCount = 0;
  EXPECT_EQ(s_readMatrixData_Base(m, v, 3, &existence, &writeCount), 42);
  EXPECT_EQ(existence, 3);
  // Asking about only the first two indices of a written vector still reports 1.
  EXPECT_EQ(s_existMatrixData_Base(m, v, 2), 1);
  EXPECT_EQ(s_setMaximalMatrixIndex_Base(m, 1000), 1);
  EXPECT_EQ(s_getMaximalMatrixIndex_Base(m), 1000);
  s_setGlobalMatrixType_Base(m, 3);
  EXPECT_EQ(s_getGlobalMatrixType_Base(m), 3);
  int length = 0;
  // The handle computed from the vector maps back to a three-entry copy of it, which the caller
  // owns and hands to s_mFree_Base.
  int* back = s_getIndexVectorFromMatrixHandle_Base(m, s_getMatrixHandleFromElementVector_Base(m, v, 3), &length);
  ASSERT_EQ(length, 3);
  EXPECT_EQ(back[2], 15);
  s_mFree_Base(m, back);
  s_mFree_Base(m, nullptr);
  s_Free(nullptr);
  void* p = s_mMalloc_Base(nullptr, 16);  // the matrix is not used
  EXPECT_NE(p, nullptr);
  s_Free(p);
  // One write leaves the element with write count 1 and value 42; a null element yields write
  // count 0 rather than a crash.
  ZetMatrixBaseElement* e = s_getMatrixElementFromMatrixHandle_Base(m, s_getMatrixHandleFromElementVector_Base(m, v, 3));
  EXPECT_EQ(s_getWriteCountFromElement_Base(e), 1);
  EXPECT_EQ(s_getValueFromElement_Base(e), 42);
  EXPECT_EQ(s_getWriteCountFromElement_Base(nullptr), 0);
  deleteMatrixBase(m);
}

// With global level 9 and output device 1, each flat function on a null matrix returns its own
// failure value (0, -2, -1, nullptr) and prints "<function>: error: matrix is NULL".
TEST(Frame, NullMatrixGetsTheFailureValueAndAMessage) {
  zetSetGlobalDebugLevel(9);
  zetSetGlobalDebugOutputDevice(1);
  int v[] = {1};
  std::string out = captured([&] {
    EXPECT_EQ(s_writeMatrixElement_Base(nullptr, v, 1, 0), 0);
    EXPECT_EQ(s_existMatrixData_Base(nullptr, v, 1), -2);
    EXPECT_EQ(s_getMatrixHandleFromElementVector_Base(nullptr, v, 1), -1);
    EXPECT_EQ(s_getIndexVectorFromMatrixHandle_Base(nullptr, 0, nullptr), nullptr);
    s_setCurrentMatrixID_Base(nullptr, 1);
  });
  EXPECT_NE(out.find("s_writeMatrixElement_Base: error: matrix is NULL\n"), std::string::npos);
  EXPECT_NE(out.find("s_setCurrentMatrixID_Base: error: matrix is NULL\n"), std::string::npos);
  zetSetGlobalDebugOutputDevice(0);
}

TEST(Frame, PrintingHelpers) {
  // A null array still prints the header with its length and a blank line, but no p(i) lines, and
  // returns 1.
  std::string out = captured([] { EXPECT_EQ(printJavaIntPointer(nullptr, 5), 1); });
  EXPECT_NE(out.find("printJavaIntPointer "), std::string::npos);
  EXPECT_NE(out.find("(length 5):\n\n"), std::string::npos);
  EXPECT_EQ(out.find("p("), std::string::npos);
  int ints[] = {7, -2};
  out = captured([&] { printJavaIntPointer(ints, 2); });
  EXPECT_NE(out.find("p(0) = 7\np(1) = -2\n\n"), std::string::npos);
  signed char bytes[] = {-1, 65};
  out = captured([&] { printJavaBytePointer(bytes, 2); });
  EXPECT_NE(out.find("p(0) = -1\np(1) = 65\n"), std::string::npos);
  long long longs[] = {1LL << 40};
  out = captured([&] { printJavaLongPointer(longs, 1); });
  EXPECT_NE(out.find("p(0) = 1099511627776\n"), std::string::npos);
  // s_printf returns the number of characters printed, here 3 for "5-x".
  out = captured([] { EXPECT_EQ(s_printf("%d-%s", 5, "x"), 3); });
  EXPECT_EQ(out, "5-x");
  // Longer output than the buffer is cut, never overflows.
  std::string huge(20000, 'a');
  out = captured([&] { s_printf("%s", huge.c_str()); });
  EXPECT_LT(out.size(), 8192u);
  // Only these three argument sets are checked: 64000 for (1, 1, 1, 0), and 0 when the second
  // argument is 0 or the fourth is negative.
  EXPECT_EQ(getExpectedMatrixMemory(1, 1, 1, 0), 64000);
  EXPECT_EQ(getExpectedMatrixMemory(1, 0, 1, 0), 0);
  EXPECT_EQ(getExpectedMatrixMemory(1, 1, 1, -1), 0);
}

TEST(Frame, DebugFileOpensInTheDebugDirectoryAndClosesOnDelete) {
  char dir[] = "/tmp/zet_debug_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // Creating this matrix opens matrixDebug.txt in the given directory; its header line reports
  // level 1.
  ZetMatrixBase* m = createAndInitMatrixBaseWithDebugParameters(2, 1, dir);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(zetGetDebugFile(), nullptr);
  EXPECT_EQ(s_setMatrixDebugOn_Base(m, 12), 1);  // clamped to 9, file stays open
  dbPrintf(1, "hello from the test\n");
  // Deleting the matrix closes the debug file, so the global file pointer returns to null and the
  // text is complete before it is read back.
  deleteMatrixBase(m);
  EXPECT_EQ(zetGetDebugFile(), nullptr);
  const std::string path = std::string(dir) + "/matrixDebug.txt";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("CPP DebugFile opened for Debug-Output (64 Bit-Windows Version) with level 1"),
            std::string::npos);
  EXPECT_NE(text.str().find("CPP debugLevel changed to 9"), std::string::npos);
  EXPECT_NE(text.str().find("hello from the test\n"), std::string::npos);
  std::remove(path.c_str());
  rmdir(dir);
}

TEST(Frame, ShowBasicPropertiesListsSubmatricesWithWriteElements) {
  ZetMatrixBase* m = createAndInitMatrixBase();
  int v[] = {1};
  // Submatrix 2 receives one write, then the current ID goes back to 1; the listing must show row
  // 2, omit row 0, and leave the current ID unchanged.
  s_setCurrentMatrixID_Base(m, 2);
  s_writeMatrixElement_Base(m, v, 1, 0);
  s_setCurrentMatrixID_Base(m, 1);
  std::string out = captured([&] { s_showBasicProperties_Base(m); });
  EXPECT_NE(out.find("MATRIX BASIC PROPERTIES (max. no. of matrices: 4)\n"), std::string::npos);
  EXPECT_NE(out.find("2:\t0\t1\t1\t0\n"), std::string::npos);
  EXPECT_EQ(out.find("0:\t"), std::string::npos);
  EXPECT_EQ(s_getCurrentMatrixID_Base(m), 1);
  deleteMatrixBase(m);
}
