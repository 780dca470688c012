// A small host program: creates a basic matrix, writes a few index vectors through the flat
// functions, reads them back with their existence codes and write counts, lists the successors of
// one of them and deletes one again.
#include <zetmatrix/zetmatrix.h>

#include <cstdio>

namespace {
void show(ZetMatrixBase* matrix, int* vector, int length) {
  int existence = 0, writeCount = 0;
  // The value is returned, and the existence code and write count come back through the two
  // out-parameters.
  long long value = s_readMatrixData_Base(matrix, vector, length, &existence, &writeCount);
  std::printf("  (");
  for (int i = 0; i < length; ++i) std::printf(i ? ", %d" : "%d", vector[i]);
  std::printf(")  existence %d  write count %d  value %lld\n", existence, writeCount, value);
}
}  // namespace

int main() {
  ZetMatrixBase* matrix = createAndInitMatrixBase();
  if (matrix == nullptr) {
    std::fprintf(stderr, "could not create a matrix\n");
    return 1;
  }
  // `d` is a prefix of `a`, `b` and `c` but is never written itself. `e` uses a large index.
  int a[] = {3, 5}, b[] = {3, 5, 7}, c[] = {3, 6}, d[] = {3}, e[] = {200000};
  s_writeMatrixElement_Base(matrix, a, 2, 100);
  // A second write to the same vector, so its write count can be compared with those of the
  // others.
  s_writeMatrixElement_Base(matrix, a, 2, 101);
  s_writeMatrixElement_Base(matrix, b, 3, 200);
  s_writeMatrixElement_Base(matrix, c, 2, 300);
  s_writeMatrixElement_Base(matrix, e, 1, 400);

  std::printf("after five writes:\n");
  show(matrix, a, 2);
  show(matrix, b, 3);
  show(matrix, c, 2);
  show(matrix, d, 1);
  show(matrix, e, 1);

  int handle = s_getMatrixHandleFromElementVector_Base(matrix, d, 1);
  std::printf("handle of (3): %d (an unwritten prefix has none)\n", handle);
  handle = s_getMatrixHandleFromElementVector_Base(matrix, a, 2);
  int count = 0;
  // Returns an array of `count` handles. It is freed with s_Free below, as is each index vector
  // taken from it.
  int* successors = s_getSuccessorHandlesFromMatrixHandle_Base(matrix, handle, &count);
  std::printf("successors of (3, 5): %d\n", count);
  for (int i = 0; i < count; ++i) {
    int length = 0;
    int* vector = s_getIndexVectorFromMatrixHandle_Base(matrix, successors[i], &length);
    show(matrix, vector, length);
    s_Free(vector);
  }
  s_Free(successors);

  // The return code of the delete is printed, then `b` is read again to show its existence code
  // after the delete.
  std::printf("delete (3, 5, 7): %d\n", s_deleteMatrixElement_Base(matrix, b, 3, 0));
  show(matrix, b, 3);
  // The matrix totals after the writes and the delete.
  std::printf("elements %d, write elements %d, write counts %d, block %d, stack %d\n",
              s_getNumberOfMatrixElements_Base(matrix), s_getNumberOfWriteElements_Base(matrix),
              s_getNumberOfWriteCounts_Base(matrix), s_getMatrixBlockSize_Base(matrix),
              s_getMatrixStackPointer_Base(matrix));
  deleteMatrixBase(matrix);
  return 0;
}
