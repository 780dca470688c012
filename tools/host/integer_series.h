// Learning integer series: one submatrix of the integer series profile per model, found by its
// matrix type, created from the next free submatrix the first time a series is learned.
#pragma once

#include <vector>

#include <zetmatrix/zetmatrix.h>

namespace zet_tool {

// The first non-empty submatrix of the integer series profile; -1 when there is none.
int integerSeriesSubmatrix(ZetMatrixMedium* matrix);

// Learns one series (each value one item) with phrases of at most maxLength items (0: the
// profile's length for a new submatrix, the submatrix's own for an existing one). Returns the
// submatrix learned into. UsageError for an empty series; ToolError when no submatrix is free or
// the library refuses the series (the model is then unchanged).
int learnIntegerSeries(ZetMatrixMedium* matrix, const std::vector<int>& series, int maxLength);

}  // namespace zet_tool
