// Shared helpers of the model tests: a medium matrix that is released at scope end, and the
// settings of a plain learning submatrix.
#pragma once

#include <memory>

#include "support/captured_output.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/memory.h"
#include "zetmatrix/model/model.h"

struct MediumDeleter {
  void operator()(ZetMatrixMedium* m) const { deleteMatrixMedium(m); }
};
using MediumPtr = std::unique_ptr<ZetMatrixMedium, MediumDeleter>;

inline MediumPtr newMedium() { return MediumPtr(createAndInitMatrixMedium()); }

// Coordinate dimension c, no preprocessing, phrase matrix: ready to learn integer items.
inline void preparePlain(ZetMatrixMedium* m, int c, int maxPhrase = 64, int type = 0) {
  m->setIsPhraseMatrix(1);
  m->setCoordinateDimension(c);
  m->setPreProcessingType(type);
  m->setMaxPhraseLengthForUpdateWithSequence(maxPhrase);
}

// Counters of a stored vector (all zero when absent).
struct Counters {
  int existence = 0, writeCount = 0, withSuccessor = 0, withoutPredecessor = 0;
  long long value = 0;
  bool operator==(const Counters&) const = default;
};

inline Counters countersOf(ZetMatrixMedium* m, std::initializer_list<int> vector) {
  Counters c;
  std::vector<int> v(vector);
  c.value = m->readMatrixData(v.data(), static_cast<int>(v.size()), &c.existence, &c.writeCount, &c.withSuccessor,
                              &c.withoutPredecessor);
  return c;
}

