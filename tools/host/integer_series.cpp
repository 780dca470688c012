/*
 * Finds or creates the submatrix that holds integer series and feeds a series into it.
 * integerSeriesSubmatrix scans the IDs for the first occupied submatrix whose kind is "integers".
 * learnIntegerSeries reuses that submatrix, or takes the next free ID and gives it the integer
 * series profile. The learning call runs inside a LibraryMessages scope, so the library's first
 * error, or its note that preprocessing left nothing, becomes the thrown message.
 */
#include "integer_series.h"

#include <string>

#include "library_messages.h"
#include "model_file.h"
#include "submatrices.h"
#include "tool_error.h"

namespace zet_tool {

int integerSeriesSubmatrix(ZetMatrixMedium* m) {
  for (int id = 0; id < m->getMaxNumberOfMatrices(); ++id) {
    const ZetMatrixMediumInfo* info = m->getMatrixMediumInfo(id);
    if (info != nullptr && !info->isEmpty() && submatrixKind(info) == "integers") return id;
  }
  return -1;
}

int learnIntegerSeries(ZetMatrixMedium* m, const std::vector<int>& series, int maxLength) {
  if (series.empty()) throw UsageError("an empty series has nothing to learn");
  int id = integerSeriesSubmatrix(m);
  const bool fresh = id < 0;
  if (fresh) {
    id = m->getNextFreeMatrixID();
    if (id < 0) throw ToolError("no free submatrix for an integer series");
    // The profile call takes no ID, so it acts through the current submatrix set here.
    m->setCurrentMatrixID(id);
    if (m->setDefaultMatrixPropertiesForIntegerSeries(nullptr) != 1) {
      silenceLibrary();
      throw ToolError("submatrix " + std::to_string(id) + " cannot take the integer series profile");
    }
  }
  m->setCurrentMatrixID(id);
  // A maxLength of 0 or less leaves the submatrix's phrase length as it is.
  if (maxLength > 0) m->setMaxPhraseLengthForUpdateWithSequence(maxLength);
  std::vector<int> items(series);  // the library takes a writable sequence
  int result = 0;
  std::string reason;
  bool nothingLeft = false;
  {
    LibraryMessages messages;
    result = m->updateMatrixWithLongINTSequence(items.data(), static_cast<int>(items.size()));
    reason = messages.firstError();
    nothingLeft = messages.mentions("preprocessed sequence is empty");
  }
  silenceLibrary();
  // The library reports success as 1; any other result is a refusal.
  if (result == 1) return id;
  const std::string where = "submatrix " + std::to_string(id);
  if (nothingLeft) {
    // A submatrix learns what its preprocessing makes of the values (the series profile: their
    // differences), and too short a series leaves nothing.
    throw UsageError("a series of " + std::to_string(series.size()) + " value" + (series.size() == 1 ? "" : "s") +
                     " is too short for " + where + ": its preprocessing (type " +
                     std::to_string(m->getMatrixMediumInfo(id)->getPreProcessingType()) +
                     ") leaves no item to learn; give a longer series");
  }
  throw ToolError("the series was refused by " + where + (reason.empty() ? "" : ": " + reason));
}

}  // namespace zet_tool
